#pragma once
/**
 * The window system: windows, input events, cursors, the clipboard and the
 * main display's refresh rate.
 *
 *  [X] Windows on X11 through GLFW; each with its own GL context in the shared context's share group
 *  [X] A snapshot of each window's state that any thread may read
 *  [X] Input as one event record, seen by an ordered list of local monitors
 *  [X] Screen geometry: bottom-left, y-up screen space <-> X11's top-left space
 *  [X] Cursors (hand cursors are the platform's pointing hand), the clipboard (text)
 *  [X] File drags entering, moving over, leaving and dropped on a window (XDND, through a drop proxy)
 *  [ ] Pressure, touches, gestures, global monitors: no source on this platform
 *
 * Two implementations: GLFW on X11, and a null one (no display: windows are
 * records whose state changes at once, nothing is shown, no context). The
 * choice is made once, by ZelWindowPlatform_install (GLFW when DISPLAY is set
 * and the window system starts; null otherwise, or when asked for).
 *
 * Threads. The main loop owns the window system: ZelWindowPlatform_install
 * makes ZelApp_init(true) start it on the main thread, makes the loop wait in
 * it, and makes every main-queue post wake it. Functions marked "main thread"
 * must run there (reach it with ZelApp_executeOnMainThread or the main
 * queue); the others may be called from any thread. Handlers and monitors
 * run on the main thread.
 *
 * Geometry: points are X11 pixels (backing scale 1). Window frames in this
 * interface are content rectangles in screen space: origin at the bottom left
 * of the primary screen, y up.
 *
 * Ownership: a window made by ZelWindowPlatform_createWindow lives until
 * ZelWindowPlatform_destroyWindow (main thread), which gives back its
 * surface and context. Its handle must not be used after that.
 */

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct ZelPlatformWindowInternal *ZelPlatformWindow;

/// A rectangle: origin (x, y) and size.
struct ZelPlatformRect
{
	double x = 0;
	double y = 0;
	double width = 0;
	double height = 0;
	bool operator==(const ZelPlatformRect &other) const = default;
};

/// What other threads may know of a window: kept by the main thread, read whole.
struct ZelPlatformWindowState
{
	ZelPlatformRect frame;           ///< content rectangle, screen space (y up)
	int framebufferWidth = 0;        ///< drawable size in pixels
	int framebufferHeight = 0;
	float backingScaleFactor = 1;
	bool fullScreen = false;
	bool focused = false;
	bool visible = false;
	bool resizable = true;
	ZelPlatformRect screenFrame;     ///< the frame of the window's screen (screen space)
	double refreshRate = 0;          ///< of the window's screen, in hertz; 0 when unknown
};

/// How a new window starts.
struct ZelPlatformWindowOptions
{
	int width = 640;                 ///< content size in points
	int height = 480;
	std::string title;
	bool visible = true;
	bool resizable = true;
	bool decorated = true;
};

// ---------------------------------------------------------------- file drags

/// The phases of a file drag over a window, in the order they come: entered,
/// then moved as the pointer moves, then either exited (the pointer left or
/// the drag was cancelled) or dropped.
enum ZelPlatformDragPhase : uint32_t
{
	ZelPlatformDrag_Entered,
	ZelPlatformDrag_Moved,
	ZelPlatformDrag_Exited,
	ZelPlatformDrag_Dropped,
};

/// One phase of a file drag. On X11 a drag arrives through the drag-and-drop
/// protocol (XDND): each window names a window of the window system's own
/// connection as its drop proxy, which answers the drag source. Only drags
/// that offer a list of files (text/uri-list) reach the window; others are
/// refused without a word. Sources that ignore the proxy reach the window
/// itself, and report their drop alone (at the pointer's last position).
struct ZelPlatformDrag
{
	ZelPlatformDragPhase phase = ZelPlatformDrag_Entered;
	double locationX = 0;            ///< the pointer in the window's content area: origin bottom left, y up
	double locationY = 0;
	std::vector<std::string> paths;  ///< the dragged files as paths (other URIs as given), in the drag's order
};

