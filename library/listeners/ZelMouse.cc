/*
 * Turns the platform's local mouse events into trigger calls, filtered by button, modifier key and
 * window. A start function fills a fresh `Listener` through `begin`, then `install` adds the
 * monitors, whose closures pass events to a handler that tests them and calls the trigger. Clicks
 * take a detour: the release is handled in the monitor, but the trigger runs later on a serial
 * queue, once no further release has changed the count. `Listener` is shared by the context, the
 * monitor closures and the pending click blocks, so its fields have to be set before `install`.
 * Stopping removes the monitors, then waits for pending click blocks.
 */
#include "ZelMouse.h"

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelMouseCoordinates.h"
#include "ZelWindowPlatform.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace
{
/// What a listener's monitors share: they hold it, so it outlives the context if need be.
struct Listener
{
	// Borrowed from the caller; null means the listener works in screen coordinates.
	ZelGraphicsView *window = nullptr;
	ZelModifierKey modifierKey = ZelModifierKey_Any;
	bool fireWherever = false;
	ZelMousePositionBlock trigger;
	ZelMousePositionBlock forcePressed;
	// Filled by click listeners only; an empty entry means that kind of click has no trigger.
	ZelMousePositionBlock clicked[3];  // single, double, triple
	// Atomic because monitors write it while blocks on the click queue read and reset it. 0 means
	// that no series awaits a decision.
	std::atomic<int64_t> pendingClickCount{0};
	// The queue and the group exist for click listeners only; with other kinds both stay null.
	ZelDispatchQueue clickQueue = nullptr;
	ZelDispatchGroup clickGroup = nullptr;
	// Runs when the last holder lets go, which may be the context, a monitor's closure or a
	// pending click block.
	~Listener()
	{
		ZelDispatch_release(clickQueue);
		ZelDispatch_release(clickGroup);
	}
};

constexpr uint64_t mask(ZelPlatformEventType type)
{
	return ZelPlatformEventMask(type);
}

constexpr uint64_t dragEvents = mask(ZelPlatformEvent_LeftMouseDragged) | mask(ZelPlatformEvent_RightMouseDragged) | mask(ZelPlatformEvent_OtherMouseDragged);
// Dragged events are included so that move and delta listeners keep reporting while a button is
// held.
constexpr uint64_t moveEvents = mask(ZelPlatformEvent_MouseMoved) | dragEvents;

/// The event types of `button`, one of down, up or dragged (left, right, other).
uint64_t buttonEvents(ZelMouseButton button, ZelPlatformEventType left, ZelPlatformEventType right, ZelPlatformEventType other)
{
	switch (button)
	{
	case ZelMouseButton_Left: return mask(left);
	case ZelMouseButton_Middle: return mask(other);
	case ZelMouseButton_Right: return mask(right);
	case ZelMouseButton_Any: return mask(left) | mask(right) | mask(other);
	// An unknown button gives an empty mask, which selects no event type.
	default: return 0;
	}
}

// A null trigger has to become an empty block and not a lambda around null: the `!trigger` tests
// in the handlers would take such a lambda for a real trigger, and the call would go through a
// null pointer.
ZelMousePositionBlock blockOf(ZelMousePositionTrigger trigger)
{
	if (!trigger)
		return nullptr;
	return [trigger](ZelPoint2d position) { trigger(position); };
}

/*
 * The firing step: drops the event unless its flags match `modifierKey`.
 * With a window W: in full screen, the full-screen conversion of the mouse's
 * screen position; for an event in W, the window conversion of its location;
 * for an event without a window while W is focused, the location taken as a
 * screen point relative to W's content origin; any other event belongs to
 * another window and is dropped. Without a window: top-left screen coordinates.
 * Fires when the point is inside, or wherever with `fireWherever`.
 */
void ZelMouse_fireMousePositionIfNeeded(const ZelPlatformEvent &event, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever, const ZelMousePositionBlock &trigger, double screenX, double screenY)
{
	if (!trigger || !ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey))
		return;
	bool inside = false;
	// Set by whichever conversion runs below; the one path without a conversion returns before the
	// position is used.
	ZelPoint2d position;
	if (window)
	{
		ZelPlatformWindowState state = ZelWindowPlatform_getState(window->getWindow());
		if (state.fullScreen)
			position = ZelMouse_convertFullScreenToZelCoordinates(window, &inside, screenX, screenY);
		else if (event.window == window->getWindow())
			position = ZelMouse_convertWindowToZelCoordinates(window, &inside, event.locationX, event.locationY);
		else if (!event.window && state.focused)
			position = ZelMouse_convertWindowToZelCoordinates(window, &inside, event.locationX - state.frame.x, event.locationY - state.frame.y);
		else
			return;
		// A pointer dragging the window's edge isn't meant for the content, so during a resize the
		// point counts as outside. Listeners with `fireWherever` skip this test and keep firing.
		if (!fireWherever)
			inside = inside && !ZelMouse_isResizing();
	}
	else
		position = ZelMouse_convertWindowToScreenCoordinates(event.window, &inside, event.locationX, event.locationY);
	// `fireWherever` lifts only the inside test. In windowed mode an event of another window has
	// already returned above, so it doesn't fire even then.
	if (inside || fireWherever)
		trigger(position);
}

