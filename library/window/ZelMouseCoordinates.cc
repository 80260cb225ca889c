#include "ZelMouseCoordinates.h"

#include "ZelApp.h"
#include "ZelGraphicsView.h"
#include "ZelReal.h"

#include <cmath>
#include <mutex>

namespace
{
/// Whether (x, y) lies in `r`: left and bottom edges in, right and top edges out.
bool pointInRect(double x, double y, ZelPlatformRect r)
{
	return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

/// The shared status, copied whole under the status lock.
struct MouseStatus
{
	double x = 0;
	double y = 0;
	bool left = false;
	bool right = false;
	bool middle = false;
};

// The shared status monitor's state. The position and the three buttons are
// written on the main thread and read on any thread under the status lock;
// the use count and the monitor's token change under the use lock, which
// serialises use and disuse.
std::mutex statusMutex;
double ZelMouseStatus_position[2] = {0, 0};  ///< screen space (bottom left, y up)
bool ZelMouseStatus_leftButton = false;
bool ZelMouseStatus_rightButton = false;
bool ZelMouseStatus_middleButton = false;

std::mutex useMutex;
int32_t ZelMouseStatus_useCount = 0;
uint64_t ZelMouseStatus_monitor = 0;  ///< the local monitor's token; 0 while none is installed

MouseStatus readStatus(void)
{
	std::lock_guard<std::mutex> lock(statusMutex);
	return MouseStatus{ZelMouseStatus_position[0], ZelMouseStatus_position[1], ZelMouseStatus_leftButton,
		ZelMouseStatus_rightButton, ZelMouseStatus_middleButton};
}

void noteMouseEvent(const ZelPlatformEvent &event)
{
	double x, y;
	zel::window::eventScreenLocation(event, &x, &y);
	bool resizing = ZelMouse_isResizing();
	std::lock_guard<std::mutex> lock(statusMutex);
	ZelMouseStatus_position[0] = x;
	ZelMouseStatus_position[1] = y;
	switch (event.type)
	{
	case ZelPlatformEvent_LeftMouseDown: ZelMouseStatus_leftButton = ZelMouseStatus_leftButton || !resizing; break;
	case ZelPlatformEvent_RightMouseDown: ZelMouseStatus_rightButton = ZelMouseStatus_rightButton || !resizing; break;
	case ZelPlatformEvent_OtherMouseDown: ZelMouseStatus_middleButton = ZelMouseStatus_middleButton || !resizing; break;
	case ZelPlatformEvent_LeftMouseUp: ZelMouseStatus_leftButton = false; break;
	case ZelPlatformEvent_RightMouseUp: ZelMouseStatus_rightButton = false; break;
	case ZelPlatformEvent_OtherMouseUp: ZelMouseStatus_middleButton = false; break;
	default: break;
	}
}

constexpr uint64_t statusEvents = ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDown) | ZelPlatformEventMask(ZelPlatformEvent_LeftMouseUp)
	| ZelPlatformEventMask(ZelPlatformEvent_RightMouseDown) | ZelPlatformEventMask(ZelPlatformEvent_RightMouseUp)
	| ZelPlatformEventMask(ZelPlatformEvent_MouseMoved) | ZelPlatformEventMask(ZelPlatformEvent_LeftMouseDragged)
	| ZelPlatformEventMask(ZelPlatformEvent_RightMouseDragged) | ZelPlatformEventMask(ZelPlatformEvent_OtherMouseDown)
	| ZelPlatformEventMask(ZelPlatformEvent_OtherMouseUp) | ZelPlatformEventMask(ZelPlatformEvent_OtherMouseDragged);
}

namespace zel::window
{
void eventScreenLocation(const ZelPlatformEvent &event, double *x, double *y)
{
	*x = event.locationX;
	*y = event.locationY;
	if (event.window)
	{
		ZelPlatformRect frame = ZelWindowPlatform_getState(event.window).frame;
		*x += frame.x;
		*y += frame.y;
	}
}

bool isMouseStatusMonitorInstalled(void)
{
	std::lock_guard<std::mutex> lock(useMutex);
	return ZelMouseStatus_monitor != 0;
}
}

