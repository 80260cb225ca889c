#pragma once
/**
 * ZelMouse: one mouse listener context. Its owner makes it, starts one kind of
 * listening, and stops it again before starting another. Each start installs
 * local event monitors (ZelWindowPlatform.h); they never consume an event.
 *
 * Positions are framework coordinates of the listener's window
 * (ZelMouseCoordinates.h), or top-left screen coordinates without a window. A
 * window is given as its content view. A listener filters on a button and a
 * modifier key; a right-button listener also takes a left-button event made
 * with Control held as its own, whatever its modifier key.
 *
 * Ownership: ZelMouse_make registers the context (ZelHeap.h) at count 0;
 * holders retain and release it and stop listening before the last release.
 * The context doesn't own the view it is given: the view must outlive the
 * listening.
 *
 * Threads: monitors run on the main thread, so position, drag, press,
 * release and scroll triggers are called there; click triggers are called on
 * the context's click queue one double-click interval after the release;
 * the initial move position is fired on the thread that starts the listener.
 * Start and stop may be called on any thread, one at a time per context.
 * Stopping waits for pending click decisions (which never need the main
 * thread, so any thread may stop). The monitors hold the listener's own
 * state, so releasing the context right after stopping is safe even while the
 * main thread is in the middle of an event.
 *
 * This platform reports no pressure, touches, gestures, or events of other
 * applications: pressure listeners and the follow-other-applications flag
 * install nothing for them; touches are handed to the view, which never fires them.
 */

#include "ZelGraphicsView.h"
#include "ZelModifierKey.h"
#include "ZelMouseButton.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"

#include <functional>

typedef struct ZelMouseInternal *ZelMouse;
typedef void (*ZelMousePositionTrigger)(ZelPoint2d position);
typedef void (*ZelMouseRealTrigger)(ZelReal value);
typedef std::function<void(ZelPoint2d position)> ZelMousePositionBlock;

extern "C" {

ZelMouse ZelMouse_make(void);

/// Scroll deltas (-deltaX, deltaY), unscaled; nothing under 0.00001 both ways.
void ZelMouse_startListeningForScrolls(ZelMouse mouse, ZelMousePositionTrigger scrolled, ZelGraphicsView *window, ZelModifierKey modifierKey);
/// Moves and drags, wherever the pointer is; with a window and modifier any or
/// none, the current position once at start.
void ZelMouse_startListeningForMoves(ZelMouse mouse, ZelMousePositionTrigger movedTo, ZelGraphicsView *window, ZelModifierKey modifierKey, bool followOtherApplications);
/// Movement in framework units (raw without a window); nothing under 0.0001 both ways.
void ZelMouse_startListeningForDeltas(ZelMouse mouse, ZelMousePositionTrigger movedBy, ZelGraphicsView *window, ZelModifierKey modifierKey);
/// Drags of `button`, wherever the pointer is.
void ZelMouse_startListeningForDrags(ZelMouse mouse, ZelMousePositionTrigger draggedTo, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey);
/// Presses of `button` inside the window. A force press never comes on this platform.
void ZelMouse_startListeningForPresses(ZelMouse mouse, ZelMousePositionTrigger pressed, ZelMousePositionTrigger forcePressed, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey);
/// Pressure never comes on this platform: installs nothing.
void ZelMouse_startListeningForPressureChanges(ZelMouse mouse, ZelMouseRealTrigger pressureChanged, ZelMouseButton button, ZelModifierKey modifierKey);
/// Releases of `button` inside the window, or anywhere with `fireWherever`.
void ZelMouse_startListeningForReleases(ZelMouse mouse, ZelMousePositionTrigger released, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever);
/// One decision per click series, one double-click interval after its last
/// release: single, double, or triple (three or more) clicks.
void ZelMouse_startListeningForClicks(ZelMouse mouse, ZelMousePositionTrigger singleClicked, ZelMousePositionTrigger doubleClicked, ZelMousePositionTrigger tripleClicked, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey);
/// Hands the four triggers to the window's view.
void ZelMouse_startListeningForTouches(ZelMouse mouse, ZelGraphicsView::TouchesTrigger moved, ZelGraphicsView::ZoomedTrigger zoomed, ZelGraphicsView::SwipedTrigger swipedLeft, ZelGraphicsView::SwipedTrigger swipedRight, ZelGraphicsView *window);
/// Removes everything the context installed; harmless when idle.
void ZelMouse_stopListening(ZelMouse mouse);

}

// The block forms.
void ZelMouse_startListeningForScrollsWithCallback(ZelMouse mouse, ZelMousePositionBlock scrolled, ZelGraphicsView *window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForMovesWithCallback(ZelMouse mouse, ZelMousePositionBlock movedTo, ZelGraphicsView *window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForDragsWithCallback(ZelMouse mouse, ZelMousePositionBlock draggedTo, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever);
void ZelMouse_startListeningForPressesWithCallback(ZelMouse mouse, ZelMousePositionBlock pressed, ZelMousePositionBlock forcePressed, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey);
void ZelMouse_startListeningForReleasesWithCallback(ZelMouse mouse, ZelMousePositionBlock released, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever);
