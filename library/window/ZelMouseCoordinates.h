#pragma once
/**
 * Mouse coordinates and the shared mouse status.
 *
 * Framework coordinates of a window: origin at the centre of its view's
 * viewport, x from -1 (left edge) to +1 (right edge), y up on the same scale
 * (-height/width to +height/width). The functions here convert into that space
 * from the window system's spaces: window base (origin at the content area's
 * bottom left, y up), view, screen (bottom left of the primary screen, y up),
 * top-left screen (y down, for listeners without a window) and deltas.
 *
 * A window is given as its content view (ZelGraphicsView); the view knows its
 * platform window. Window state (frame, screen, focus, full screen) comes from
 * the window system's snapshot, so every function here runs on any thread.
 *
 * The mouse status: ZelMouseStatus_use starts (first user) or joins one
 * shared event monitor that keeps the last mouse position and which of the
 * three buttons are held; ZelMouseStatus_disuse leaves it, and the last user
 * removes it. Use and disuse are serialised, so concurrent first users install
 * exactly one monitor and the count crossing zero removes it once. The status
 * is written on the main thread and read on any thread under one lock (a
 * position is never read half-updated).
 *
 * No function reports an error. A viewport or view under 2 points wide or high
 * gives positions of 0 (there is no scale to measure by).
 */

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelModifierKey.h"
#include "ZelMouseButton.h"
#include "ZelPoint2d.h"
#include "ZelWindowPlatform.h"

class ZelGraphicsView;

extern "C" {

/// Framework coordinates of a point in the view (points, origin bottom left).
ZelPoint2d ZelMouse_convertViewToZelCoordinates(ZelGraphicsView *view, double x, double y);
/// Framework coordinates of a point in the window (window base). Subtracts 1
/// from y and snaps both to whole points first. `inside` (may be NULL): the
/// point lies in the view's frame, left and bottom edges in, right and top out.
ZelPoint2d ZelMouse_convertWindowToZelCoordinates(ZelGraphicsView *window, bool *inside, double x, double y);
/// Framework coordinates, for a full-screen window, of a point in screen space;
/// `inside`: the point lies in the frame of the window's screen.
ZelPoint2d ZelMouse_convertFullScreenToZelCoordinates(ZelGraphicsView *window, bool *inside, double x, double y);
/// Top-left screen coordinates of a point in `eventWindow` (window base), or
/// of a screen point when `eventWindow` is NULL. `inside`: the point lies over
/// the content area of `eventWindow` (right and top edges included).
ZelPoint2d ZelMouse_convertWindowToScreenCoordinates(ZelPlatformWindow eventWindow, bool *inside, double x, double y);
/// A movement (y growing downwards) in framework units: (2 dx / width, -2 dy / width).
ZelPoint2d ZelMouse_convertDeltaToZelCoordinates(ZelGraphicsView *window, double dx, double dy);
/// Always false here: the window manager resizes windows, and presses on a
/// window's frame never reach the application.
bool ZelMouse_isResizing(void);
/// The primary screen's size in whole points.
void ZelMouse_GetScreenDimensions(ZelInteger *width, ZelInteger *height);

void ZelMouseStatus_use(void);
void ZelMouseStatus_disuse(void);
/// The mouse position and the state of `button` (see the .cc for the rules).
/// `window` NULL: the position in top-left screen coordinates, always inside.
/// Returns false, leaving the outputs untouched, when `onlyWhenActive` is set
/// and the window isn't focused; true otherwise. `pressed` is read as well as
/// written: a press that began inside keeps being reported outside.
bool ZelMouse_getStatus(ZelPoint2d *position, ZelBoolean *pressed, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool onlyWhenActive);

}

namespace zel::window
{
/// The screen-space position of an event: its window's frame origin plus its
/// location, or the location itself when it has no window.
void eventScreenLocation(const ZelPlatformEvent &event, double *x, double *y);
/// True while the shared status monitor is installed (for tests).
bool isMouseStatusMonitorInstalled(void);
}
