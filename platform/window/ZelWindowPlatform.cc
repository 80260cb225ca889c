/*
 * Routes the window facility's calls to one Backend, chosen once by ZelWindowPlatform_install and
 * started later by the shell initialiser. Until that start, window and clipboard calls that go
 * through ready are refused with a log line, while context, buffer and pixel frame calls fail
 * silently. Input flows the other way: ZelWindowPlatform_dispatchEvent records an event's
 * modifiers and mouse location, then passes it through the monitors in order of installation. The
 * monitors and the mouse location have a mutex each; the backend pointer, the started flag and the
 * modifier flags are atomics.
 */
#include "ZelWindowBackend.h"

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelLog.h"
#include "ZelRuntimeEventLoop.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#define WINDOW_LOG(...) ZelLog(ZelLog_moduleName(), "ZelWindowPlatform", __LINE__, __func__, __VA_ARGS__)

namespace
{
std::once_flag installOnce;
std::atomic<zel::window::Backend *> backend{nullptr};
// Set last in the shell initialiser, after any replacement of `backend`, so whoever reads true
// also finds the backend that really started.
std::atomic<bool> started{false};

// The callable is shared so that a dispatch can go on running it after its entry has been erased.
struct MonitorEntry
{
	uint64_t mask;
	std::shared_ptr<ZelPlatformEventMonitor> monitor;
};
std::mutex monitorMutex;
std::map<uint64_t, MonitorEntry> monitors;  // by token: installation order
// Incremented before use, so tokens begin at 1 and a dispatch can start its walk after 0.
uint64_t lastToken = 0;

std::atomic<uint64_t> modifierFlags{0};
std::mutex mouseMutex;
double mouseX = 0, mouseY = 0;

zel::window::Backend *current(void)
{
	zel::window::Backend *b = backend.load();
	if (b)
		return b;
	// Before install: answer as a window system without a display, and leave the choice to install.
	static zel::window::Backend *fallback = zel::window::makeNullBackend();
	return fallback;
}

/// Main-thread calls before the window system has started are refused.
bool ready(const char *function)
{
	if (started.load())
		return true;
	WINDOW_LOG("Error: %s: the window system hasn't started (ZelApp_init(true) starts it).", function);
	return false;
}
}

namespace zel::window
{
void noteEventState(const ZelPlatformEvent &event)
{
	modifierFlags.store(event.modifierFlags);
	// Key events and events without a window update the modifiers but leave the mouse location
	// alone.
	if (event.type == ZelPlatformEvent_KeyDown || event.type == ZelPlatformEvent_KeyUp || event.type == ZelPlatformEvent_FlagsChanged || !event.window)
		return;
	// Event locations are relative to the window's frame: a frame at (100, 200) and a location of
	// (15, 30) give (115, 230). The state is fetched before the lock is taken, so mouseMutex isn't
	// held during the snapshot.
	ZelPlatformRect frame = ZelWindowPlatform_getState(event.window).frame;
	std::lock_guard<std::mutex> lock(mouseMutex);
	mouseX = frame.x + event.locationX;
	mouseY = frame.y + event.locationY;
}

// Decodes each sequence and checks its value as well as its bit pattern. Empty text is valid, and
// so is a NUL byte.
bool isValidUtf8(const std::string &text)
{
	const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
	const unsigned char *end = p + text.size();
	while (p < end)
	{
		unsigned char c = *p;
		// The lead byte's high bits give the length; a stray continuation byte such as 0x80
		// matches no pattern and gives 0. The remaining size is checked next, before any further
		// byte is read.
		int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
		if (!length || end - p < length)
			return false;
		// The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
		// AC starts as 2, becomes 0x82, then 0x20AC.
		uint32_t codePoint = length == 1 ? c : c & (0x7F >> length);
		for (int i = 1; i < length; ++i)
		{
			if ((p[i] & 0xC0) != 0x80)
				return false;
			codePoint = (codePoint << 6) | (p[i] & 0x3F);
		}
		// The least code point that needs each length, which refuses overlong forms: C0 80 decodes
		// to 0, below 0x80. Surrogates and values above 0x10FFFF are refused too.
		static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
		if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
			return false;
		p += length;
	}
	return true;
}
}

