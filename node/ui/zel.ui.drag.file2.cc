/*
 * Keeps four drag triggers registered with one window at a time. Trigger start stores the triggers
 * and registers them, an event naming a different window moves them there, and trigger stop
 * removes them. The block remembers the window and the triggers because removal has to name the
 * same ones as registration did.
 */
#include "ZelUiEntries.h"
#include "ZelNodeClass.h"
#include "ZelNodeWindow.h"

ZEL_CLASS_DETAILS(zel_ui_drag_file2, "Receive File Drags", "2.0.0", ",\"dependencies\":[\"ZelMouse\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{
typedef void (*DragTrigger)(ZelDragEvent);

struct FileDrags
{
	ZelWindowReference window;  ///< where the triggers are registered; not retained (ZelNodeWindow.h)
	DragTrigger dragEntered;
	DragTrigger dragMovedTo;
	DragTrigger dragCompleted;
	DragTrigger dragExited;
	// Set from trigger start to trigger stop; events outside that span are ignored, so they cannot
	// register anything.
	bool running;
};

void registerTriggers(FileDrags *block)
{
	ZelWindowReference_addDragCallbacks(block->window, block->dragEntered, block->dragMovedTo, block->dragCompleted, block->dragExited);
}

void unregisterTriggers(FileDrags *block)
{
	ZelWindowReference_removeDragCallbacks(block->window, block->dragEntered, block->dragMovedTo, block->dragCompleted, block->dragExited);
}

void storeTriggers(FileDrags *block, DragTrigger entered, DragTrigger movedTo, DragTrigger completed, DragTrigger exited)
{
	block->dragEntered = entered;
	block->dragMovedTo = movedTo;
	block->dragCompleted = completed;
	block->dragExited = exited;
}
}

extern "C" void *zel_ui_drag_file2__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<FileDrags>("zel.ui.drag.file2", 38, "context");
}

extern "C" void zel_ui_drag_file2__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers window, DragTrigger dragEntered,
	DragTrigger dragMovedTo, DragTrigger dragCompleted, DragTrigger dragExited)
{
	FileDrags *block = zel::node::blockIn<FileDrags>(slot);
	if (!block)
		return;
	block->running = true;
	storeTriggers(block, dragEntered, dragMovedTo, dragCompleted, dragExited);
	// Without a window nothing is registered here, but the triggers are already stored; a later
	// event that names a new window registers the ones it brings.
	if (ZelWindowReference newWindow = zel::node::windowIn(window))
	{
		block->window = newWindow;
		registerTriggers(block);
	}
}

extern "C" void zel_ui_drag_file2__nodeInstanceEvent(void **slot, ZelRenderedLayers window, DragTrigger dragEntered,
	DragTrigger dragMovedTo, DragTrigger dragCompleted, DragTrigger dragExited)
{
	FileDrags *block = zel::node::blockIn<FileDrags>(slot);
	if (!block || !block->running)
		return;
	ZelWindowReference newWindow = zel::node::windowIn(window);
	// An input without a window leaves the present registration as it is. For the same window the
	// stored triggers are not replaced either, so they still match what was registered.
	if (!newWindow || newWindow == block->window)
		return;
	// Removal comes first, while the block still holds the old window and its triggers; once these
	// are overwritten, the old registration could no longer be named.
	unregisterTriggers(block);
	block->window = newWindow;
	storeTriggers(block, dragEntered, dragMovedTo, dragCompleted, dragExited);
	registerTriggers(block);
}

extern "C" void zel_ui_drag_file2__nodeInstanceTriggerStop(void **slot)
{
	FileDrags *block = zel::node::blockIn<FileDrags>(slot);
	if (!block)
		return;
	unregisterTriggers(block);
	block->running = false;
}

// The block holds nothing counted.
extern "C" void zel_ui_drag_file2__nodeInstanceFini(void **)
{
}