/// Called on the main thread after a window system event changed the window.
struct ZelPlatformWindowHandlers
{
	std::function<void()> resized;          ///< content or drawable size changed
	std::function<void()> moved;
	std::function<void(bool focused)> focusChanged;
	std::function<void()> closeRequested;   ///< the close button; the window stays open
	std::function<void()> exposed;          ///< the window system asks for a redraw
	/// A file drag over the window (ZelPlatformDrag); answers whether the
	/// window takes it (the answer to an exit is not used).
	std::function<bool(const ZelPlatformDrag &drag)> dragged;
};

// ---------------------------------------------------------------- events

/// Event types, numbered as the documented event model numbers them.
enum ZelPlatformEventType : uint32_t
{
	ZelPlatformEvent_LeftMouseDown = 1,
	ZelPlatformEvent_LeftMouseUp = 2,
	ZelPlatformEvent_RightMouseDown = 3,
	ZelPlatformEvent_RightMouseUp = 4,
	ZelPlatformEvent_MouseMoved = 5,
	ZelPlatformEvent_LeftMouseDragged = 6,
	ZelPlatformEvent_RightMouseDragged = 7,
	ZelPlatformEvent_KeyDown = 10,
	ZelPlatformEvent_KeyUp = 11,
	ZelPlatformEvent_FlagsChanged = 12,
	ZelPlatformEvent_ScrollWheel = 22,
	ZelPlatformEvent_OtherMouseDown = 25,
	ZelPlatformEvent_OtherMouseUp = 26,
	ZelPlatformEvent_OtherMouseDragged = 27,
};

/// The monitor mask bit of an event type.
constexpr uint64_t ZelPlatformEventMask(ZelPlatformEventType type)
{
	return 1ULL << type;
}
constexpr uint64_t ZelPlatformEventMask_Any = ~0ULL;

/// Modifier bits of an event.
enum : uint64_t
{
	ZelPlatformModifier_CapsLock = 0x10000,
	ZelPlatformModifier_Shift = 0x20000,
	ZelPlatformModifier_Control = 0x40000,   ///< the Super key
	ZelPlatformModifier_Option = 0x80000,    ///< Alt
	ZelPlatformModifier_Command = 0x100000,  ///< Ctrl
	ZelPlatformModifier_Function = 0x800000,
};

/// One input event.
struct ZelPlatformEvent
{
	ZelPlatformEventType type = ZelPlatformEvent_MouseMoved;
	ZelPlatformWindow window = nullptr;  ///< the window it happened in, or NULL
	double locationX = 0;                ///< in the window's content area: origin bottom left, y up
	double locationY = 0;
	uint64_t modifierFlags = 0;
	uint16_t keyCode = 0;                ///< virtual key code (key events); 0xFFFF when the key has none
	bool isARepeat = false;
	int64_t clickCount = 0;              ///< mouse down and up: 1, 2, 3... for presses in quick succession
	int32_t buttonNumber = 0;            ///< 0 left, 1 right, 2 middle, 3... others
	double deltaX = 0;                   ///< scrolls and drags
	double deltaY = 0;
	std::u32string characters;           ///< key down: the text the key types, whole code points
	double timestamp = 0;                ///< seconds, ZelLogGetElapsedTime
};

/// A local monitor: sees each event whose type is in its mask, in
/// installation order, on the main thread, and returns the event to pass on
/// (NULL stops it: later monitors don't see it).
typedef std::function<ZelPlatformEvent *(ZelPlatformEvent *event)> ZelPlatformEventMonitor;

/// The longest time between two presses that count as one multiple click, in seconds.
constexpr double ZelPlatformDoubleClickInterval = 0.5;

// ---------------------------------------------------------------- set-up

/// Chooses the implementation and hooks it into the application shell and the
/// main loop (see above). `allowDisplay` false chooses the null implementation.
/// Once per process: later calls do nothing. Any thread, before ZelApp_init(true).
void ZelWindowPlatform_install(bool allowDisplay = true);
/// True once the window system has started (ZelApp_init(true) ran its set-up).
bool ZelWindowPlatform_isStarted(void);
/// True when the window system is on a display (not the null implementation).
bool ZelWindowPlatform_hasDisplay(void);

