// The window system on X11 through GLFW 3.3. GLFW owns the main thread: every
// GLFW call here runs there, except glfwPostEmptyEvent (any thread). Each
// window has no GLFW context; it gets an EGL window surface and its own EGL
// context in the shared context's share group, used from the drawing thread.

#include "ZelWindowBackend.h"
#include "ZelWindowDragX11.h"
#include "ZelWindowPixelsX11.h"

#include "ZelApp.h"
#include "ZelGlContext.h"
#include "ZelLog.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// X11 leaks these names.
#undef Status
#undef Bool
#undef None

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// A macro, so that __LINE__ and __func__ name the place that logs, not a shared helper.
#define GLFW_WINDOW_LOG(...) ZelLog(ZelLog_moduleName(), "ZelWindowPlatformGlfw", __LINE__, __func__, __VA_ARGS__)

namespace
{
// ---------------------------------------------------------------- keys

struct KeyRow
{
	// Both tables use this row. In controlCharacters the second field holds the character a key
	// types, not a virtual key code.
	int glfwKey;
	uint16_t virtualKey;
};

/// GLFW keys and their virtual key codes. Ctrl is Command, Super is Control,
/// Alt is Option; Insert is Help and Num Lock is the keypad's Clear.
constexpr KeyRow keyTable[] = {
	{GLFW_KEY_A, 0x00}, {GLFW_KEY_S, 0x01}, {GLFW_KEY_D, 0x02}, {GLFW_KEY_F, 0x03}, {GLFW_KEY_H, 0x04},
	{GLFW_KEY_G, 0x05}, {GLFW_KEY_Z, 0x06}, {GLFW_KEY_X, 0x07}, {GLFW_KEY_C, 0x08}, {GLFW_KEY_V, 0x09},
	{GLFW_KEY_WORLD_1, 0x0A}, {GLFW_KEY_B, 0x0B}, {GLFW_KEY_Q, 0x0C}, {GLFW_KEY_W, 0x0D}, {GLFW_KEY_E, 0x0E},
	{GLFW_KEY_R, 0x0F}, {GLFW_KEY_Y, 0x10}, {GLFW_KEY_T, 0x11}, {GLFW_KEY_1, 0x12}, {GLFW_KEY_2, 0x13},
	{GLFW_KEY_3, 0x14}, {GLFW_KEY_4, 0x15}, {GLFW_KEY_6, 0x16}, {GLFW_KEY_5, 0x17}, {GLFW_KEY_EQUAL, 0x18},
	{GLFW_KEY_9, 0x19}, {GLFW_KEY_7, 0x1A}, {GLFW_KEY_MINUS, 0x1B}, {GLFW_KEY_8, 0x1C}, {GLFW_KEY_0, 0x1D},
	{GLFW_KEY_RIGHT_BRACKET, 0x1E}, {GLFW_KEY_O, 0x1F}, {GLFW_KEY_U, 0x20}, {GLFW_KEY_LEFT_BRACKET, 0x21},
	{GLFW_KEY_I, 0x22}, {GLFW_KEY_P, 0x23}, {GLFW_KEY_ENTER, 0x24}, {GLFW_KEY_L, 0x25}, {GLFW_KEY_J, 0x26},
	{GLFW_KEY_APOSTROPHE, 0x27}, {GLFW_KEY_K, 0x28}, {GLFW_KEY_SEMICOLON, 0x29}, {GLFW_KEY_BACKSLASH, 0x2A},
	{GLFW_KEY_COMMA, 0x2B}, {GLFW_KEY_SLASH, 0x2C}, {GLFW_KEY_N, 0x2D}, {GLFW_KEY_M, 0x2E},
	{GLFW_KEY_PERIOD, 0x2F}, {GLFW_KEY_TAB, 0x30}, {GLFW_KEY_SPACE, 0x31}, {GLFW_KEY_GRAVE_ACCENT, 0x32},
	{GLFW_KEY_BACKSPACE, 0x33}, {GLFW_KEY_ESCAPE, 0x35}, {GLFW_KEY_RIGHT_CONTROL, 0x36},
	{GLFW_KEY_LEFT_CONTROL, 0x37}, {GLFW_KEY_LEFT_SHIFT, 0x38}, {GLFW_KEY_CAPS_LOCK, 0x39},
	{GLFW_KEY_LEFT_ALT, 0x3A}, {GLFW_KEY_LEFT_SUPER, 0x3B}, {GLFW_KEY_RIGHT_SHIFT, 0x3C},
	{GLFW_KEY_RIGHT_ALT, 0x3D}, {GLFW_KEY_RIGHT_SUPER, 0x3E}, {GLFW_KEY_F17, 0x40},
	{GLFW_KEY_KP_DECIMAL, 0x41}, {GLFW_KEY_KP_MULTIPLY, 0x43}, {GLFW_KEY_KP_ADD, 0x45},
	{GLFW_KEY_NUM_LOCK, 0x47}, {GLFW_KEY_KP_DIVIDE, 0x4B}, {GLFW_KEY_KP_ENTER, 0x4C},
	{GLFW_KEY_KP_SUBTRACT, 0x4E}, {GLFW_KEY_F18, 0x4F}, {GLFW_KEY_F19, 0x50}, {GLFW_KEY_KP_EQUAL, 0x51},
	{GLFW_KEY_KP_0, 0x52}, {GLFW_KEY_KP_1, 0x53}, {GLFW_KEY_KP_2, 0x54}, {GLFW_KEY_KP_3, 0x55},
	{GLFW_KEY_KP_4, 0x56}, {GLFW_KEY_KP_5, 0x57}, {GLFW_KEY_KP_6, 0x58}, {GLFW_KEY_KP_7, 0x59},
	{GLFW_KEY_F20, 0x5A}, {GLFW_KEY_KP_8, 0x5B}, {GLFW_KEY_KP_9, 0x5C}, {GLFW_KEY_F5, 0x60},
	{GLFW_KEY_F6, 0x61}, {GLFW_KEY_F7, 0x62}, {GLFW_KEY_F3, 0x63}, {GLFW_KEY_F8, 0x64}, {GLFW_KEY_F9, 0x65},
	{GLFW_KEY_F11, 0x67}, {GLFW_KEY_F13, 0x69}, {GLFW_KEY_F16, 0x6A}, {GLFW_KEY_F14, 0x6B},
	{GLFW_KEY_F10, 0x6D}, {GLFW_KEY_F12, 0x6F}, {GLFW_KEY_F15, 0x71}, {GLFW_KEY_INSERT, 0x72},
	{GLFW_KEY_HOME, 0x73}, {GLFW_KEY_PAGE_UP, 0x74}, {GLFW_KEY_DELETE, 0x75}, {GLFW_KEY_F4, 0x76},
	{GLFW_KEY_END, 0x77}, {GLFW_KEY_F2, 0x78}, {GLFW_KEY_PAGE_DOWN, 0x79}, {GLFW_KEY_F1, 0x7A},
	{GLFW_KEY_LEFT, 0x7B}, {GLFW_KEY_RIGHT, 0x7C}, {GLFW_KEY_DOWN, 0x7D}, {GLFW_KEY_UP, 0x7E},
};

/// The characters of keys whose text GLFW doesn't report (it drops control characters).
constexpr KeyRow controlCharacters[] = {
	{GLFW_KEY_ENTER, 13}, {GLFW_KEY_KP_ENTER, 3}, {GLFW_KEY_BACKSPACE, 8}, {GLFW_KEY_TAB, 9},
	{GLFW_KEY_ESCAPE, 27}, {GLFW_KEY_LEFT, 28}, {GLFW_KEY_RIGHT, 29}, {GLFW_KEY_UP, 30}, {GLFW_KEY_DOWN, 31},
	{GLFW_KEY_HOME, 1}, {GLFW_KEY_END, 4}, {GLFW_KEY_PAGE_UP, 11}, {GLFW_KEY_PAGE_DOWN, 12},
	{GLFW_KEY_INSERT, 5}, {GLFW_KEY_DELETE, 127},
};

// Returns the first match of a linear search. The "not found" value is 0xFFFF, not 0, because 0 is
// a real entry: GLFW_KEY_A maps to 0x00. No row in either table holds 0xFFFF, so callers can test
// for it.
uint16_t lookUp(const KeyRow *table, size_t count, int glfwKey)
{
	for (size_t i = 0; i < count; ++i)
		if (table[i].glfwKey == glfwKey)
			return table[i].virtualKey;
	return 0xFFFF;
}

// The flag a key itself controls, the same for its left and right versions; 0 tells onKey that the
// key is no modifier. The pairing (Ctrl to Command, Super to Control) must stay the same as in
// modifierFlags, because onKey sets and clears this bit in the flags made there.
uint64_t modifierBit(int glfwKey)
{
	switch (glfwKey)
	{
		case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: return ZelPlatformModifier_Shift;
		case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: return ZelPlatformModifier_Command;
		case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: return ZelPlatformModifier_Option;
		case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER: return ZelPlatformModifier_Control;
		case GLFW_KEY_CAPS_LOCK: return ZelPlatformModifier_CapsLock;
		default: return 0;
	}
}

// Translates GLFW's modifier bits one by one; bits without a counterpart here, such as Num Lock,
// are dropped. Ctrl with Shift gives 0x100000 | 0x20000 = 0x120000. The Caps Lock bit arrives only
// because createWindow turns on GLFW_LOCK_KEY_MODS.
uint64_t modifierFlags(int mods)
{
	uint64_t flags = 0;
	if (mods & GLFW_MOD_SHIFT) flags |= ZelPlatformModifier_Shift;
	if (mods & GLFW_MOD_CONTROL) flags |= ZelPlatformModifier_Command;
	if (mods & GLFW_MOD_ALT) flags |= ZelPlatformModifier_Option;
	if (mods & GLFW_MOD_SUPER) flags |= ZelPlatformModifier_Control;
	if (mods & GLFW_MOD_CAPS_LOCK) flags |= ZelPlatformModifier_CapsLock;
	return flags;
}

// ---------------------------------------------------------------- windows and screens

struct Screen
{
	// Position and current mode size in X11 root coordinates (top-left origin, y down); it needs
	// converting before it leaves this backend as a screen space frame.
	ZelPlatformRect x11;
	double refreshRate;
};

// Made by createWindow and deleted by destroyWindow. GLFW's user pointer leads back to it from the
// callbacks. The cursor, button and click fields belong to the main thread's input callbacks,
// while the EGL and presenter fields serve the thread that draws.
struct GlfwWindow : ZelPlatformWindowInternal
{
	GLFWwindow *glfw = nullptr;
	// Display, surface and context are set together at the end of makeSurface or not at all, so
	// testing one of them is enough to know whether the window can be drawn through GL.
	EGLDisplay display = EGL_NO_DISPLAY;
	EGLSurface surface = EGL_NO_SURFACE;
	EGLContext context = EGL_NO_CONTEXT;
	// Set once the first makeContextCurrent succeeds: eglSwapInterval acts on the surface current
	// on the calling thread, so it can't be called when the surface is made.
	std::atomic<bool> swapIntervalSet{false};
	// Copied on the main thread, so that beginPixelFrame can pass it on from the drawing thread
	// without a GLFW call.
	std::string displayName;         ///< of the window's X connection
	uint32_t x11Window = 0;
	std::unique_ptr<zel::window::ShmPresenter> presenter;  ///< the drawing thread's, made at the first pixel frame
	bool presenterRefused = false;   ///< the drawing thread's: frames of pixels can't be shown
	double cursorX = 0, cursorY = 0;  ///< last cursor position, X11 content coordinates
	// Bit n stands for GLFW button n, so left (0) and right (1) held together give 3. onButton
	// keeps it, and onCursor reads it to tell a drag from a move.
	int buttonsHeld = 0;              ///< bit per GLFW button
	ZelPlatformClickCounter clicks;
};

// NULL once destroyWindow has cleared the user pointer, which is why each callback tests the
// result before using it.
GlfwWindow *windowOf(GLFWwindow *glfw)
{
	return static_cast<GlfwWindow *>(glfwGetWindowUserPointer(glfw));
}

class GlfwBackend;
// GLFW takes plain function pointers, so the callback lambdas can't capture the backend and reach
// it through this pointer. There can be only one started backend at a time.
GlfwBackend *instance = nullptr;

class GlfwBackend : public zel::window::Backend
{
public:
	// The error callback comes before glfwInit so that a failing start is logged with its reason.
	// After a false return neither the instance pointer nor the screens, cursors or drag receiver
	// have been set up.
	bool start(void) override
	{
		// The name is a C string this function has to free. Without one, the default class and
		// instance names stay.
		if (char *name = ZelApp_getName())
		{
			windowClass = name;
			free(name);
		}
		windowInstance = windowClass;
		// The cast to unsigned char matters for names with bytes above 127: tolower is undefined
		// for negative values other than EOF.
		for (char &c : windowInstance)
			c = char(tolower(static_cast<unsigned char>(c)));
		glfwSetErrorCallback([](int code, const char *description) {
			GLFW_WINDOW_LOG("Error: GLFW error 0x%x: %s", code, description ? description : "");
		});
		if (!glfwInit())
			return false;
		// Must be set before the monitor callback is installed, since that callback goes through
		// it.
		instance = this;
		// Fills the screen list before a window can exist; refreshState, setFrame and
		// setFullScreen convert coordinates with its first entry.
		updateScreens();
		glfwSetMonitorCallback([](GLFWmonitor *, int) { instance->updateScreens(); });
		makeCursors();
		std::string why;
		const char *displayName = DisplayString(glfwGetX11Display());
		// A failure here doesn't fail the start: drags stays NULL, each later use tests for that,
		// and drops still come through GLFW's drop callback.
		drags = zel::window::DragReceiver::make(displayName ? displayName : "", [this] { wake(); }, &why);
		if (!drags)
			GLFW_WINDOW_LOG("Warning: Drags over windows aren't reported, only drops: %s.", why.c_str());
		GLFW_WINDOW_LOG("Window system: GLFW %s.", glfwGetVersionString());
		return true;
	}