// Supplies the mouse's screen position at the time of handling, which the firing step uses only
// for a full-screen window.
void ZelMouse_fireMousePositionIfNeeded(const ZelPlatformEvent &event, const Listener &listener, ZelModifierKey modifierKey, const ZelMousePositionBlock &trigger)
{
	double x, y;
	ZelWindowPlatform_getMouseLocation(&x, &y);
	ZelMouse_fireMousePositionIfNeeded(event, listener.window, modifierKey, listener.fireWherever, trigger, x, y);
}

/// One decision per click series, `ZelPlatformDoubleClickInterval` after its latest release.
void ZelMouse_fireMouseClickIfNeeded(const std::shared_ptr<Listener> &listener, const ZelPlatformEvent &event, ZelModifierKey modifierKey)
{
	if (!ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey))
		return;
	int64_t count = event.clickCount;
	double x, y;
	ZelWindowPlatform_getMouseLocation(&x, &y);
	// Stored before the tests below, so a release with count 0 or without a trigger still cancels
	// an earlier decision. With only a single-click trigger, a quick double click stores 2, the
	// waiting block for 1 finds a mismatch, and nothing fires.
	listener->pendingClickCount.store(count);
	if (count < 1)
		return;
	// Counts 1, 2 and 3 pick entries 0, 1 and 2; a count of 5 also picks entry 2, the triple
	// click.
	const ZelMousePositionBlock &trigger = listener->clicked[count >= 3 ? 2 : count - 1];
	if (!trigger)
		return;
	// Entered before the block is scheduled, so that a stop right afterwards already sees it and
	// waits.
	ZelDispatchGroup_enter(listener->clickGroup);
	// The event and the mouse position are captured by copy, because the block runs long after the
	// monitor has returned. `trigger` is captured by reference into the listener, which the
	// captured shared pointer keeps alive.
	ZelDispatch_after(ZelDispatch_timeAfterSeconds(ZelPlatformDoubleClickInterval), listener->clickQueue, [listener, event, count, x, y, modifierKey, &trigger] {
		// A later release of the same series replaced the count: that one decides.
		if (listener->pendingClickCount.load() == count)
		{
			// The position is that of the release, but the window's state and the resize test are
			// read now, at decision time. Clicks pass false for `fireWherever`, so they must land
			// inside.
			ZelMouse_fireMousePositionIfNeeded(event, listener->window, modifierKey, false, trigger, x, y);
			// Closes the series, so that no other waiting block with the same count fires again.
			listener->pendingClickCount.store(0);
		}
		// Left whether or not the trigger fired; a missing leave would keep
		// `ZelMouse_stopListening` waiting forever.
		ZelDispatchGroup_leave(listener->clickGroup);
	});
}
}

