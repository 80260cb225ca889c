#pragma once
// For tests on an X display: the test's thread is the main thread and runs the
// main loop; the window system is GLFW on that display. Tests skip without a display.
// Helpers: work on another thread while the main loop runs, the screen's
// pixels, top-level windows by title, and a file drop made as a file manager
// makes it.

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelLog.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelWindowPlatform.h"
#include "ZelXDrive.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

	/// Runs `work` on another thread while the test's thread runs the main loop.
	void onWorker(const std::function<void()> &work)
	{
		std::atomic<bool> done{false};
		std::thread worker([&] {
			work();
			done = true;
		});
		bool finished = pumpUntil([&] { return done.load(); }, 10);
		worker.join();
		ASSERT_TRUE(finished);
	}

	/// The root window's pixels in a rectangle (0xRRGGBB), once the screen shows what `ready` wants (or after 3 s).
	std::vector<uint32_t> screen(int left, int top, int width, int height, const std::function<bool(const std::vector<uint32_t> &)> &ready)
	{
		std::vector<uint32_t> pixels;
		double end = ZelLogGetElapsedTime() + 3;
		do
		{
			XSync(x, False);
			XImage *image = XGetImage(x, DefaultRootWindow(x), left, top, width, height, AllPlanes, ZPixmap);
			pixels.assign(size_t(width) * height, 0);
			if (image)
			{
				for (int row = 0; row < height; ++row)
					for (int column = 0; column < width; ++column)
						pixels[size_t(row) * width + column] = uint32_t(XGetPixel(image, column, row)) & 0xFFFFFF;
				XDestroyImage(image);
			}
			if (ready(pixels))
				break;
			pumpFor(0.05);
		} while (ZelLogGetElapsedTime() < end);
		return pixels;
	}

	/// Whether some window of the X server has this title.
	bool hasWindowTitled(const char *title)
	{
		return windowTitled(title) != None;
	}
	/// The window with this title (a mapped one first), or None.
	Window windowTitled(const char *title)
	{
		return ZelXDrive_findWindow(x, title);
	}

	/// Drags `uriList` (text/uri-list) from a window of the test's own
	/// connection onto `target` at root point (rootX, rootY) and drops it, as
	/// a file manager does, running our main loop meanwhile. Returns whether
	/// the target took the data and said it had finished.
	bool dragAndDrop(Window target, int rootX, int rootY, const std::string &uriList)
	{
		return ZelXDrive_drop(x, target, rootX, rootY, uriList, [] { ZelEventLoop_processEvent(0); });
	}

	Display *x = nullptr;  ///< the test's own connection to the display
};