// Only the first call counts; later ones do nothing, even with another `allowDisplay`. The backend
// is made here but not started.
void ZelWindowPlatform_install(bool allowDisplay)
{
	std::call_once(installOnce, [allowDisplay] {
		const char *display = getenv("DISPLAY");
		bool useDisplay = allowDisplay && display && *display;
		if (allowDisplay && !useDisplay)
			WINDOW_LOG("Warning: There is no display (DISPLAY is not set); windows won't be shown.");
		backend.store(useDisplay ? zel::window::makeGlfwBackend() : zel::window::makeNullBackend());
		ZelApp_setShellInitialiser([] {
			zel::window::Backend *b = backend.load();
			if (!b->start())
			{
				WINDOW_LOG("Warning: The window system didn't start; windows won't be shown.");
				zel::window::Backend *null = zel::window::makeNullBackend();
				null->start();
				backend.store(null);  // the failed one is kept: its handles may still be referred to
			}
			started.store(true);
		});
		// Before the start there is no backend to wait in, so the wait is on the main queue, and a
		// timeout of zero or less returns at once.
		ZelEventLoop_setWindowSystemHook([](double timeoutSeconds) {
			if (started.load())
			{
				backend.load()->waitForEvents(timeoutSeconds);
				return;
			}
			if (timeoutSeconds > 0)
				ZelDispatch_waitForMainQueue(ZelDispatch_timeAfterSeconds(timeoutSeconds));
		});
		ZelDispatch_setMainQueueWakeHandler([] {
			if (started.load())
				backend.load()->wake();
		});
	});
}

bool ZelWindowPlatform_isStarted(void)
{
	return started.load();
}

bool ZelWindowPlatform_hasDisplay(void)
{
	return started.load() && backend.load()->hasDisplay();
}

// ---------------------------------------------------------------- windows

ZelPlatformWindow ZelWindowPlatform_createWindow(const ZelPlatformWindowOptions &options)
{
	if (!ready(__func__))
		return nullptr;
	return current()->createWindow(options);
}

void ZelWindowPlatform_destroyWindow(ZelPlatformWindow window)
{
	if (window && ready(__func__))
		current()->destroyWindow(window);
}

// Writes straight to the window object without the backend, so it works before the start. Neither
// this nor ZelWindowPlatform_dispatchDrag takes a lock, so both belong on the same thread.
void ZelWindowPlatform_setHandlers(ZelPlatformWindow window, ZelPlatformWindowHandlers handlers)
{
	if (window)
		window->handlers = std::move(handlers);
}

ZelPlatformWindowState ZelWindowPlatform_getState(ZelPlatformWindow window)
{
	return window ? window->snapshot() : ZelPlatformWindowState();
}

// `__func__` expands inside the calling function, so the log names the public call that was
// refused. A null window is ignored before ready is asked, hence without a log line.
#define FORWARD(call) \
	if (window && ready(__func__)) \
		current()->call;

void ZelWindowPlatform_setTitle(ZelPlatformWindow window, const char *title) { FORWARD(setTitle(window, title ? title : "")) }
void ZelWindowPlatform_setFrame(ZelPlatformWindow window, ZelPlatformRect frame) { FORWARD(setFrame(window, frame)) }
void ZelWindowPlatform_show(ZelPlatformWindow window) { FORWARD(show(window)) }
void ZelWindowPlatform_focus(ZelPlatformWindow window) { FORWARD(focus(window)) }
void ZelWindowPlatform_iconify(ZelPlatformWindow window) { FORWARD(iconify(window)) }
void ZelWindowPlatform_setFullScreen(ZelPlatformWindow window, bool fullScreen, ZelPlatformRect windowedFrame) { FORWARD(setFullScreen(window, fullScreen, windowedFrame)) }
void ZelWindowPlatform_setResizable(ZelPlatformWindow window, bool resizable) { FORWARD(setResizable(window, resizable)) }
void ZelWindowPlatform_setAspectRatio(ZelPlatformWindow window, int width, int height) { FORWARD(setAspectRatio(window, width, height)) }
void ZelWindowPlatform_setMinimumSize(ZelPlatformWindow window, int width, int height) { FORWARD(setMinimumSize(window, width, height)) }
// NaN needs its own case: fmax(0, NaN) is 0, which would make the window fully transparent instead
// of opaque. Otherwise -0.5 becomes 0 and 1.7 becomes 1.
void ZelWindowPlatform_setOpacity(ZelPlatformWindow window, float opacity) { FORWARD(setOpacity(window, std::isnan(opacity) ? 1.f : std::fmin(1.f, std::fmax(0.f, opacity)))) }
void ZelWindowPlatform_setLevel(ZelPlatformWindow window, int level) { FORWARD(setLevel(window, level)) }
#undef FORWARD