// The state behind the context handle. Event listening uses the monitors and `listener`; touch
// listening uses only the `touch` fields.
struct ZelMouseInternal
{
	// Monitor handles, with 0 for none. The second is set only for a right-button listener.
	uint64_t monitor = 0;
	uint64_t controlClickMonitor = 0;
	std::shared_ptr<Listener> listener;
	// Kept so that stopping can give the view the same four triggers it got at the start.
	ZelGraphicsView *touchWindow = nullptr;
	ZelGraphicsView::TouchesTrigger touchMovedTrigger = nullptr;
	ZelGraphicsView::ZoomedTrigger touchZoomedTrigger = nullptr;
	ZelGraphicsView::SwipedTrigger touchSwipedLeftTrigger = nullptr;
	ZelGraphicsView::SwipedTrigger touchSwipedRightTrigger = nullptr;
};

namespace
{
// Frees the struct and nothing more: it removes no monitor, which is why listening has to be
// stopped before the last release.
void deallocate(void *pointer)
{
	delete static_cast<ZelMouseInternal *>(pointer);
}

// Makes a new `Listener` for each start instead of reusing the former one, so an event or click
// block still under way keeps its own settings. The result lets callers fill in further fields
// before `install`.
std::shared_ptr<Listener> begin(ZelMouse mouse, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever, ZelMousePositionBlock trigger)
{
	if (mouse->listener)
	{
		ZEL_LOG_WARNING("the context is already listening; stopping that first.");
		ZelMouse_stopListening(mouse);
	}
	auto listener = std::make_shared<Listener>();
	listener->window = window;
	listener->modifierKey = modifierKey;
	listener->fireWherever = fireWherever;
	listener->trigger = std::move(trigger);
	// `install` takes the listener from the context, so this has to come first.
	mouse->listener = listener;
	return listener;
}

using Handler = std::function<void(const std::shared_ptr<Listener> &, const ZelPlatformEvent &, ZelModifierKey)>;

/// The main monitor sends events of `events` to `handle`, to be tested against
/// the listener's modifier key; a right-button listener's Control monitor
/// sends left-button events of `leftType` to it, tested against Control.
void install(ZelMouse mouse, uint64_t events, ZelMouseButton button, ZelPlatformEventType leftType, Handler handle)
{
	std::shared_ptr<Listener> listener = mouse->listener;
	// The closure holds the listener and not the context, so a running handler doesn't depend on
	// the context's life. Returning the event passes it on to the application.
	mouse->monitor = ZelWindowPlatform_addLocalMonitor(events, [listener, handle](ZelPlatformEvent *event) {
		handle(listener, *event, listener->modifierKey);
		return event;
	});
	// The main monitor of a right-button listener takes right-button events only, so a left-button
	// event can't fire twice. `ZelMouseButton_Any` needs no second monitor, as its mask already
	// includes the left button.
	if (button == ZelMouseButton_Right)
		mouse->controlClickMonitor = ZelWindowPlatform_addLocalMonitor(mask(leftType), [listener, handle](ZelPlatformEvent *event) {
			handle(listener, *event, ZelModifierKey_Control);
			return event;
		});
}

// The handler for moves, drags, presses and releases; they differ only in their event mask and
// `fireWherever`.
void firePosition(const std::shared_ptr<Listener> &listener, const ZelPlatformEvent &event, ZelModifierKey modifierKey)
{
	ZelMouse_fireMousePositionIfNeeded(event, *listener, modifierKey, listener->trigger);
}

/// A scroll: the wheel's delta (x reversed), unless it is below notice or belongs to another window.
void ZelMouse_fireScrollDeltaIfNeeded(const std::shared_ptr<Listener> &listener, const ZelPlatformEvent &event, ZelModifierKey modifierKey)
{
	if (!listener->trigger || !ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey))
		return;
	// Only x changes sign: a wheel delta of (3, -2) is reported as (-3, -2).
	ZelPoint2d delta{float(-event.deltaX), float(event.deltaY)};
	// Both axes must be tiny for the event to be dropped; a purely vertical scroll such as (0,
	// 0.5) goes through.
	if (std::fabs(delta.x) < 0.00001f && std::fabs(delta.y) < 0.00001f)
		return;
	// Stricter than for moves and deltas: an event without a window isn't accepted on the strength
	// of the window's focus.
	if (listener->window && event.window != listener->window->getWindow())
		return;
	listener->trigger(delta);
}