// ---------------------------------------------------------------- windows

/// A new window (main thread), or NULL (logged) when the window system can't make one.
ZelPlatformWindow ZelWindowPlatform_createWindow(const ZelPlatformWindowOptions &options);
/// Closes and frees the window, its surface and context (main thread). NULL is
/// ignored. No other thread may be using the window's context meanwhile (the
/// drawing layer's close waits for its last frame).
void ZelWindowPlatform_destroyWindow(ZelPlatformWindow window);
/// Installs the window's handlers (main thread).
void ZelWindowPlatform_setHandlers(ZelPlatformWindow window, ZelPlatformWindowHandlers handlers);
/// The window's state (any thread).
ZelPlatformWindowState ZelWindowPlatform_getState(ZelPlatformWindow window);

// Main thread.
void ZelWindowPlatform_setTitle(ZelPlatformWindow window, const char *title);
/// Places the content area at `frame` (screen space).
void ZelWindowPlatform_setFrame(ZelPlatformWindow window, ZelPlatformRect frame);
void ZelWindowPlatform_show(ZelPlatformWindow window);
void ZelWindowPlatform_focus(ZelPlatformWindow window);
void ZelWindowPlatform_iconify(ZelPlatformWindow window);
/// Borderless full screen on the window's screen with its current mode, or back to `windowedFrame`.
void ZelWindowPlatform_setFullScreen(ZelPlatformWindow window, bool fullScreen, ZelPlatformRect windowedFrame);
void ZelWindowPlatform_setResizable(ZelPlatformWindow window, bool resizable);
/// Locks the content aspect ratio (0, 0: unlocked). A hint to the window manager.
void ZelWindowPlatform_setAspectRatio(ZelPlatformWindow window, int width, int height);
/// Smallest content size in points.
void ZelWindowPlatform_setMinimumSize(ZelPlatformWindow window, int width, int height);
/// 0 to 1; without a compositor it shows no effect.
void ZelWindowPlatform_setOpacity(ZelPlatformWindow window, float opacity);
/// Stacking: -1 below others, 0 normal, 1 floating above others.
void ZelWindowPlatform_setLevel(ZelPlatformWindow window, int level);

/// Cursor over the content area: 0 none, 1 pointer, 2 crosshair, 3 hand open,
/// 4 hand closed, 5 I-beam, 6 circle. Other values change nothing; returns
/// whether the cursor was set (main thread).
bool ZelWindowPlatform_setCursor(ZelPlatformWindow window, int cursor);
/// The cursor value last set (1 at creation). Any thread.
int ZelWindowPlatform_getCursor(ZelPlatformWindow window);
/// The circle cursor's picture: 48 x 48 RGBA pixels, rows top first, not
/// premultiplied: a disc inset by 1 pixel, white at alpha 0.75, with a black
/// rim at alpha 0.15. Its hot spot is (24, 24).
void ZelWindowPlatform_drawCircleCursor(uint8_t pixels[48 * 48 * 4]);

// The window's own GL context, for the final copy to the screen. Any thread,
// one thread at a time per window; the context shares objects with the
// shared context (ZelGlContext.h).
/// Makes the window's context current on the calling thread with the window as its surface; false when there is none.
bool ZelWindowPlatform_makeContextCurrent(ZelPlatformWindow window);
/// Shows what was drawn (the context must be current).
void ZelWindowPlatform_swapBuffers(ZelPlatformWindow window);
/// Makes no context current on the calling thread.
void ZelWindowPlatform_releaseContext(ZelPlatformWindow window);

