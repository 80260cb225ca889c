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

	/// Whether some top-level window of the X server has this title.
	bool hasWindowTitled(const char *title)
	{
		return windowTitled(title) != None;
	}
	/// The top-level X window with this title, or None.
	Window windowTitled(const char *title)
	{
		XSync(x, False);
		Window root, parent, *children = nullptr;
		unsigned count = 0;
		XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
		Window found = None;
		for (unsigned i = 0; i < count && found == None; ++i)
		{
			char *name = nullptr;
			if (XFetchName(x, children[i], &name) && name)
			{
				if (strcmp(name, title) == 0)
					found = children[i];
				XFree(name);
			}
		}
		if (children)
			XFree(children);
		return found;
	}

	/// Drags `uriList` (text/uri-list) from a window of the test's own
	/// connection onto `target` at root point (rootX, rootY) and drops it, as
	/// a file manager does (the XDND protocol, version 5). Returns whether the
	/// target took the data and said it had finished.
	bool dragAndDrop(Window target, int rootX, int rootY, const std::string &uriList)
	{
		Atom aware = XInternAtom(x, "XdndAware", False), enter = XInternAtom(x, "XdndEnter", False),
			 position = XInternAtom(x, "XdndPosition", False), status = XInternAtom(x, "XdndStatus", False),
			 drop = XInternAtom(x, "XdndDrop", False), finished = XInternAtom(x, "XdndFinished", False),
			 leave = XInternAtom(x, "XdndLeave", False), selection = XInternAtom(x, "XdndSelection", False),
			 copy = XInternAtom(x, "XdndActionCopy", False), uriListType = XInternAtom(x, "text/uri-list", False);
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		if (XGetWindowProperty(x, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data) != Success || !data)
			return false;
		XFree(data);

		Window source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
		XSetSelectionOwner(x, selection, source, CurrentTime);
		auto send = [&](Atom message, long l1, long l2, long l3, long l4) {
			XEvent event = {};
			event.xclient.type = ClientMessage;
			event.xclient.display = x;
			event.xclient.window = target;
			event.xclient.message_type = message;
			event.xclient.format = 32;
			event.xclient.data.l[0] = long(source);
			event.xclient.data.l[1] = l1;
			event.xclient.data.l[2] = l2;
			event.xclient.data.l[3] = l3;
			event.xclient.data.l[4] = l4;
			XSendEvent(x, target, False, NoEventMask, &event);
			XFlush(x);
		};
		bool accepted = false, done = false;
		// Answers the target's messages and its request for the data; runs our main loop meanwhile.
		auto serve = [&](const std::function<bool()> &until) {
			return pumpUntil([&] {
				while (XPending(x))
				{
					XEvent event;
					XNextEvent(x, &event);
					if (event.type == ClientMessage && event.xclient.message_type == status)
						accepted = event.xclient.data.l[1] & 1;
					else if (event.type == ClientMessage && event.xclient.message_type == finished)
						done = true;
					else if (event.type == SelectionRequest)
					{
						XSelectionRequestEvent &request = event.xselectionrequest;
						XEvent reply = {};
						reply.xselection.type = SelectionNotify;
						reply.xselection.requestor = request.requestor;
						reply.xselection.selection = request.selection;
						reply.xselection.target = request.target;
						reply.xselection.time = request.time;
						reply.xselection.property = None;
						if (request.target == uriListType)
						{
							XChangeProperty(x, request.requestor, request.property, uriListType, 8, PropModeReplace,
								reinterpret_cast<const unsigned char *>(uriList.data()), int(uriList.size()));
							reply.xselection.property = request.property;
						}
						XSendEvent(x, request.requestor, False, NoEventMask, &reply);
						XFlush(x);
					}
				}
				return until();
			}, 3);
		};
		send(enter, 5L << 24, long(uriListType), None, None);
		send(position, 0, (long(rootX) << 16) | rootY, CurrentTime, long(copy));
		bool ok = serve([&] { return accepted; });
		if (ok)
		{
			send(drop, 0, CurrentTime, 0, 0);
			ok = serve([&] { return done; });
		}
		else
			send(leave, 0, 0, 0, 0);
		XDestroyWindow(x, source);
		XFlush(x);
		return ok;
	}

	Display *x = nullptr;  ///< the test's own connection to the display
};