/// A movement: its delta, unscaled without a window; in the window's framework units while the
/// pointer is over it (in full screen: over its screen).
void ZelMouse_fireMouseDeltaIfNeeded(const std::shared_ptr<Listener> &listener, const ZelPlatformEvent &event, ZelModifierKey modifierKey)
{
	if (!listener->trigger || !ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, modifierKey))
		return;
	double dx = event.deltaX, dy = event.deltaY;
	if (std::fabs(dx) < 0.0001 && std::fabs(dy) < 0.0001)
		return;
	ZelGraphicsView *window = listener->window;
	if (!window)
	{
		listener->trigger(ZelPoint2d{float(dx), float(dy)});
		return;
	}
	ZelPlatformWindowState state = ZelWindowPlatform_getState(window->getWindow());
	bool fire;
	if (state.fullScreen)
	{
		double x, y;
		ZelWindowPlatform_getMouseLocation(&x, &y);
		// Called only for `fire`; the converted position is discarded, since a delta has no place
		// of its own.
		ZelMouse_convertFullScreenToZelCoordinates(window, &fire, x, y);
	}
	else
		fire = event.window == window->getWindow() || (!event.window && state.focused);
	if (fire)
		listener->trigger(ZelMouse_convertDeltaToZelCoordinates(window, dx, dy));
}

/// The current position once, for a move listener with a window and modifier any or none.
void ZelMouse_fireInitialEvent(const std::shared_ptr<Listener> &listener)
{
	if (!listener->window || !listener->trigger || (listener->modifierKey != ZelModifierKey_Any && listener->modifierKey != ZelModifierKey_None))
		return;
	// The mouse status is asked for only between use and disuse, and both outcomes of the query
	// reach the disuse.
	ZelMouseStatus_use();
	ZelPoint2d position;
	ZelBoolean pressed = 0;
	if (ZelMouse_getStatus(&position, &pressed, ZelMouseButton_Any, listener->window, ZelModifierKey_Any, false))
		listener->trigger(position);
	ZelMouseStatus_disuse();
}
}

extern "C" ZelMouse ZelMouse_make(void)
{
	ZelApp_init(true);
	ZelMouse mouse = new ZelMouseInternal;
	ZelRegister(mouse, deallocate);
	return mouse;
}

// Order matters: the monitors go first, so that new releases stop adding click blocks, and only
// then does it wait for those pending.
extern "C" void ZelMouse_stopListening(ZelMouse mouse)
{
	if (!mouse)
		return;
	if (mouse->monitor)
	{
		ZelWindowPlatform_removeMonitor(mouse->monitor);
		mouse->monitor = 0;
		ZelWindowPlatform_removeMonitor(mouse->controlClickMonitor);
		mouse->controlClickMonitor = 0;
	}
	// Moving the pointer out leaves the context without a listener, which is how `begin` knows it
	// is idle. The wait lasts until the pending blocks have left the group, so a running click
	// trigger has to return before a stop can finish.
	if (std::shared_ptr<Listener> listener = std::move(mouse->listener); listener && listener->clickGroup)
		ZelDispatchGroup_wait(listener->clickGroup, ZelDispatchTimeForever);
	if (mouse->touchMovedTrigger && mouse->touchWindow)
		mouse->touchWindow->removeTouchesMovedTrigger(mouse->touchMovedTrigger, mouse->touchZoomedTrigger, mouse->touchSwipedLeftTrigger, mouse->touchSwipedRightTrigger);
	mouse->touchWindow = nullptr;
	mouse->touchMovedTrigger = nullptr;
	mouse->touchZoomedTrigger = nullptr;
	mouse->touchSwipedLeftTrigger = nullptr;
	mouse->touchSwipedRightTrigger = nullptr;
}

