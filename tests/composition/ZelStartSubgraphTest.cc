// Parts of the third start event as the top level's description gives them,
// run with the real node classes: the windows' geometry from the active screen
// of a display list the test sets (the viewer on the left half of the
// screen's width in pixels, the control window beside it, both 16:9, and a
// stand-in screen when none is reported), and the start gate with the
// switches behind the toggles.

#include "InputTestSupport.h"
#include "LogCapture.h"
#include "ZelTestRuntime.h"
#include "ZelTopSubgraph.h"
#include "startGeometry.h"
#include "startSwitches.h"
#include "startTiming.h"

#include "ZelHeap.h"
#include "ZelList_ZelWindowProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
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
	Launched c(ENTRIES(startGeometry));
	return {read(c.value<ZelWindowDescription>("ChangeWindowTitle:changedWindowDescription")),
			read(c.value<ZelWindowDescription>("ChangeWindowTitle2:changedWindowDescription"))};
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

// The switches as the launch leaves them: "at random" on, the information overlay off although its
// switch gets both turnOn and turnOff, the picture and sound fades off, the start image shown and
// the logo hidden; shuffling off, so the (still empty) name-ordered list is selected and blocked.
// The gate passes the first start event only: a second one, fired by hand, switches nothing back.
TEST(StartSwitches, TheLaunchSetsEachSwitchOnceAndTheGateStaysClosed)
{
	size_t registered = ZelHeap_getRegisteredCount();
	{
		Launched c(ENTRIES(startSwitches));
		const std::pair<const char *, ZelBoolean> switches[] = {
			{"Switch4:value", 1},  {"Switch5:value", 0},  {"Switch6:value", 0},  {"Switch10:value", 0},
			{"Switch13:value", 0}, {"Switch14:value", 1}, {"Switch15:value", 0}, {"Switch11:value", 0},
		};
		auto check = [&] {
			for (const auto &[port, on] : switches)
				EXPECT_EQ(c.value<ZelBoolean>(port), on) << port;
			EXPECT_EQ(c.value<ZelBoolean>("SelectInputList2:which"), 0);
			EXPECT_EQ(c.value<ZelReal>("SelectInput7:out"), 1.0);  // the picture at full opacity while its fade is off
			EXPECT_EQ(c.value<ZelReal>("SelectInput13:out"), 0.0);  // the sound-fade bar hidden
		};
		check();

		// A second start event, fired by hand: the trigger's own inputs run again, nothing behind the
		// closed gate does, and every switch keeps its state.
		auto runs = [&](const std::string &node) {
			std::vector<std::string> records = c.runtime.sink->records();
			return std::count(records.begin(), records.end(), "started Top " + node);
		};
		for (const char *node : {"AllowFirstEvent2", "ShareEvent", "Switch4", "Switch5", "Switch14", "Switch11"})
			EXPECT_EQ(runs(node), 1) << node;
		c.e.fire(c.state, "Start:started");
		EXPECT_TRUE(c.runtime.settle());
		for (const char *node : {"AllowFirstEvent2", "Switch10", "Switch11", "Switch13"})
			EXPECT_EQ(runs(node), 2) << node;
		for (const char *node : {"ShareEvent", "Switch4", "Switch5", "Switch6", "Switch14", "Switch15"})
			EXPECT_EQ(runs(node), 1) << node;
		check();
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

// The start event finds nothing written into the held values yet and passes 0.0 on; the values the
// fields write later (data only) are held back until an update, then carried to the schedule's inputs:
// the clip length L, the fade seconds F and L - F, negative when the fade is the longer.
TEST(StartTiming, TheHeldValuesPassZeroAtLaunchAndTheFieldsValuesOnTheirUpdate)
{
	Launched c(ENTRIES(startTiming));
	const char *length[] = {"HoldValue:heldValue", "FadeDuration2:sameValue", "ShareValue21:sameValue"};
	const char *difference[] = {"Subtract:difference", "ShareValue17:sameValue"};
	auto expect = [&](double l, double f) {
		for (const char *port : length)
			EXPECT_EQ(c.value<ZelReal>(port), l) << port;
		EXPECT_EQ(c.value<ZelReal>("HoldValue3:heldValue"), f);
		EXPECT_EQ(c.value<ZelReal>("ShareValue14:sameValue"), f);
		for (const char *port : difference)
			EXPECT_EQ(c.value<ZelReal>(port), l - f) << port;
	};
	expect(0.0, 0.0);
	double l = 0.0, f = 0.0;
	const struct
	{
		const char *length, *fade;
		double l, f;
	} steps[] = {{"15.0", "2.0", 15.0, 2.0}, {"3.0", "20.0", 3.0, 20.0}};
	for (const auto &step : steps)
	{
		startTiming__compositionSetPortValue(c.state, "HoldValue:value", step.length, 1, 0, 0, 1, 1);
		startTiming__compositionSetPortValue(c.state, "HoldValue3:value", step.fade, 1, 0, 0, 1, 1);
		expect(l, f);  // stored, not yet passed on
		c.e.fire(c.state, "Start:started");
		EXPECT_TRUE(c.runtime.settle());
		l = step.l;
		f = step.f;
		expect(l, f);
	}
}
