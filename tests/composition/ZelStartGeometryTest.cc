// The windows' geometry at launch, as the top level's description computes
// it with the real node classes from the active screen of a display list the
// test sets: the viewer on the left half of the screen's width in pixels, the
// control window beside it, both 16:9, and a stand-in screen when none is
// reported.

#include "InputTestSupport.h"
#include "LogCapture.h"
#include "ZelTestRuntime.h"
#include "startGeometry.h"

#include "ZelHeap.h"
#include "ZelList_ZelWindowProperty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Geometry
{
	ZelInteger left, top, width, height;
	bool resizable;
	std::string title;
};

/// The four properties of a description, in the order they were appended.
Geometry read(ZelWindowDescription description)
{
	Geometry g{-1, -1, -1, -1, false, ""};
	EXPECT_EQ(ZelListGetCount_ZelWindowProperty(description), 4u);
	const int32_t types[4] = {ZelWindowPropertyType_Position, ZelWindowPropertyType_Size, ZelWindowPropertyType_Resizable,
							  ZelWindowPropertyType_Title};
	for (uint64_t i = 1; i <= 4; ++i)
	{
		ZelWindowProperty p = ZelListGetValue_ZelWindowProperty(description, i);
		EXPECT_EQ(p.type, types[i - 1]) << i;
		if (i <= 2)
			EXPECT_EQ(p.unit, ZelCoordinateUnit_Pixels) << i;
		if (i == 1)
			g.left = p.left, g.top = p.top;
		else if (i == 2)
			g.width = p.width, g.height = p.height;
		else if (i == 3)
			g.resizable = p.resizable;
		else
			g.title = p.title ? p.title : "";
	}
	return g;
}

/// Runs the start event once over `displays` and reads both windows' descriptions.
std::pair<Geometry, Geometry> launch(std::vector<zel::screen::Display> displays)
{
	NullScreens screens(std::move(displays));
	TestRuntime runtime(false);
	StartGeometry__bindRuntimeState(&runtime.runtime);
	CompositionState *state = zelCreateCompositionState(&runtime.runtime, "Top");
	StartGeometry__compositionAddNodeMetadata(state);
	zelInitContextForTopLevelComposition(state, true, 0);
	StartGeometry__compositionPerformDataOnlyTransmissions(state);
	StartGeometry__installTriggerFunctions(state);
	StartGeometry__nodeInstanceInit(state);
	StartGeometry__nodeInstanceTriggerStart(state);
	EXPECT_TRUE(runtime.settle());
	std::pair<Geometry, Geometry> windows{
		read(*static_cast<ZelWindowDescription *>(zelGetDataForPort(state, "ChangeWindowTitle:changedWindowDescription"))),
		read(*static_cast<ZelWindowDescription *>(zelGetDataForPort(state, "ChangeWindowTitle2:changedWindowDescription")))};
	StartGeometry__nodeInstanceTriggerStop(state);
	StartGeometry__nodeInstanceFini(state);
	zelFiniContextForTopLevelComposition(state);
	zelFreeCompositionState(state);
	StartGeometry__bindRuntimeState(nullptr);
	return windows;
}

}

TEST(StartGeometry, BothWindowsTakeHalfTheActiveScreensWidthAtSixteenByNine)
{
	struct Case
	{
		const char *what;
		int32_t width, height, pixelWidth;
		ZelInteger w, h;
	} cases[] = {
		{"1440x900 points, two pixels a point", 1440, 900, 2880, 1440, 810},
		{"1920x1080, one pixel a point", 1920, 1080, 1920, 960, 540},
		{"1366x768", 1366, 768, 1366, 683, 384},
		{"1365 wide: 682.5 rounds away from zero, the height comes from the unrounded half", 1365, 768, 1365, 683, 384},
	};
	size_t registered = ZelHeap_getRegisteredCount();
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto [control, viewer] = launch({makeDisplay(5, 0, 0, c.width, c.height, c.pixelWidth)});
		EXPECT_EQ(control.left, c.w);
		EXPECT_EQ(control.top, 0);
		EXPECT_EQ(viewer.left, 0);
		EXPECT_EQ(viewer.top, 1);
		for (const Geometry &g : {control, viewer})
		{
			EXPECT_EQ(g.width, c.w);
			EXPECT_EQ(g.height, c.h);
			EXPECT_TRUE(g.resizable);
		}
		EXPECT_EQ(control.title, "QOBA CTRL");
		EXPECT_EQ(viewer.title, "QOBA 0.2 VIEWER");
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

TEST(StartGeometry, WithNoScreenReportedBothWindowsOpenAt960By540)
{
	LogCapture log;
	auto [control, viewer] = launch({});
	EXPECT_EQ(control.width, 960);
	EXPECT_EQ(control.height, 540);
	EXPECT_EQ(control.left, 960);
	EXPECT_EQ(viewer.width, 960);
	EXPECT_EQ(viewer.height, 540);
	EXPECT_TRUE(log.contains("No screen is reported"));
}