void ZelMouse_startListeningForScrollsWithCallback(ZelMouse mouse, ZelMousePositionBlock scrolled, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	if (!mouse)
		return;
	begin(mouse, window, modifierKey, false, std::move(scrolled));
	// `ZelMouseButton_Any` makes no Control monitor, so the event type after it goes unused here
	// and in the move and delta listeners.
	install(mouse, mask(ZelPlatformEvent_ScrollWheel), ZelMouseButton_Any, ZelPlatformEvent_ScrollWheel, ZelMouse_fireScrollDeltaIfNeeded);
}

extern "C" void ZelMouse_startListeningForScrolls(ZelMouse mouse, ZelMousePositionTrigger scrolled, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	ZelMouse_startListeningForScrollsWithCallback(mouse, blockOf(scrolled), window, modifierKey);
}

void ZelMouse_startListeningForMovesWithCallback(ZelMouse mouse, ZelMousePositionBlock movedTo, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	if (!mouse)
		return;
	std::shared_ptr<Listener> listener = begin(mouse, window, modifierKey, true, std::move(movedTo));
	// Installed before the initial position is fired, so that a movement between the two isn't
	// missed.
	install(mouse, moveEvents, ZelMouseButton_Any, ZelPlatformEvent_MouseMoved, firePosition);
	ZelMouse_fireInitialEvent(listener);
}

extern "C" void ZelMouse_startListeningForMoves(ZelMouse mouse, ZelMousePositionTrigger movedTo, ZelGraphicsView *window, ZelModifierKey modifierKey, bool)
{
	// Events of other applications never reach this one: the flag changes nothing.
	ZelMouse_startListeningForMovesWithCallback(mouse, blockOf(movedTo), window, modifierKey);
}

extern "C" void ZelMouse_startListeningForDeltas(ZelMouse mouse, ZelMousePositionTrigger movedBy, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	if (!mouse)
		return;
	// The false has no effect on deltas, as their handler doesn't read `fireWherever`.
	begin(mouse, window, modifierKey, false, blockOf(movedBy));
	install(mouse, moveEvents, ZelMouseButton_Any, ZelPlatformEvent_MouseMoved, ZelMouse_fireMouseDeltaIfNeeded);
}

void ZelMouse_startListeningForDragsWithCallback(ZelMouse mouse, ZelMousePositionBlock draggedTo, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever)
{
	if (!mouse)
		return;
	begin(mouse, window, modifierKey, fireWherever, std::move(draggedTo));
	// For the right button the main monitor takes right drags and the Control monitor takes left
	// drags; both end in `firePosition`.
	install(mouse, buttonEvents(button, ZelPlatformEvent_LeftMouseDragged, ZelPlatformEvent_RightMouseDragged, ZelPlatformEvent_OtherMouseDragged), button, ZelPlatformEvent_LeftMouseDragged, firePosition);
}

extern "C" void ZelMouse_startListeningForDrags(ZelMouse mouse, ZelMousePositionTrigger draggedTo, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	// The plain form fixes `fireWherever` to true, so a drag that leaves the window keeps
	// reporting; the block form leaves the choice to its caller.
	ZelMouse_startListeningForDragsWithCallback(mouse, blockOf(draggedTo), button, window, modifierKey, true);
}

void ZelMouse_startListeningForPressesWithCallback(ZelMouse mouse, ZelMousePositionBlock pressed, ZelMousePositionBlock forcePressed, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	if (!mouse)
		return;
	std::shared_ptr<Listener> listener = begin(mouse, window, modifierKey, false, std::move(pressed));
	// Kept for the day pressure events come; this platform reports none.
	listener->forcePressed = std::move(forcePressed);
	install(mouse, buttonEvents(button, ZelPlatformEvent_LeftMouseDown, ZelPlatformEvent_RightMouseDown, ZelPlatformEvent_OtherMouseDown), button, ZelPlatformEvent_LeftMouseDown, firePosition);
}

