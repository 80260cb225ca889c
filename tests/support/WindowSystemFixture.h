#pragma once
// For tests on an X display: the test's thread is the main thread and runs the
// main loop; the window system is GLFW on that display. Tests skip without a display.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelLog.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelWindowPlatform.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>
#include <string>

class WindowSystemFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const char *display = getenv("DISPLAY");
		if (!display || !*display)
			GTEST_SKIP() << "needs an X display";
		ZelDispatch_setMainThread();
		ZelWindowPlatform_install(true);
		ZelApp_init(true);
		ASSERT_TRUE(ZelWindowPlatform_hasDisplay());
		x = XOpenDisplay(nullptr);
		ASSERT_TRUE(x);
	}
	void TearDown() override
	{
		if (x)
			XCloseDisplay(x);
	}

	/// For a person to look at: with QOBA_SCREENSHOT_DIR set, saves the screen
	/// as <dir>/<test name>.png (ImageMagick's import).
	static void screenshot()
	{
		const char *folder = getenv("QOBA_SCREENSHOT_DIR");
		if (!folder || !*folder)
			return;
		std::string command = std::string("import -window root '") + folder + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png'";
		if (system(command.c_str()) != 0)
			ADD_FAILURE() << "couldn't take a screenshot: " << command;
	}

	/// Runs the main loop until `done` answers true (true) or `seconds` pass (false).
	bool pumpUntil(const std::function<bool()> &done, double seconds = 3)
	{
		double end = ZelLogGetElapsedTime() + seconds;
		while (!done())
		{
			if (ZelLogGetElapsedTime() > end)
				return false;
			ZelEventLoop_processEvent(0);
		}
		return true;
	}
	void pumpFor(double seconds)
	{
		pumpUntil([] { return false; }, seconds);
	}
	/// Places a window's content area with its top-left corner at (left, top) of the root window.
	static void place(ZelPlatformWindow window, int left, int top, int width, int height)
	{
		ZelPlatformRect primary = ZelWindowPlatform_getPrimaryScreenFrame();
		ZelWindowPlatform_setFrame(window, ZelPlatformRect{double(left), primary.height - top - height, double(width), double(height)});
	}

	/// A window of `width` x `height` points with its content area's top-left
	/// corner at (left, top) of the root window, focused, once the window
	/// system has settled; NULL (with a test failure) when none is made.
	ZelPlatformWindow openFocusedWindow(int left, int top, int width, int height)
	{
		ZelPlatformWindowOptions options;
		options.width = width;
		options.height = height;
		ZelPlatformWindow window = ZelWindowPlatform_createWindow(options);
		EXPECT_TRUE(window);
		if (!window)
			return nullptr;
		place(window, left, top, width, height);
		ZelWindowPlatform_focus(window);
		pumpFor(0.2);
		return window;
	}

	Display *x = nullptr;  ///< the test's own connection to the display
};