// Frames of pixels, for a window whose frames are made without a GPU: put
// straight into the window (on X11, through shared memory), without the
// window's GL context.
/// A frame of 8-bit BGRA pixels (alpha unused): width x height, rows top first, bytesPerRow apart.
struct ZelPlatformPixelFrame
{
	uint8_t *pixels = nullptr;
	size_t bytesPerRow = 0;
	uint32_t width = 0, height = 0;
};
/// A buffer for the window's next frame, of `width` x `height` pixels (its
/// content's size), waiting while the window system still reads the frame
/// before the last one; the buffer may hold an old frame. False when the
/// window can't show frames this way (no display, no shared memory, a visual
/// that isn't 32-bit BGRX; the first refusal is logged): its frames then go
/// through its GL context. Any thread but the main one, one at a time per window.
bool ZelWindowPlatform_beginPixelFrame(ZelPlatformWindow window, uint32_t width, uint32_t height, ZelPlatformPixelFrame *frame);
/// Shows the frame begun last, its top-left pixel at the content's top left.
void ZelWindowPlatform_presentPixelFrame(ZelPlatformWindow window, const ZelPlatformPixelFrame &frame);

// ---------------------------------------------------------------- input

/// Installs a monitor for the event types in `mask`; returns its token (never 0). Any thread.
uint64_t ZelWindowPlatform_addLocalMonitor(uint64_t mask, ZelPlatformEventMonitor monitor);
/// Removes a monitor; 0 and unknown tokens are ignored. Any thread; a
/// monitor removed while events are being dispatched sees no later event.
void ZelWindowPlatform_removeMonitor(uint64_t token);
/// Passes an event through the monitors (main thread). The window system's
/// own events arrive this way; tests use it to inject events.
void ZelWindowPlatform_dispatchEvent(ZelPlatformEvent event);
/// Hands a drag phase to the window's handler and returns its answer (false
/// without one). Main thread. The window system's drags arrive this way;
/// tests use it to inject them.
bool ZelWindowPlatform_dispatchDrag(ZelPlatformWindow window, const ZelPlatformDrag &drag);

/// The modifier bits now held, as the last event reported them. Any thread.
uint64_t ZelWindowPlatform_getModifierFlags(void);
/// The mouse position in screen space, as the last mouse event reported it. Any thread.
void ZelWindowPlatform_getMouseLocation(double *x, double *y);

/// The virtual key code of a GLFW key number, or 0xFFFF when it has none.
uint16_t ZelWindowPlatform_virtualKeyCodeForGlfwKey(int glfwKey);

/// Computes click counts: a press counts as the next click of a series when it
/// is of the same button, within ZelPlatformDoubleClickInterval of the previous
/// press and within 4 points of it; otherwise it starts a new series (1).
class ZelPlatformClickCounter
{
public:
	int64_t press(int32_t button, double time, double x, double y);
	/// The count of the series the last press belongs to (for the release).
	int64_t current(void) const { return count; }

private:
	int32_t lastButton = -1;
	double lastTime = 0;
	double lastX = 0;
	double lastY = 0;
	int64_t count = 0;
};

// ---------------------------------------------------------------- screens and geometry

/// The primary screen's frame in screen space (origin 0, 0); 0 x 0 when unknown. Any thread.
ZelPlatformRect ZelWindowPlatform_getPrimaryScreenFrame(void);
/// The main display's refresh rate in hertz; 0 when unknown. Any thread.
double ZelWindowPlatform_getMainDisplayRefreshRate(void);
/// X11 root coordinates (origin top left, y down) -> screen space, given the
/// primary screen's rectangle in X11 root coordinates.
ZelPlatformRect ZelWindowPlatform_screenRectFromX11(ZelPlatformRect x11Rect, ZelPlatformRect primaryX11);
/// Screen space -> X11 root coordinates (the inverse of the above).
ZelPlatformRect ZelWindowPlatform_x11RectFromScreen(ZelPlatformRect screenRect, ZelPlatformRect primaryX11);

// ---------------------------------------------------------------- clipboard

/// The clipboard's text (main thread); "" when it holds none or no valid UTF-8.
std::string ZelWindowPlatform_getClipboardText(void);
/// Puts text on the clipboard (main thread). Text that isn't valid UTF-8 is logged and not written.
void ZelWindowPlatform_setClipboardText(const std::string &text);
