// The screen class on the X display the tests run on: the active and the
// primary screen are that display's screen, as the X server itself reports it.
//
// A virtual X server that has just reset (its last client left) lists its
// output without a CRTC until a client asks it to probe its outputs; the
// test asks once before it looks, as a desktop's own clients do.

#include "ZelNodeTestKit.h"
#include "ZelScreenEntries.h"

// GoogleTest before Xlib, whose macros would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <string>

TEST(GetScreenValuesOnTheDisplay, GivesTheDisplaysOwnScreen)
{
	if (!getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	Display *x = XOpenDisplay(nullptr);
	ASSERT_NE(x, nullptr);
	int width = DisplayWidth(x, DefaultScreen(x)), height = DisplayHeight(x, DefaultScreen(x));
	if (XRRScreenResources *probed = XRRGetScreenResources(x, DefaultRootWindow(x)))
		XRRFreeScreenResources(probed);

	for (const char *type : {"{\"type\":\"active\"}", "{\"type\":\"primary\"}"})
	{
		json_object *json = json_tokener_parse(type);
		zel::nodetest::Held<ZelScreen> screen(ZelScreen_makeFromJson(json), ZelScreen_retain, ZelScreen_release);
		json_object_put(json);

		zel::nodetest::Output<ZelText> name(nullptr, ZelText_retain, ZelText_release);
		ZelPoint2d topLeft{-1, -1};
		ZelInteger w = 0, h = 0, dpiH = 0, dpiV = 0;
		ZelBoolean mirrored = -1;
		name.run([&](ZelText *text, bool *) { zel_screen_get__nodeEvent(screen, text, &topLeft, &w, &h, &dpiH, &dpiV, &mirrored); });

		EXPECT_EQ(w, width) << type;
		EXPECT_EQ(h, height) << type;
		EXPECT_EQ(topLeft.x, 0) << type;
		EXPECT_EQ(topLeft.y, 0) << type;
		EXPECT_EQ(dpiH, 72) << type;  // one pixel a point
		EXPECT_EQ(dpiV, 72) << type;
		EXPECT_EQ(mirrored, 0) << type;
		ASSERT_NE(name.value, nullptr) << type;
		EXPECT_GT(std::string(name.value).size(), 0u) << type;
	}
	XCloseDisplay(x);
}
