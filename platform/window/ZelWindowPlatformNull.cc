// The window system without a display: windows are records whose state
// changes at once; nothing is shown and there is no GL context. Its one
// screen is 1920 x 1080 points with an unknown refresh rate.

#include "ZelWindowBackend.h"

#include "ZelDispatch.h"

namespace
{
// Keeps each window as a plain record: a change copies the state with snapshot(), edits the copy
// and puts it back with store(). Frame changes pass through fitted(), so the framebuffer size
// always follows the frame, and on an existing window they then call the resized handler. focus()
// reports through focusChanged, while show, iconify and setResizable only store. Handlers run
// inside the call that made the change, after the store.
constexpr ZelPlatformRect nullScreen{0, 0, 1920, 1080};

struct NullWindow : ZelPlatformWindowInternal
{
	int aspectWidth = 0;
	int aspectHeight = 0;
};

class NullBackend : public zel::window::Backend
{
public:
	bool start(void) override { return true; }
	// Waits on the main dispatch queue; a zero or negative timeout returns without waiting.
	void waitForEvents(double timeoutSeconds) override
	{
		if (timeoutSeconds > 0)
			ZelDispatch_waitForMainQueue(ZelDispatch_timeAfterSeconds(timeoutSeconds));
	}
	void wake(void) override {}
	bool hasDisplay(void) override { return false; }

	ZelPlatformWindow createWindow(const ZelPlatformWindowOptions &options) override
	{
		NullWindow *window = new NullWindow;
		ZelPlatformWindowState state;
		// A 640 x 480 window gets y = 1080 - 480 = 600, so y + height meets the screen's height.
		// One taller than 1080 gets a negative y.
		state.frame = ZelPlatformRect{0, nullScreen.height - options.height, double(options.width), double(options.height)};
		state.visible = options.visible;
		state.resizable = options.resizable;
		state.screenFrame = nullScreen;
		window->store(fitted(state));
		return window;
	}
	void destroyWindow(ZelPlatformWindow window) override { delete window; }
	void setTitle(ZelPlatformWindow, const char *) override {}
	void setFrame(ZelPlatformWindow window, ZelPlatformRect frame) override
	{
		ZelPlatformWindowState state = window->snapshot();
		// A full-screen window keeps the screen's frame: the request is dropped, not kept for
		// later, and no handler is called.
		if (state.fullScreen)
			return;
		state.frame = frame;
		window->store(fitted(state));
		notify(window);
	}
	void show(ZelPlatformWindow window) override
	{
		ZelPlatformWindowState state = window->snapshot();
		state.visible = true;
		window->store(state);
	}
	void focus(ZelPlatformWindow window) override
	{
		ZelPlatformWindowState state = window->snapshot();
		state.focused = true;
		window->store(state);
		if (window->handlers.focusChanged)
			window->handlers.focusChanged(true);
	}
	void iconify(ZelPlatformWindow window) override
	{
		ZelPlatformWindowState state = window->snapshot();
		// Iconified is recorded as not visible, so show() undoes it; frame and focus stay as they
		// were.
		state.visible = false;
		window->store(state);
	}
	void setFullScreen(ZelPlatformWindow window, bool fullScreen, ZelPlatformRect windowedFrame) override
	{
		ZelPlatformWindowState state = window->snapshot();
		state.fullScreen = fullScreen;
		// The windowed frame is not remembered here: the caller must pass it when leaving full
		// screen, and it is ignored on entering.
		state.frame = fullScreen ? state.screenFrame : windowedFrame;
		window->store(fitted(state));
		notify(window);
	}
	void setResizable(ZelPlatformWindow window, bool resizable) override
	{
		ZelPlatformWindowState state = window->snapshot();
		state.resizable = resizable;
		window->store(state);
	}
	void setAspectRatio(ZelPlatformWindow window, int width, int height) override
	{
		// The cast holds because createWindow() makes every window a NullWindow.
		static_cast<NullWindow *>(window)->aspectWidth = width;
		static_cast<NullWindow *>(window)->aspectHeight = height;
	}
	void setMinimumSize(ZelPlatformWindow, int, int) override {}
	void setOpacity(ZelPlatformWindow, float) override {}
	void setLevel(ZelPlatformWindow, int) override {}
	void applyCursor(ZelPlatformWindow, int) override {}

	bool makeContextCurrent(ZelPlatformWindow) override { return false; }
	void swapBuffers(ZelPlatformWindow) override {}
	void releaseContext(ZelPlatformWindow) override {}
	bool beginPixelFrame(ZelPlatformWindow, uint32_t, uint32_t, ZelPlatformPixelFrame *) override { return false; }
	void presentPixelFrame(ZelPlatformWindow, const ZelPlatformPixelFrame &) override {}
	ZelPlatformRect primaryScreenFrame(void) override { return nullScreen; }
	double mainDisplayRefreshRate(void) override { return 0; }

	std::string clipboardText(void) override { return clipboard; }
	void setClipboardText(const std::string &text) override { clipboard = text; }

private:
	// Shared by all windows of this backend and held only in this object.
	std::string clipboard;

	static ZelPlatformWindowState fitted(ZelPlatformWindowState state)
	{
		// One pixel per point, with fractions cut off: a width of 800.9 gives 800.
		state.framebufferWidth = static_cast<int>(state.frame.width);
		state.framebufferHeight = static_cast<int>(state.frame.height);
		return state;
	}
	static void notify(ZelPlatformWindow window)
	{
		if (window->handlers.resized)
			window->handlers.resized();
	}
};
}

zel::window::Backend *zel::window::makeNullBackend(void)
{
	return new NullBackend;
}
