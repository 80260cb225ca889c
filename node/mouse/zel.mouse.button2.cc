/*
 * Reports presses, pressure changes and releases of one mouse button through three separate
 * ZelMouse listeners. Init creates them idle, trigger start records the window, button and
 * modifier key and sets them listening, and trigger stop silences them. Updates and events in
 * between go through one shared check that restarts the listeners only when a recorded input
 * differs. Fini gives the listeners back.
 */
#include "ZelMouse.h"
#include "ZelMouseEntries.h"
#include "ZelNodeClass.h"
#include "ZelNodeWindow.h"

ZEL_MODULE_DETAILS(zel_mouse_button2,
	"{\"title\":\"Receive Mouse Buttons\",\"keywords\":[\"trackpad\",\"trackball\",\"touchpad\",\"cursor\",\"pointer\",\"click\","
	"\"tap\",\"force touch\",\"pressure\",\"control\",\"GUI\",\"UI\",\"user interface\",\"interact\"],\"version\":\"2.1.0\","
	"\"dependencies\":[\"ZelMouse\"],\"node\":{\"exampleCompositions\":[]}}")

namespace
{
typedef void (*PointTrigger)(ZelPoint2d);
typedef void (*RealTrigger)(ZelReal);

struct MouseButton
{
	// True from init until trigger start and again after trigger stop; while it is set, input
	// changes neither restart the listeners nor get recorded.
	bool stopped;
	ZelMouse presses;           ///< the three listeners, retained
	ZelMouse pressure;
	ZelMouse releases;
	ZelWindowReference window;  ///< not retained (ZelNodeWindow.h); NULL: every window
	ZelMouseButton button;
	ZelModifierKey modifierKey;
};

void startListening(MouseButton *block, PointTrigger pressed, PointTrigger forcePressed, RealTrigger pressureChanged, PointTrigger released)
{
	// The view is looked up from the window at each start and not kept in the block.
	ZelGraphicsView *view = zel::node::viewOf(block->window);
	ZelMouse_startListeningForPresses(block->presses, pressed, forcePressed, block->button, view, block->modifierKey);
	ZelMouse_startListeningForPressureChanges(block->pressure, pressureChanged, block->button, block->modifierKey);
	// Only releases inside the window count here.
	ZelMouse_startListeningForReleases(block->releases, released, block->button, view, block->modifierKey, false);
}

// Ends all three listeners but keeps the objects and the recorded inputs, so startListening can
// use them again.
void stopListening(MouseButton *block)
{
	ZelMouse_stopListening(block->presses);
	ZelMouse_stopListening(block->pressure);
	ZelMouse_stopListening(block->releases);
}

/// Restarts the listeners when the window or a filter changed; nothing once stopped.
void restartTriggersIfInputsChanged(void **slot, ZelRenderedLayers window, ZelMouseButton button, ZelModifierKey modifierKey,
	PointTrigger pressed, PointTrigger forcePressed, RealTrigger pressureChanged, PointTrigger released)
{
	MouseButton *block = zel::node::blockIn<MouseButton>(slot);
	if (!block || block->stopped)
		return;
	ZelWindowReference newWindow = zel::node::windowIn(window);
	// An input without a window does not count as a change. With the same button and key it
	// returns here; with a new button the listeners restart on the window already recorded.
	if ((!newWindow || newWindow == block->window) && button == block->button && modifierKey == block->modifierKey)
		return;
	// The old listeners must end before the recorded inputs are replaced and listening starts anew
	// with the new filters.
	stopListening(block);
	if (newWindow)
		block->window = newWindow;
	block->button = button;
	block->modifierKey = modifierKey;
	startListening(block, pressed, forcePressed, pressureChanged, released);
}
}

extern "C" void *zel_mouse_button2__nodeInstanceInit(void)
{
	MouseButton *block = zel::node::newInstanceBlock<MouseButton>("zel.mouse.button2", 54, "context");
	// Events that come before trigger start must not set the listeners going.
	block->stopped = true;
	block->presses = ZelMouse_make();
	block->pressure = ZelMouse_make();
	block->releases = ZelMouse_make();
	// These references belong to the block and are given back in fini.
	ZelRetain(block->presses);
	ZelRetain(block->pressure);
	ZelRetain(block->releases);
	return block;
}

extern "C" void zel_mouse_button2__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers window, ZelMouseButton button,
	ZelModifierKey modifierKey, PointTrigger pressed, PointTrigger forcePressed, RealTrigger pressureChanged, PointTrigger released)
{
	MouseButton *block = zel::node::blockIn<MouseButton>(slot);
	if (!block)
		return;
	// Cleared here so that later updates and events may restart the listeners; the inputs recorded
	// next are what those calls compare against.
	block->stopped = false;
	block->button = button;
	block->modifierKey = modifierKey;
	// Without a window in the input, the one already in the block stays.
	if (ZelWindowReference newWindow = zel::node::windowIn(window))
		block->window = newWindow;
	startListening(block, pressed, forcePressed, pressureChanged, released);
}

extern "C" void zel_mouse_button2__nodeInstanceTriggerUpdate(void **slot, ZelRenderedLayers window, ZelMouseButton button,
	ZelModifierKey modifierKey, PointTrigger pressed, PointTrigger forcePressed, RealTrigger pressureChanged, PointTrigger released)
{
	restartTriggersIfInputsChanged(slot, window, button, modifierKey, pressed, forcePressed, pressureChanged, released);
}

extern "C" void zel_mouse_button2__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelMouseButton button,
	ZelModifierKey modifierKey, PointTrigger pressed, PointTrigger forcePressed, RealTrigger pressureChanged, PointTrigger released)
{
	restartTriggersIfInputsChanged(slot, window, button, modifierKey, pressed, forcePressed, pressureChanged, released);
}

extern "C" void zel_mouse_button2__nodeInstanceTriggerStop(void **slot)
{
	MouseButton *block = zel::node::blockIn<MouseButton>(slot);
	if (!block)
		return;
	// From here on updates and events return early, so a late input change cannot bring the
	// listeners back before the next trigger start.
	block->stopped = true;
	stopListening(block);
}

extern "C" void zel_mouse_button2__nodeInstanceFini(void **slot)
{
	MouseButton *block = zel::node::blockIn<MouseButton>(slot);
	if (!block)
		return;
	// Balances the three retains of init. Ending the listening itself is the work of trigger stop.
	ZelRelease(block->presses);
	ZelRelease(block->pressure);
	ZelRelease(block->releases);
	// The block keeps no pointers to listeners it no longer owns.
	block->presses = block->pressure = block->releases = nullptr;
}