	// One round of the main loop: GLFW's callbacks run inside the wait or poll. A timeout of zero
	// or less only polls, so it returns at once even when nothing is queued.
	void waitForEvents(double timeoutSeconds) override
	{
		if (timeoutSeconds > 0)
			glfwWaitEventsTimeout(timeoutSeconds);
		else
			glfwPollEvents();
		// A key that types no text, such as F1, gets no character callback. Sending it here means
		// a key down is held back no longer than the round it came in.
		flushPendingKey();
		// Drags arrive on a connection of their own that GLFW doesn't read, so they need handling
		// apart from its events.
		if (drags)
			drags->handleEvents();
	}
	void wake(void) override { glfwPostEmptyEvent(); }
	bool hasDisplay(void) override { return true; }

	ZelPlatformWindow createWindow(const ZelPlatformWindowOptions &options) override
	{
		// GLFW keeps hints from one window to the next; resetting them stops an earlier window's
		// choices from leaking into this one.
		glfwDefaultWindowHints();
		// GLFW would otherwise make a GL context of its own; makeSurface gives the window an EGL
		// surface and context instead.
		glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
		// Created hidden even when options.visible is set, and shown further down, once callbacks,
		// surface and cursor are in place.
		glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
		glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
		glfwWindowHint(GLFW_DECORATED, options.decorated ? GLFW_TRUE : GLFW_FALSE);
		glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
		// Keeps a full screen window on the screen when it loses focus; GLFW would iconify it by
		// default.
		glfwWindowHint(GLFW_AUTO_ICONIFY, GLFW_FALSE);
		// Every window of the program is of one class, the application's name
		// (WM_CLASS "qoba", "QOBA"), by which a desktop finds the program's
		// launcher and icon for it, whatever the window's title.
		glfwWindowHintString(GLFW_X11_CLASS_NAME, windowClass.c_str());
		glfwWindowHintString(GLFW_X11_INSTANCE_NAME, windowInstance.c_str());
		// GLFW rejects sizes below 1, so a request of 0x480 makes a 1x480 window instead of
		// failing.
		GLFWwindow *glfw = glfwCreateWindow(std::max(1, options.width), std::max(1, options.height), options.title.c_str(), nullptr, nullptr);
		if (!glfw)
		{
			GLFW_WINDOW_LOG("Error: Couldn't create a window of %dx%d points.", options.width, options.height);
			return nullptr;
		}
		GlfwWindow *window = new GlfwWindow;
		window->glfw = glfw;
		window->x11Window = uint32_t(glfwGetX11Window(glfw));
		if (const char *name = DisplayString(glfwGetX11Display()))
			window->displayName = name;
		// The callbacks find the window through this pointer and ignore events while it is NULL.
		glfwSetWindowUserPointer(glfw, window);
		// Without this mode GLFW leaves Caps Lock out of the mods it passes to the key and button
		// callbacks.
		glfwSetInputMode(glfw, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
		installCallbacks(glfw);
		if (drags)
			drags->addWindow(window->x11Window, window);
		// May fail after logging. The window is still returned, without a context, and
		// makeContextCurrent then answers false for it.
		makeSurface(window);
		applyCursor(window, 1);
		if (options.visible)
			glfwShowWindow(glfw);
		// Fills the snapshot before the caller gets the handle, so getState has real values from
		// the start, not the defaults.
		refreshState(window);
		return window;
	}

	void destroyWindow(ZelPlatformWindow w) override
	{
		GlfwWindow *window = static_cast<GlfwWindow *>(w);
		// The waiting key holds a bare pointer to this window; left in place, the next flush would
		// dispatch an event for freed memory.
		if (pending && pending->window == window)
			pending.reset();
		if (window->display != EGL_NO_DISPLAY)
		{
			eglBindAPI(EGL_OPENGL_API);
			// The context leaves the share group in its turn with the group's commands.
			ZelGlContext_takeTurn([window] {
				if (window->surface != EGL_NO_SURFACE)
					eglDestroySurface(window->display, window->surface);
				if (window->context != EGL_NO_CONTEXT)
					eglDestroyContext(window->display, window->context);
			});
		}
		if (drags)
			drags->removeWindow(window->x11Window);
		// Cleared before the destruction, so that a callback GLFW might still run for this window
		// finds NULL and does nothing.
		glfwSetWindowUserPointer(window->glfw, nullptr);
		glfwDestroyWindow(window->glfw);
		delete window;
	}

	void setTitle(ZelPlatformWindow w, const char *title) override { glfwSetWindowTitle(glfwOf(w), title); }

	void setFrame(ZelPlatformWindow w, ZelPlatformRect frame) override
	{
		GLFWwindow *glfw = glfwOf(w);
		// A full screen window keeps its place: the frame is ignored, and the way back to a
		// windowed frame is setFullScreen with false.
		if (glfwGetWindowMonitor(glfw))
			return;
		// Flips the y axis about the primary screen. On a 1920x1080 primary at the root origin, a
		// frame at (100, 200) of 640x480 has its top edge at y 680, so its X11 position is (100,
		// 1080 - 680) = (100, 400).
		ZelPlatformRect x11 = ZelWindowPlatform_x11RectFromScreen(frame, primary());
		// Rounds to the nearest pixel, not down, and keeps each side at 1 or more, as GLFW
		// requires.
		glfwSetWindowSize(glfw, std::max(1, int(std::lround(x11.width))), std::max(1, int(std::lround(x11.height))));
		glfwSetWindowPos(glfw, int(std::lround(x11.x)), int(std::lround(x11.y)));
		settle(w);
	}

	// These three record what GLFW reports right after the request. A window manager may act
	// later; the focus, iconify, size and position callbacks then refresh the snapshot again.
	void show(ZelPlatformWindow w) override { glfwShowWindow(glfwOf(w)); refreshState(static_cast<GlfwWindow *>(w)); }
	void focus(ZelPlatformWindow w) override { glfwFocusWindow(glfwOf(w)); refreshState(static_cast<GlfwWindow *>(w)); }
	void iconify(ZelPlatformWindow w) override { glfwIconifyWindow(glfwOf(w)); refreshState(static_cast<GlfwWindow *>(w)); }

	void setFullScreen(ZelPlatformWindow w, bool fullScreen, ZelPlatformRect windowedFrame) override
	{
		GLFWwindow *glfw = glfwOf(w);
		if (fullScreen)
		{
			// The screen is chosen by the window's centre, so a window across two screens goes
			// full screen on the one that holds its middle.
			GLFWmonitor *monitor = monitorOf(glfw);
			const GLFWvidmode *mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
			if (!mode)
			{
				GLFW_WINDOW_LOG("Error: The window's screen is unknown; it stays windowed.");
				return;
			}
			// Passing the mode the monitor already has, refresh rate included, avoids a change of
			// video mode.
			glfwSetWindowMonitor(glfw, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
		}
		else
		{
			ZelPlatformRect x11 = ZelWindowPlatform_x11RectFromScreen(windowedFrame, primary());
			// A NULL monitor makes the window windowed again; GLFW then ignores the refresh rate,
			// hence the 0.
			glfwSetWindowMonitor(glfw, nullptr, int(std::lround(x11.x)), int(std::lround(x11.y)),
				std::max(1, int(std::lround(x11.width))), std::max(1, int(std::lround(x11.height))), 0);
		}
		settle(w);
	}

	void setResizable(ZelPlatformWindow w, bool resizable) override
	{
		glfwSetWindowAttrib(glfwOf(w), GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
		refreshState(static_cast<GlfwWindow *>(w));
	}
	void setAspectRatio(ZelPlatformWindow w, int width, int height) override
	{
		// Both numbers must be positive to lock the ratio: (16, 9) locks it, while (0, 0) and also
		// (16, 0) unlock it.
		if (width > 0 && height > 0)
			glfwSetWindowAspectRatio(glfwOf(w), width, height);
		else
			glfwSetWindowAspectRatio(glfwOf(w), GLFW_DONT_CARE, GLFW_DONT_CARE);
	}
	void setMinimumSize(ZelPlatformWindow w, int width, int height) override
	{
		glfwSetWindowSizeLimits(glfwOf(w), width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
	}
	void setOpacity(ZelPlatformWindow w, float opacity) override { glfwSetWindowOpacity(glfwOf(w), opacity); }

	void setLevel(ZelPlatformWindow w, int level) override
	{
		GLFWwindow *glfw = glfwOf(w);
		// The two stacking states are kept exclusive. Level 1 turns floating on and removes
		// "below", -1 turns floating off and adds "below", and 0 clears both.
		glfwSetWindowAttrib(glfw, GLFW_FLOATING, level > 0 ? GLFW_TRUE : GLFW_FALSE);
		// GLFW has no "below": ask the window manager through the window state.
		Display *display = glfwGetX11Display();
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = glfwGetX11Window(glfw);
		event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
		event.xclient.format = 32;
		event.xclient.data.l[0] = level < 0 ? 1 : 0;  // add or remove
		event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_BELOW", False));
		event.xclient.data.l[3] = 1;
		// Sent to the root window with both substructure masks, because that is where a window
		// manager listens for such requests; sent to the window itself, it would not be seen as
		// one.
		XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
		// XSendEvent only puts the request in Xlib's output buffer; the flush sends it now instead
		// of at some later call.
		XFlush(display);
	}

	void applyCursor(ZelPlatformWindow w, int cursor) override
	{
		// The value is used as an index unchecked, so it must be 0 to 6. An entry whose creation
		// failed is NULL, which makes GLFW show the default arrow.
		glfwSetCursor(glfwOf(w), cursors[cursor]);
	}

	bool makeContextCurrent(ZelPlatformWindow w) override
	{
		GlfwWindow *window = static_cast<GlfwWindow *>(w);
		if (window->context == EGL_NO_CONTEXT)
			return false;
		// The bound API is EGL state of each thread, so it is set on whichever thread calls,
		// before the context is made current.
		eglBindAPI(EGL_OPENGL_API);
		if (!eglMakeCurrent(window->display, window->surface, window->surface, window->context))
		{
			GLFW_WINDOW_LOG("Error: Couldn't make the window's context current (0x%x).", eglGetError());
			return false;
		}
		// The refresh comes from our own timer; a swap never waits for the display.
		if (!window->swapIntervalSet.exchange(true))
			eglSwapInterval(window->display, 0);
		return true;
	}

	void swapBuffers(ZelPlatformWindow w) override
	{
		GlfwWindow *window = static_cast<GlfwWindow *>(w);
		// A window without a surface has nothing to show and is skipped silently; its failure was
		// logged when makeSurface ran.
		if (window->surface != EGL_NO_SURFACE && !eglSwapBuffers(window->display, window->surface))
			GLFW_WINDOW_LOG("Error: Couldn't show the window's frame (0x%x).", eglGetError());
	}

	bool beginPixelFrame(ZelPlatformWindow w, uint32_t width, uint32_t height, ZelPlatformPixelFrame *frame) override
	{
		GlfwWindow *window = static_cast<GlfwWindow *>(w);
		// The presenter is made on first use, by the thread that draws. A refusal is remembered,
		// so later frames return false at once without trying to connect again.
		if (!window->presenter && !window->presenterRefused)
		{
			std::string why;
			window->presenter = zel::window::ShmPresenter::make(window->displayName, window->x11Window, &why);
			window->presenterRefused = !window->presenter;
			// Shared by all windows, so the reason is logged once per process; atomic because
			// different windows may be drawn from different threads.
			static std::atomic<bool> logged{false};
			if (window->presenterRefused && !logged.exchange(true))
				GLFW_WINDOW_LOG("Windows show their frames through their GL contexts: %s.", why.c_str());
		}
		// False also when begin itself refuses this frame; the presenter is then kept and tried
		// again for the next one.
		return window->presenter && window->presenter->begin(width, height, frame);
	}

	void presentPixelFrame(ZelPlatformWindow w, const ZelPlatformPixelFrame &frame) override
	{
		GlfwWindow *window = static_cast<GlfwWindow *>(w);
		if (window->presenter)
			window->presenter->present(frame);
	}

	void releaseContext(ZelPlatformWindow w) override
	{
		// With no window given, the display of the thread's current context is used; if there is
		// none either, nothing needs releasing.
		EGLDisplay display = w ? static_cast<GlfwWindow *>(w)->display : eglGetCurrentDisplay();
		if (display != EGL_NO_DISPLAY)
			eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	}

	ZelPlatformRect primaryScreenFrame(void) override
	{
		// updateScreens replaces the list on the main thread while other threads may ask, so the
		// list is read under the lock.
		std::lock_guard<std::mutex> lock(screenMutex);
		if (screens.empty())
			return ZelPlatformRect{};
		// Converting the primary screen relative to itself puts its origin at (0, 0) wherever it
		// lies in the root window: a 1920x1080 primary at X11 (1280, 0) gives (0, 0, 1920, 1080).
		return ZelWindowPlatform_screenRectFromX11(screens[0].x11, screens[0].x11);
	}

	double mainDisplayRefreshRate(void) override
	{
		std::lock_guard<std::mutex> lock(screenMutex);
		return screens.empty() ? 0 : screens[0].refreshRate;
	}

	std::string clipboardText(void) override
	{
		// GLFW returns NULL when the clipboard is empty or its content can't be had as text; a
		// std::string must not be built from NULL, so that becomes "".
		const char *text = glfwGetClipboardString(nullptr);
		return text ? text : "";
	}
	void setClipboardText(const std::string &text) override { glfwSetClipboardString(nullptr, text.c_str()); }

private:
	std::string windowClass = "QOBA";  ///< WM_CLASS of every window: the application's name
	std::string windowInstance = "qoba";  ///< and its instance name, the name in lower case
	std::mutex screenMutex;
	std::vector<Screen> screens;  ///< the primary first; under screenMutex
	// Indexed by the cursor numbers of the public interface, 0 to 6.
	GLFWcursor *cursors[7] = {};
	std::optional<ZelPlatformEvent> pending;  ///< a key down waiting for its text
	std::unique_ptr<zel::window::DragReceiver> drags;  ///< NULL: drops come through GLFW alone

	static GLFWwindow *glfwOf(ZelPlatformWindow w) { return static_cast<GlfwWindow *>(w)->glfw; }

	// The primary screen's rectangle in X11 coordinates, as the conversion functions want it;
	// primaryScreenFrame gives the same screen in screen space. It takes screenMutex, so it must
	// not be called with that lock held.
	ZelPlatformRect primary(void)
	{
		std::lock_guard<std::mutex> lock(screenMutex);
		return screens.empty() ? ZelPlatformRect{} : screens[0].x11;
	}

	void updateScreens(void)
	{
		// Built aside and moved in under the lock, so readers see either the old list or the new
		// one, and no GLFW call is made while holding the lock.
		std::vector<Screen> found;
		GLFWmonitor *primaryMonitor = glfwGetPrimaryMonitor();
		int count = 0;
		GLFWmonitor **monitors = glfwGetMonitors(&count);
		// The extra round at -1 puts the primary monitor first, and the later rounds skip it. With
		// monitors A and B and B primary, -1 adds B, 0 adds A and 1 is skipped.
		for (int i = -1; i < count; ++i)
		{
			GLFWmonitor *monitor = i < 0 ? primaryMonitor : monitors[i];
			if (!monitor || (i >= 0 && monitor == primaryMonitor))
				continue;
			const GLFWvidmode *mode = glfwGetVideoMode(monitor);
			// A monitor without a current mode has no known size and is left out of the list.
			if (!mode)
				continue;
			int x = 0, y = 0;
			glfwGetMonitorPos(monitor, &x, &y);
			found.push_back(Screen{ZelPlatformRect{double(x), double(y), double(mode->width), double(mode->height)}, double(mode->refreshRate)});
		}
		std::lock_guard<std::mutex> lock(screenMutex);
		screens = std::move(found);
	}

	/// The monitor holding the window's centre, else the primary one.
	GLFWmonitor *monitorOf(GLFWwindow *glfw)
	{
		int x, y, w, h;
		glfwGetWindowPos(glfw, &x, &y);
		glfwGetWindowSize(glfw, &w, &h);
		double cx = x + w / 2.0, cy = y + h / 2.0;
		// Asks GLFW afresh instead of using the screens list, which holds rectangles but no
		// monitor handles.
		int count = 0;
		GLFWmonitor **monitors = glfwGetMonitors(&count);
		for (int i = 0; i < count; ++i)
		{
			const GLFWvidmode *mode = glfwGetVideoMode(monitors[i]);
			int mx, my;
			glfwGetMonitorPos(monitors[i], &mx, &my);
			// The right and bottom edges are excluded, so neighbouring screens never both match:
			// with screens at x 0 to 1920 and 1920 to 3840, a centre at exactly 1920 belongs to
			// the second.
			if (mode && cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height)
				return monitors[i];
		}
		return glfwGetPrimaryMonitor();
	}

	void makeCursors(void)
	{
		cursors[1] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
		cursors[2] = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
		cursors[3] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
		cursors[4] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
		cursors[5] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
		unsigned char empty[4] = {0, 0, 0, 0};
		// "No cursor" is a single transparent pixel, so hiding the pointer works like any other
		// cursor choice and leaves GLFW's cursor mode alone. GLFW copies the pixels, so the local
		// array may go away.
		GLFWimage none = {1, 1, empty};
		cursors[0] = glfwCreateCursor(&none, 0, 0);
		// Static to keep 48 * 48 * 4 = 9216 bytes off the stack.
		static uint8_t circle[48 * 48 * 4];
		ZelWindowPlatform_drawCircleCursor(circle);
		GLFWimage circleImage = {48, 48, circle};
		cursors[6] = glfwCreateCursor(&circleImage, 24, 24);
	}

	/// The window's EGL surface and context, in the shared context's share group.
	void makeSurface(GlfwWindow *window)
	{
		EGLDisplay display = static_cast<EGLDisplay>(ZelGlContext_getPlatformDisplay());
		EGLContext shared = static_cast<EGLContext>(ZelGlContext_getPlatformContext());
		// An EGL surface can be made for an X11 window only on a display opened for X11, so a
		// shared context of another kind is turned down here before any EGL call.
		if (!display || !shared || !ZelGlContext_isOnX11Display())
		{
			GLFW_WINDOW_LOG("Error: The shared OpenGL context isn't on the X11 display; the window can't be drawn.");
			return;
		}
		Window xWindow = glfwGetX11Window(window->glfw);
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(glfwGetX11Display(), xWindow, &attributes))
			return;
		// The config must have the visual the X window was created with; EGL refuses to make a
		// window surface from a config that doesn't match.
		VisualID visual = XVisualIDFromVisual(attributes.visual);
		EGLint count = 0;
		// Called twice: first with no array to learn the number of configs, then to fill the array
		// of that size.
		eglGetConfigs(display, nullptr, 0, &count);
		std::vector<EGLConfig> configs(std::max(count, 0));
		eglGetConfigs(display, configs.data(), count, &count);
		EGLConfig chosen = nullptr;
		EGLint chosenDepth = 0, chosenAlpha = 0;
		for (EGLConfig config : configs)
		{
			EGLint id = 0, surfaceType = 0, renderable = 0, red = 0, green = 0, blue = 0, depth = 0, alpha = 0;
			eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id);
			eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &surfaceType);
			eglGetConfigAttrib(display, config, EGL_RENDERABLE_TYPE, &renderable);
			eglGetConfigAttrib(display, config, EGL_RED_SIZE, &red);
			eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &green);
			eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &blue);
			eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &depth);
			eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
			// Requirements, not preferences: the window's visual, window surfaces, desktop OpenGL
			// and 8 bits for each colour. A config that misses one is never chosen.
			if (VisualID(id) != visual || !(surfaceType & EGL_WINDOW_BIT) || !(renderable & EGL_OPENGL_BIT) || red != 8 || green != 8 || blue != 8)
				continue;
			// The copy to the screen needs no depth buffer and, where the visual
			// shows none, no alpha: prefer the smallest of each (alpha first), so
			// that frames reach the window by a plain copy.
			if (!chosen || alpha < chosenAlpha || (alpha == chosenAlpha && depth < chosenDepth))
			{
				// With candidates of (alpha, depth) (8, 0), (0, 24) and (0, 0) in that order, each
				// replaces the one before: less alpha wins despite the deeper depth buffer, then
				// equal alpha lets the smaller depth win.
				chosen = config;
				chosenDepth = depth;
				chosenAlpha = alpha;
			}
		}
		if (!chosen)
		{
			GLFW_WINDOW_LOG("Error: EGL offers no configuration for the window's visual 0x%lx.", static_cast<unsigned long>(visual));
			return;
		}
		eglBindAPI(EGL_OPENGL_API);
		// The context joins the share group in its turn with the group's commands.
		ZelGlContext_takeTurn([&] {
			// EGL's X11 platform takes a pointer to the Window id here, not the id itself. The
			// lambda holds this function's locals by reference, so it has to run before
			// makeSurface returns.
			EGLSurface surface = eglCreatePlatformWindowSurface(display, chosen, &xWindow, nullptr);
			if (surface == EGL_NO_SURFACE)
			{
				GLFW_WINDOW_LOG("Error: Couldn't make the window's surface (0x%x).", eglGetError());
				return;
			}
			const EGLint contextAttributes[] = {
				EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
				EGL_NONE};
			EGLContext context = eglCreateContext(display, chosen, shared, contextAttributes);
			if (context == EGL_NO_CONTEXT)
			{
				GLFW_WINDOW_LOG("Error: Couldn't make the window's OpenGL context (0x%x).", eglGetError());
				// Undoes the first half, so that the window never holds a surface without a
				// context.
				eglDestroySurface(display, surface);
				return;
			}
			window->display = display;
			window->surface = surface;
			window->context = context;
		});
	}

	// Asks GLFW for the current values and replaces the snapshot in one store, so other threads
	// don't see a new frame with an old size. Main thread only, because of the GLFW calls.
	void refreshState(GlfwWindow *window)
	{
		GLFWwindow *glfw = window->glfw;
		ZelPlatformWindowState state = window->snapshot();
		int x, y, w, h;
		glfwGetWindowPos(glfw, &x, &y);
		glfwGetWindowSize(glfw, &w, &h);
		glfwGetFramebufferSize(glfw, &state.framebufferWidth, &state.framebufferHeight);
		// Fetched before screenMutex is taken below: primary() locks the same non-recursive mutex,
		// and calling it later would deadlock.
		ZelPlatformRect primaryX11 = primary();
		state.frame = ZelWindowPlatform_screenRectFromX11(ZelPlatformRect{double(x), double(y), double(w), double(h)}, primaryX11);
		state.fullScreen = glfwGetWindowMonitor(glfw) != nullptr;
		state.focused = glfwGetWindowAttrib(glfw, GLFW_FOCUSED);
		// An iconified window counts as not visible.
		state.visible = glfwGetWindowAttrib(glfw, GLFW_VISIBLE) && !glfwGetWindowAttrib(glfw, GLFW_ICONIFIED);
		state.resizable = glfwGetWindowAttrib(glfw, GLFW_RESIZABLE);
		state.backingScaleFactor = 1;
		double cx = x + w / 2.0, cy = y + h / 2.0;
		std::lock_guard<std::mutex> lock(screenMutex);
		// Starts from the primary screen, which stays the answer when the window's centre lies
		// outside all screens. With no screens at all, the screen frame is empty and the refresh
		// rate 0.
		const Screen *screen = screens.empty() ? nullptr : &screens[0];
		for (const Screen &s : screens)
			if (cx >= s.x11.x && cx < s.x11.x + s.x11.width && cy >= s.x11.y && cy < s.x11.y + s.x11.height)
			{
				screen = &s;
				break;
			}
		// Converted about the primary screen, not the screen itself. A 1280x1024 screen at X11
		// (1920, 0) beside a 1920x1080 primary gets y = 1080 - 1024 = 56, so its frame is (1920,
		// 56, 1280, 1024).
		state.screenFrame = screen ? ZelWindowPlatform_screenRectFromX11(screen->x11, primaryX11) : ZelPlatformRect{};
		state.refreshRate = screen ? screen->refreshRate : 0;
		window->store(state);
	}

	/// After a change we asked for: the server applies it without a window manager; take the new state and tell the owner.
	void settle(ZelPlatformWindow w)
	{
		GlfwWindow *window = static_cast<GlfwWindow *>(w);
		// Waits until the server has processed the requests, so that refreshState doesn't read the
		// geometry from before them.
		XSync(glfwGetX11Display(), False);
		ZelPlatformWindowState before = window->snapshot();
		refreshState(window);
		ZelPlatformWindowState after = window->snapshot();
		// The frame includes the origin, so a mere move through setFrame also calls resized, and
		// not moved. No handler runs when nothing changed.
		if (!(before.frame == after.frame) || before.framebufferWidth != after.framebufferWidth || before.framebufferHeight != after.framebufferHeight || before.fullScreen != after.fullScreen)
			if (window->handlers.resized)
				window->handlers.resized();
	}

	// ------------------------------------------------------------ callbacks

	void installCallbacks(GLFWwindow *glfw)
	{
		// Serves both the window size and the framebuffer size callback, so one resize can call
		// the handler twice; it must tolerate a call with nothing new.
		auto resized = [](GLFWwindow *g, int, int) {
			if (GlfwWindow *window = windowOf(g))
			{
				instance->refreshState(window);
				if (window->handlers.resized)
					window->handlers.resized();
			}
		};
		glfwSetWindowSizeCallback(glfw, resized);
		glfwSetFramebufferSizeCallback(glfw, resized);
		glfwSetWindowPosCallback(glfw, [](GLFWwindow *g, int, int) {
			if (GlfwWindow *window = windowOf(g))
			{
				instance->refreshState(window);
				if (window->handlers.moved)
					window->handlers.moved();
			}
		});
		glfwSetWindowIconifyCallback(glfw, [](GLFWwindow *g, int) {
			if (GlfwWindow *window = windowOf(g))
				instance->refreshState(window);
		});
		glfwSetWindowFocusCallback(glfw, [](GLFWwindow *g, int focused) {
			if (GlfwWindow *window = windowOf(g))
			{
				instance->refreshState(window);
				if (window->handlers.focusChanged)
					window->handlers.focusChanged(focused);
			}
		});
		glfwSetWindowCloseCallback(glfw, [](GLFWwindow *g) {
			// GLFW has already raised its close flag when this runs; lowering it leaves the
			// decision to the closeRequested handler.
			glfwSetWindowShouldClose(g, GLFW_FALSE);
			if (GlfwWindow *window = windowOf(g); window && window->handlers.closeRequested)
				window->handlers.closeRequested();
		});
		glfwSetWindowRefreshCallback(glfw, [](GLFWwindow *g) {
			if (GlfwWindow *window = windowOf(g); window && window->handlers.exposed)
				window->handlers.exposed();
		});
		// Sources that ignore our drop proxy reach GLFW, which reports their drop
		// alone, at the pointer's last position (GLFW moves the pointer with the drag).
		glfwSetDropCallback(glfw, [](GLFWwindow *g, int count, const char **paths) {
			GlfwWindow *window = windowOf(g);
			if (!window)
				return;
			ZelPlatformDrag drag;
			drag.phase = ZelPlatformDrag_Dropped;
			drag.locationX = window->cursorX;
			drag.locationY = window->snapshot().frame.height - window->cursorY;
			for (int i = 0; i < count; ++i)
				drag.paths.emplace_back(paths[i] ? paths[i] : "");
			// The answer is not used: by now GLFW has completed the drop with its source.
			ZelWindowPlatform_dispatchDrag(window, drag);
		});
		glfwSetKeyCallback(glfw, [](GLFWwindow *g, int key, int, int action, int mods) {
			if (GlfwWindow *window = windowOf(g))
				instance->onKey(window, key, action, mods);
		});
		// The variant with modifiers also reports characters typed while Ctrl, Alt or Super is
		// held, which the plain character callback leaves out; a key waiting in pending may need
		// them.
		glfwSetCharModsCallback(glfw, [](GLFWwindow *g, unsigned int codePoint, int) {
			if (GlfwWindow *window = windowOf(g))
				instance->onCharacter(window, codePoint);
		});
		glfwSetMouseButtonCallback(glfw, [](GLFWwindow *g, int button, int action, int mods) {
			if (GlfwWindow *window = windowOf(g))
				instance->onButton(window, button, action, mods);
		});
		glfwSetCursorPosCallback(glfw, [](GLFWwindow *g, double x, double y) {
			if (GlfwWindow *window = windowOf(g))
				instance->onCursor(window, x, y);
		});
		glfwSetScrollCallback(glfw, [](GLFWwindow *g, double dx, double dy) {
			if (GlfwWindow *window = windowOf(g))
				instance->onScroll(window, dx, dy);
		});
	}

	// The common part of an input event. The position comes from the last cursor callback, so
	// onCursor must store the new one before calling this.
	ZelPlatformEvent eventIn(GlfwWindow *window, ZelPlatformEventType type, uint64_t flags)
	{
		ZelPlatformEvent event;
		event.type = type;
		event.window = window;
		event.modifierFlags = flags;
		event.timestamp = ZelLogGetElapsedTime();
		// The snapshot's height: no round trip to the server per event.
		event.locationX = window->cursorX;
		// Turns GLFW's y, measured down from the top, into y up: in a window 480 high, a cursor at
		// 100 from the top is at 380.
		event.locationY = window->snapshot().frame.height - window->cursorY;
		return event;
	}

	void flushPendingKey(void)
	{
		if (!pending)
			return;
		ZelPlatformEvent event = std::move(*pending);
		// Emptied before the dispatch, so that a monitor which causes another flush can't send the
		// same key twice.
		pending.reset();
		ZelWindowPlatform_dispatchEvent(std::move(event));
	}

	// Sends modifier changes, releases and keys with a known character at once. Other key downs go
	// to pending, which onCharacter completes; the next input callback or the end of waitForEvents
	// sends them without text.
	void onKey(GlfwWindow *window, int key, int action, int mods)
	{
		// An earlier key still waiting goes out first, which keeps events in the order they
		// happened. The mouse and scroll handlers start the same way.
		flushPendingKey();
		uint64_t flags = modifierFlags(mods);
		uint16_t code = lookUp(keyTable, std::size(keyTable), key);
		if (uint64_t bit = modifierBit(key))
		{
			// The flags after the change (X reports them as they were before it).
			if (bit != ZelPlatformModifier_CapsLock)
				flags = action == GLFW_RELEASE ? flags & ~bit : flags | bit;
			// Holding a modifier changes no flags, so its repeats are not reported.
			if (action == GLFW_REPEAT)
				return;
			ZelPlatformEvent event = eventIn(window, ZelPlatformEvent_FlagsChanged, flags);
			event.keyCode = code;
			ZelWindowPlatform_dispatchEvent(std::move(event));
			return;
		}
		ZelPlatformEvent event = eventIn(window, action == GLFW_RELEASE ? ZelPlatformEvent_KeyUp : ZelPlatformEvent_KeyDown, flags);
		event.keyCode = code;
		event.isARepeat = action == GLFW_REPEAT;
		if (action == GLFW_RELEASE)
		{
			ZelWindowPlatform_dispatchEvent(std::move(event));
			return;
		}
		// Looked up before the modifiers are considered, so Enter gives 13 with or without Ctrl.
		uint16_t control = lookUp(controlCharacters, std::size(controlCharacters), key);
		const char *name = glfwGetKeyName(key, 0);
		// Key names follow the keyboard layout and are UTF-8. Only a name of one byte counts as a
		// letter here; a key named with an accented letter takes two bytes and gets its text from
		// the character callback instead.
		char letter = name && name[0] && !name[1] ? name[0] : 0;
		// In order: keys with a fixed character, Command (Ctrl) with a letter, Control (Super)
		// with a letter. Ctrl with c gives 0x63 & 0x1F = 3, and Super with c gives 'C'; a digit
		// such as 1 stays '1' in both cases.
		if (control != 0xFFFF)
			event.characters = std::u32string(1, control);
		else if (letter && (flags & ZelPlatformModifier_Command))
			// Command with a letter types its control character.
			event.characters = std::u32string(1, (letter >= 'a' && letter <= 'z') ? char32_t(letter & 0x1F) : char32_t(letter));
		else if (letter && (flags & ZelPlatformModifier_Control))
			event.characters = std::u32string(1, (letter >= 'a' && letter <= 'z') ? char32_t(letter - 'a' + 'A') : char32_t(letter));
		else
		{
			// The text comes with the character callback that follows.
			pending = std::move(event);
			// Not dispatched yet, so monitors see this key down only when its text has come or a
			// flush sends it.
			return;
		}
		ZelWindowPlatform_dispatchEvent(std::move(event));
	}

	void onCharacter(GlfwWindow *window, unsigned int codePoint)
	{
		// Characters with no waiting key are dropped. This is what keeps Ctrl with c, already sent
		// with its control character, from being reported again.
		if (!pending || pending->window != window)
			return;
		pending->characters.push_back(char32_t(codePoint));
		flushPendingKey();
	}

	void onButton(GlfwWindow *window, int button, int action, int mods)
	{
		// The position is the one the cursor events reported (GLFW reports one on
		// entering too): asking the server would give where the pointer is now,
		// ahead of the events still queued.
		flushPendingKey();
		bool down = action == GLFW_PRESS;
		ZelPlatformEventType type;
		if (button == GLFW_MOUSE_BUTTON_LEFT)
			type = down ? ZelPlatformEvent_LeftMouseDown : ZelPlatformEvent_LeftMouseUp;
		else if (button == GLFW_MOUSE_BUTTON_RIGHT)
			type = down ? ZelPlatformEvent_RightMouseDown : ZelPlatformEvent_RightMouseUp;
		else
			type = down ? ZelPlatformEvent_OtherMouseDown : ZelPlatformEvent_OtherMouseUp;
		if (down)
			window->buttonsHeld |= 1 << button;
		else
			window->buttonsHeld &= ~(1 << button);
		ZelPlatformEvent event = eventIn(window, type, modifierFlags(mods));
		event.buttonNumber = button;
		// A release repeats the count of its press: two quick presses in one place give 1, 1, 2, 2
		// over down, up, down, up.
		event.clickCount = down ? window->clicks.press(button, event.timestamp, event.locationX, event.locationY) : window->clicks.current();
		ZelWindowPlatform_dispatchEvent(std::move(event));
	}

	void onCursor(GlfwWindow *window, double x, double y)
	{
		flushPendingKey();
		// Must come before the stored position is overwritten. The differences keep GLFW's
		// direction, so moving down gives a positive deltaY while locationY shrinks.
		double dx = x - window->cursorX, dy = y - window->cursorY;
		window->cursorX = x;
		window->cursorY = y;
		ZelPlatformEventType type = ZelPlatformEvent_MouseMoved;
		// One drag type is reported however many buttons are held: left wins over right, and right
		// over the others. With left and middle held, the event is LeftMouseDragged.
		if (window->buttonsHeld & (1 << GLFW_MOUSE_BUTTON_LEFT))
			type = ZelPlatformEvent_LeftMouseDragged;
		else if (window->buttonsHeld & (1 << GLFW_MOUSE_BUTTON_RIGHT))
			type = ZelPlatformEvent_RightMouseDragged;
		else if (window->buttonsHeld)
			type = ZelPlatformEvent_OtherMouseDragged;
		// GLFW passes no modifiers with cursor moves, so the flags last reported by an event are
		// used; onScroll does the same.
		ZelPlatformEvent event = eventIn(window, type, ZelWindowPlatform_getModifierFlags());
		event.deltaX = dx;
		event.deltaY = dy;
		ZelWindowPlatform_dispatchEvent(std::move(event));
	}

	void onScroll(GlfwWindow *window, double dx, double dy)
	{
		flushPendingKey();
		ZelPlatformEvent event = eventIn(window, ZelPlatformEvent_ScrollWheel, ZelWindowPlatform_getModifierFlags());
		// GLFW's scroll offsets go through unscaled and with their signs unchanged.
		event.deltaX = dx;
		event.deltaY = dy;
		ZelWindowPlatform_dispatchEvent(std::move(event));
	}
};
}

uint16_t ZelWindowPlatform_virtualKeyCodeForGlfwKey(int glfwKey)
{
	// Reads only a constant table, so it needs neither a started window system nor a particular
	// thread.
	return lookUp(keyTable, std::size(keyTable), glfwKey);
}

zel::window::Backend *zel::window::makeGlfwBackend(void)
{
	// Construction touches neither GLFW nor the display; that begins with start(), which may fail.
	return new GlfwBackend;
}