bool ZelWindowPlatform_setCursor(ZelPlatformWindow window, int cursor)
{
	if (!window || cursor < 0 || cursor > 6 || !ready(__func__))
		return false;
	// Kept on the window for ZelWindowPlatform_getCursor, which reads it without asking the
	// backend.
	window->cursor.store(cursor);
	current()->applyCursor(window, cursor);
	return true;
}

int ZelWindowPlatform_getCursor(ZelPlatformWindow window)
{
	return window ? window->cursor.load() : 1;
}

void ZelWindowPlatform_drawCircleCursor(uint8_t pixels[48 * 48 * 4])
{
	// The disc inscribed in the 48-pixel square inset by 1: centre 24, radius 23.
	// A one-pixel rim straddles the circle; coverage is estimated on a 4x4 grid per pixel.
	const double centre = 24, radius = 23, halfRim = 0.5;
	for (int y = 0; y < 48; ++y)
		for (int x = 0; x < 48; ++x)
		{
			int inside = 0, onRim = 0;
			for (int sy = 0; sy < 4; ++sy)
				for (int sx = 0; sx < 4; ++sx)
				{
					// Samples sit at the centres of the quarter-pixel cells: 0.125, 0.375, 0.625
					// and 0.875.
					double px = x + (sx + 0.5) / 4 - centre, py = y + (sy + 0.5) / 4 - centre;
					double d = std::sqrt(px * px + py * py);
					// Distances from 22.5 to 23.5 are rim, and such a sample isn't counted as fill
					// as well.
					if (std::fabs(d - radius) <= halfRim)
						++onRim;
					else if (d < radius)
						++inside;
				}
			// A pixel wholly inside gets fill 0.75 and is stored as white with alpha 191; one
			// wholly on the rim gets 0.15, black with alpha 38.
			double fill = 0.75 * inside / 16.0, rim = 0.15 * onRim / 16.0;
			// The rim (black) over the fill (white), source-over, not premultiplied.
			double alpha = rim + fill * (1 - rim);
			// Dividing by alpha undoes the premultiplication; pixels the disc doesn't touch have
			// alpha 0 and must skip the division.
			double white = alpha > 0 ? fill * (1 - rim) / alpha : 0;
			uint8_t *p = pixels + (y * 48 + x) * 4;
			p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(white * 255));
			p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
		}
}

bool ZelWindowPlatform_makeContextCurrent(ZelPlatformWindow window)
{
	// Tests `started` directly instead of calling ready, so a call made too early gives false
	// without logging.
	return window && started.load() && current()->makeContextCurrent(window);
}

void ZelWindowPlatform_swapBuffers(ZelPlatformWindow window)
{
	if (window && started.load())
		current()->swapBuffers(window);
}

void ZelWindowPlatform_releaseContext(ZelPlatformWindow window)
{
	if (started.load())
		current()->releaseContext(window);
}

bool ZelWindowPlatform_beginPixelFrame(ZelPlatformWindow window, uint32_t width, uint32_t height, ZelPlatformPixelFrame *frame)
{
	return window && frame && started.load() && current()->beginPixelFrame(window, width, height, frame);
}

void ZelWindowPlatform_presentPixelFrame(ZelPlatformWindow window, const ZelPlatformPixelFrame &frame)
{
	if (window && started.load())
		current()->presentPixelFrame(window, frame);
}

// ---------------------------------------------------------------- input

uint64_t ZelWindowPlatform_addLocalMonitor(uint64_t mask, ZelPlatformEventMonitor monitor)
{
	std::lock_guard<std::mutex> lock(monitorMutex);
	uint64_t token = ++lastToken;
	monitors[token] = MonitorEntry{mask, std::make_shared<ZelPlatformEventMonitor>(std::move(monitor))};
	return token;
}

void ZelWindowPlatform_removeMonitor(uint64_t token)
{
	// An unknown token is ignored. A monitor that is already running isn't waited for.
	std::lock_guard<std::mutex> lock(monitorMutex);
	monitors.erase(token);
}