extern "C" ZelPoint2d ZelMouse_convertViewToZelCoordinates(ZelGraphicsView *view, double x, double y)
{
	if (!view)
		return ZelPoint2d{0, 0};
	ZelPlatformWindowState state = ZelWindowPlatform_getState(view->getWindow());
	// The viewport is in pixels; positions are in points.
	ZelPlatformRect viewport = view->getViewport();
	double scale = state.backingScaleFactor > 0 ? state.backingScaleFactor : 1;
	double vx = viewport.x / scale, vy = viewport.y / scale, w = viewport.width / scale, h = viewport.height / scale;
	if (state.fullScreen)
	{
		// The content fills the screen: the viewport moves with the window's place on it.
		vx += state.frame.x - state.screenFrame.x;
		vy += state.frame.y - state.screenFrame.y;
	}
	if (!(w >= 2) || !(h >= 2))
		return ZelPoint2d{0, 0};
	double xOut = 2 * ((x - vx) - (w - 1) / 2) / (w - 1);
	float y1 = float(2 * ((y - vy) - (h - 1) / 2) / (w - 1));
	double yOut = y1 / ((w / (w - 1)) * ((h - 1) / h));
	return ZelPoint2d{float(xOut), float(yOut)};
}

extern "C" ZelPoint2d ZelMouse_convertWindowToZelCoordinates(ZelGraphicsView *window, bool *inside, double x, double y)
{
	if (inside)
		*inside = false;
	if (!window)
		return ZelPoint2d{0, 0};
	y -= 1;
	// The core snap keeps its step count in range, so far-off points stay finite.
	x = ZelReal_snap(x, 0, 1);
	y = ZelReal_snap(y, 0, 1);
	// The content view fills the content area: window base and view coordinates coincide.
	if (inside)
		*inside = pointInRect(x, y, window->getFrame());
	return ZelMouse_convertViewToZelCoordinates(window, x, y);
}

extern "C" ZelPoint2d ZelMouse_convertFullScreenToZelCoordinates(ZelGraphicsView *window, bool *inside, double x, double y)
{
	if (inside)
		*inside = false;
	if (!window)
		return ZelPoint2d{0, 0};
	ZelPlatformRect screen = ZelWindowPlatform_getState(window->getWindow()).screenFrame;
	x = ZelReal_snap(x * screen.width / (screen.width + 1), 0, 1);
	y = ZelReal_snap(y * screen.height / (screen.height + 1), 0, 1);
	if (inside)
		*inside = pointInRect(x, y, screen);
	return ZelMouse_convertViewToZelCoordinates(window, x - screen.x, y - screen.y);
}

extern "C" ZelPoint2d ZelMouse_convertWindowToScreenCoordinates(ZelPlatformWindow eventWindow, bool *inside, double x, double y)
{
	double qx = x, qy = y;
	bool over = false;
	if (eventWindow)
	{
		// The window system tells which window an event happened in; the point is
		// over that window's content area when it lies within it.
		ZelPlatformRect frame = ZelWindowPlatform_getState(eventWindow).frame;
		qx += frame.x;
		qy += frame.y;
		over = qx >= frame.x && qy >= frame.y && qx <= frame.x + frame.width && qy <= frame.y + frame.height;
	}
	if (inside)
		*inside = over;
	double height = ZelWindowPlatform_getPrimaryScreenFrame().height;
	return ZelPoint2d{float(qx), float(height - qy)};
}

extern "C" ZelPoint2d ZelMouse_convertDeltaToZelCoordinates(ZelGraphicsView *window, double dx, double dy)
{
	double width = window ? window->getFrame().width : 0;
	if (!(width >= 2))
		return ZelPoint2d{0, 0};
	return ZelPoint2d{float(2 * dx / width), float(-2 * dy / width)};
}

extern "C" bool ZelMouse_isResizing(void)
{
	return false;
}

