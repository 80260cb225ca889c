// The X11 screen source against the display the tests run on (Xvfb with one
// 1920 × 1080 screen under tools/test.sh).

#include "TypeTestSupport.h"

#include "ZelList_ZelScreen.h"
#include "ZelScreen.h"
#include "ZelScreenPlatform.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

TEST(ZelScreenX11, ListsTheVirtualScreenWithItsSize)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	std::shared_ptr<zel::screen::Source> x11 = zel::screen::makeX11Source();
	ASSERT_TRUE(x11) << "DISPLAY is set but no connection opens";

	std::vector<zel::screen::Display> displays;
	ASSERT_TRUE(x11->getDisplays(displays));
	ASSERT_FALSE(displays.empty());
	const zel::screen::Display &primary = displays.front();
	EXPECT_TRUE(primary.isPrimary);
	EXPECT_EQ(primary.x, 0);
	EXPECT_EQ(primary.y, 0);
	EXPECT_EQ(primary.pixelWidth, primary.width);
	// With one display (as under Xvfb) it covers the whole X screen.
	if (displays.size() == 1)
	{
		Display *x = XOpenDisplay(nullptr);
		ASSERT_NE(x, nullptr);
		EXPECT_EQ(primary.width, DisplayWidth(x, DefaultScreen(x)));
		EXPECT_EQ(primary.height, DisplayHeight(x, DefaultScreen(x)));
		XCloseDisplay(x);
	}

	// The same through the screen module.
	auto previous = zel::screen::setSource(x11);
	ZelList_ZelScreen list = ZelScreen_getList();
	ZelList_ZelScreen_retain(list);
	ASSERT_EQ(ZelListGetCount_ZelScreen(list), displays.size());
	ZelScreen screen = ZelListGetValue_ZelScreen(list, 1);
	EXPECT_TRUE(screen.isRealized);
	EXPECT_EQ(screen.width, primary.width);
	EXPECT_EQ(screen.height, primary.height);
	EXPECT_EQ(screen.dpiHorizontal, 72);
	EXPECT_GT(strlen(screen.name), 0u);
	ZelList_ZelScreen_release(list);

	// Watching starts and stops cleanly.
	ZelScreen_use();
	ZelScreen_disuse();
	zel::screen::setSource(previous);
}