extern "C" void ZelMouse_startListeningForPresses(ZelMouse mouse, ZelMousePositionTrigger pressed, ZelMousePositionTrigger forcePressed, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	ZelMouse_startListeningForPressesWithCallback(mouse, blockOf(pressed), blockOf(forcePressed), button, window, modifierKey);
}

extern "C" void ZelMouse_startListeningForPressureChanges(ZelMouse mouse, ZelMouseRealTrigger, ZelMouseButton, ZelModifierKey)
{
	if (!mouse)
		return;
	ZEL_LOG_DEBUG("no pressure source on this platform: the listener will never fire.");
}

void ZelMouse_startListeningForReleasesWithCallback(ZelMouse mouse, ZelMousePositionBlock released, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever)
{
	if (!mouse)
		return;
	begin(mouse, window, modifierKey, fireWherever, std::move(released));
	install(mouse, buttonEvents(button, ZelPlatformEvent_LeftMouseUp, ZelPlatformEvent_RightMouseUp, ZelPlatformEvent_OtherMouseUp), button, ZelPlatformEvent_LeftMouseUp, firePosition);
}

extern "C" void ZelMouse_startListeningForReleases(ZelMouse mouse, ZelMousePositionTrigger released, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey, bool fireWherever)
{
	ZelMouse_startListeningForReleasesWithCallback(mouse, blockOf(released), button, window, modifierKey, fireWherever);
}

extern "C" void ZelMouse_startListeningForClicks(ZelMouse mouse, ZelMousePositionTrigger singleClicked, ZelMousePositionTrigger doubleClicked, ZelMousePositionTrigger tripleClicked, ZelMouseButton button, ZelGraphicsView *window, ZelModifierKey modifierKey)
{
	if (!mouse)
		return;
	// The ordinary trigger stays empty, because click handling reads `clicked` instead.
	std::shared_ptr<Listener> listener = begin(mouse, window, modifierKey, false, nullptr);
	listener->clicked[0] = blockOf(singleClicked);
	listener->clicked[1] = blockOf(doubleClicked);
	listener->clicked[2] = blockOf(tripleClicked);
	// A serial queue runs one block at a time, so the click triggers of a listener never overlap.
	// The queue and the group must exist before `install`, since a release may arrive as soon as
	// the monitor does.
	listener->clickQueue = ZelDispatch_createSerialQueue("zel.mouse.click");
	listener->clickGroup = ZelDispatchGroup_create();
	install(mouse, buttonEvents(button, ZelPlatformEvent_LeftMouseUp, ZelPlatformEvent_RightMouseUp, ZelPlatformEvent_OtherMouseUp), button, ZelPlatformEvent_LeftMouseUp, [](const std::shared_ptr<Listener> &l, const ZelPlatformEvent &event, ZelModifierKey modifierKey) {
		ZelMouse_fireMouseClickIfNeeded(l, event, modifierKey);
	});
}

// Makes no `Listener` and no monitor: the view does the work, so a window is required here, unlike
// in the other starts.
extern "C" void ZelMouse_startListeningForTouches(ZelMouse mouse, ZelGraphicsView::TouchesTrigger moved, ZelGraphicsView::ZoomedTrigger zoomed, ZelGraphicsView::SwipedTrigger swipedLeft, ZelGraphicsView::SwipedTrigger swipedRight, ZelGraphicsView *window)
{
	if (!mouse || !window)
		return;
	mouse->touchWindow = window;
	mouse->touchMovedTrigger = moved;
	mouse->touchZoomedTrigger = zoomed;
	mouse->touchSwipedLeftTrigger = swipedLeft;
	mouse->touchSwipedRightTrigger = swipedRight;
	window->addTouchesMovedTrigger(moved, zoomed, swipedLeft, swipedRight);
}