extern "C" void ZelMouse_GetScreenDimensions(ZelInteger *width, ZelInteger *height)
{
	ZelPlatformRect screen = ZelWindowPlatform_getPrimaryScreenFrame();
	if (width)
		*width = int32_t(screen.width);
	if (height)
		*height = int32_t(screen.height);
}

extern "C" void ZelMouseStatus_use(void)
{
	// Before taking the lock: the shell's set-up may wait for the main thread.
	ZelApp_init(true);
	std::lock_guard<std::mutex> lock(useMutex);
	if (++ZelMouseStatus_useCount != 1)
		return;
	{
		std::lock_guard<std::mutex> statusLock(statusMutex);
		ZelWindowPlatform_getMouseLocation(&ZelMouseStatus_position[0], &ZelMouseStatus_position[1]);
		ZelMouseStatus_leftButton = ZelMouseStatus_rightButton = ZelMouseStatus_middleButton = false;
	}
	ZelMouseStatus_monitor = ZelWindowPlatform_addLocalMonitor(statusEvents, [](ZelPlatformEvent *event) {
		noteMouseEvent(*event);
		return event;
	});
}

extern "C" void ZelMouseStatus_disuse(void)
{
	std::lock_guard<std::mutex> lock(useMutex);
	if (ZelMouseStatus_useCount <= 0)
		return;
	if (--ZelMouseStatus_useCount != 0)
		return;
	ZelWindowPlatform_removeMonitor(ZelMouseStatus_monitor);
	ZelMouseStatus_monitor = 0;
}

/*
 * The status query:
 * 1. Only when active: the window must be focused (without a window the
 *    application counts as active); otherwise false, outputs untouched.
 * 2. With a window: in full screen, the full-screen conversion of the status
 *    position; otherwise the window conversion of that position relative to the
 *    window's content origin, inside only while the window is focused. Without
 *    a window: top-left screen coordinates, always inside.
 * 3. Outside and not pressed before: pressed stays false.
 * 4. By button: left, middle, right, or any of them. Right is also pressed
 *    while the left button is held with Control (returned at once).
 * 5. A press counts only while the modifier flags match `modifierKey`.
 */
extern "C" bool ZelMouse_getStatus(ZelPoint2d *position, ZelBoolean *pressed, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool onlyWhenActive)
{
	ZelPlatformWindowState state;
	if (window)
		state = ZelWindowPlatform_getState(window->getWindow());
	if (onlyWhenActive && window && !state.focused)
		return false;
	MouseStatus s = readStatus();
	ZelPoint2d where;
	bool inside;
	if (window)
	{
		if (state.fullScreen)
			where = ZelMouse_convertFullScreenToZelCoordinates(window, &inside, s.x, s.y);
		else
		{
			where = ZelMouse_convertWindowToZelCoordinates(window, &inside, s.x - state.frame.x, s.y - state.frame.y);
			inside = inside && state.focused;
		}
	}
	else
	{
		where = ZelPoint2d{float(s.x), float(ZelWindowPlatform_getPrimaryScreenFrame().height - s.y)};
		inside = true;
	}
	if (position)
		*position = where;
	ZelBoolean wasPressed = pressed ? *pressed : 0;
	bool down;
	if (!inside && !wasPressed)
		down = false;
	else
	{
		uint64_t flags = ZelWindowPlatform_getModifierFlags();
		switch (button)
		{
		case ZelMouseButton_Left: down = s.left; break;
		case ZelMouseButton_Middle: down = s.middle; break;
		case ZelMouseButton_Right:
			if (s.left && ZelModifierKey_doMacEventFlagsMatch(flags, ZelModifierKey_Control))
			{
				if (pressed)
					*pressed = 1;
				return true;
			}
			down = s.right;
			break;
		case ZelMouseButton_Any: down = s.left || s.middle || s.right; break;
		default: down = false; break;
		}
		if (down)
			down = ZelModifierKey_doMacEventFlagsMatch(flags, modifierKey);
	}
	if (pressed)
		*pressed = down ? 1 : 0;
	return true;
}