void ZelWindowPlatform_dispatchEvent(ZelPlatformEvent event)
{
	zel::window::noteEventState(event);
	// Walk by token so that monitors may add and remove monitors meanwhile.
	uint64_t after = 0;
	// Each monitor gets the pointer the one before it returned, and null ends the walk. A returned
	// pointer must therefore stay valid until the later monitors have run.
	ZelPlatformEvent *passed = &event;
	while (passed)
	{
		std::shared_ptr<ZelPlatformEventMonitor> monitor;
		{
			std::lock_guard<std::mutex> lock(monitorMutex);
			// Searching by token needs no surviving iterator: if monitor 1 removes 2, the walk
			// goes on with 3. A monitor added meanwhile has a higher token, so it can still see
			// this event.
			auto it = monitors.upper_bound(after);
			while (it != monitors.end() && !(it->second.mask & ZelPlatformEventMask(event.type)))
				++it;
			if (it == monitors.end())
				return;
			after = it->first;
			// Holding a reference lets the lock go before the call; monitorMutex isn't recursive,
			// so a monitor that adds or removes monitors would otherwise deadlock.
			monitor = it->second.monitor;
		}
		if (*monitor)
			passed = (*monitor)(passed);
	}
}

bool ZelWindowPlatform_dispatchDrag(ZelPlatformWindow window, const ZelPlatformDrag &drag)
{
	if (!window)
		return false;
	// A copy: the handler may replace the window's handlers while it runs.
	std::function<bool(const ZelPlatformDrag &)> handler = window->handlers.dragged;
	return handler ? handler(drag) : false;
}

uint64_t ZelWindowPlatform_getModifierFlags(void)
{
	return modifierFlags.load();
}

void ZelWindowPlatform_getMouseLocation(double *x, double *y)
{
	// Both coordinates are read under one lock, so they belong to the same event. Either pointer
	// may be null.
	std::lock_guard<std::mutex> lock(mouseMutex);
	if (x)
		*x = mouseX;
	if (y)
		*y = mouseY;
}

// Compares with the previous press, not the first of the series: quick presses of one button at x
// 10, 13 and 16 count 1, 2, 3 although the ends are 6 apart. Another button, a longer pause or a
// move of more than 4 on either axis starts again at 1.
int64_t ZelPlatformClickCounter::press(int32_t button, double time, double x, double y)
{
	bool continues = count > 0 && button == lastButton && time - lastTime <= ZelPlatformDoubleClickInterval
		&& std::fabs(x - lastX) <= 4 && std::fabs(y - lastY) <= 4;
	count = continues ? count + 1 : 1;
	lastButton = button;
	lastTime = time;
	lastX = x;
	lastY = y;
	return count;
}

// ---------------------------------------------------------------- screens and geometry

ZelPlatformRect ZelWindowPlatform_getPrimaryScreenFrame(void)
{
	// Not gated by ready: before the start the chosen backend answers, and before install the
	// fallback does.
	return current()->primaryScreenFrame();
}

double ZelWindowPlatform_getMainDisplayRefreshRate(void)
{
	return current()->mainDisplayRefreshRate();
}

// Flips y about the primary screen and moves the rectangle's reference from its top edge to its
// bottom edge. With a 1920x1080 primary at (0, 0), an 800x600 rectangle at (100, 50) goes to y =
// 1080 - 650 = 430.
ZelPlatformRect ZelWindowPlatform_screenRectFromX11(ZelPlatformRect x11Rect, ZelPlatformRect primaryX11)
{
	// The primary screen's bottom-left corner is the origin; y grows upwards.
	return ZelPlatformRect{
		x11Rect.x - primaryX11.x,
		(primaryX11.y + primaryX11.height) - (x11Rect.y + x11Rect.height),
		x11Rect.width,
		x11Rect.height};
}

// The same flip undoes itself: y = 430 with height 600 gives 1080 - 1030 = 50 again. Only the x
// offset changes sign.
ZelPlatformRect ZelWindowPlatform_x11RectFromScreen(ZelPlatformRect screenRect, ZelPlatformRect primaryX11)
{
	return ZelPlatformRect{
		screenRect.x + primaryX11.x,
		(primaryX11.y + primaryX11.height) - (screenRect.y + screenRect.height),
		screenRect.width,
		screenRect.height};
}

// ---------------------------------------------------------------- clipboard

std::string ZelWindowPlatform_getClipboardText(void)
{
	if (!ready(__func__))
		return "";
	std::string text = current()->clipboardText();
	// Other programs can put any bytes on the clipboard; text that isn't valid UTF-8 reads as
	// empty.
	return zel::window::isValidUtf8(text) ? text : "";
}

void ZelWindowPlatform_setClipboardText(const std::string &text)
{
	// Checked before ready, so invalid text is reported as such even when the window system hasn't
	// started.
	if (!zel::window::isValidUtf8(text))
	{
		WINDOW_LOG("Error: The text for the clipboard isn't valid UTF-8; the clipboard is left as it was.");
		return;
	}
	if (ready(__func__))
		current()->setClipboardText(text);
}
