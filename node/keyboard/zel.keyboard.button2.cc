/*
 * Listens for a key through a keyboard object that the instance block owns, firing pressed and
 * released. Trigger start stores the inputs and begins listening; update and event share one path
 * that compares new inputs with the stored ones and restarts the listener only on a difference.
 */
#include "ZelKeyboard.h"
#include "ZelKeyboardEntries.h"
#include "ZelNodeClass.h"
#include "ZelNodeWindow.h"

ZEL_MODULE_DETAILS(zel_keyboard_button2,
	"{\"title\":\"Receive Keyboard Buttons\",\"keywords\":[\"type\"],\"version\":\"2.0.0\","
	"\"dependencies\":[\"ZelKeyboard\"],\"node\":{\"exampleCompositions\":[]}}")

namespace
{
typedef void (*Trigger)(void);

struct KeyboardButton
{
	// True from init until trigger start and again after trigger stop; meanwhile new inputs are
	// neither stored nor acted on.
	bool stopped;
	ZelKeyboard keyboard;       ///< retained
	ZelWindowReference window;  ///< not retained (ZelNodeWindow.h); NULL: every window
	ZelKey key;
	ZelModifierKey modifierKey;
	ZelBoolean repeatWhenHeld;
};

void startListening(KeyboardButton *block, Trigger pressed, Trigger released)
{
	ZelKeyboard_startListeningForButtons(block->keyboard, pressed, released, zel::node::viewOf(block->window), block->key,
		block->modifierKey, block->repeatWhenHeld);
}

/// Restarts the listener when the window or a filter changed; nothing once stopped.
void restartTriggersIfInputsChanged(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, Trigger pressed, Trigger released)
{
	KeyboardButton *block = zel::node::blockIn<KeyboardButton>(slot);
	if (!block || block->stopped)
		return;
	// Rendered layers without a window (pointer reports) never change it.
	ZelWindowReference newWindow = zel::node::windowIn(window);
	// A null newWindow counts as unchanged, so with equal filters the listener keeps running. A
	// null window with a new key still restarts, on the window already stored.
	if ((!newWindow || newWindow == block->window) && key == block->key && modifierKey == block->modifierKey
		&& repeatWhenHeld == block->repeatWhenHeld)
		return;
	// The order matters: startListening reads the window and filters from the block, so they are
	// stored between the stop and the new start.
	ZelKeyboard_stopListening(block->keyboard);
	if (newWindow)
		block->window = newWindow;
	block->key = key;
	block->modifierKey = modifierKey;
	block->repeatWhenHeld = repeatWhenHeld;
	startListening(block, pressed, released);
}
}

extern "C" void *zel_keyboard_button2__nodeInstanceInit(void)
{
	KeyboardButton *block = zel::node::newInstanceBlock<KeyboardButton>("zel.keyboard.button2", 41, "context");
	// An update or event that comes before trigger start must not start a listener.
	block->stopped = true;
	block->keyboard = ZelKeyboard_make();
	ZelRetain(block->keyboard);
	return block;
}

extern "C" void zel_keyboard_button2__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, Trigger pressed, Trigger released)
{
	KeyboardButton *block = zel::node::blockIn<KeyboardButton>(slot);
	if (!block)
		return;
	block->stopped = false;
	block->key = key;
	block->modifierKey = modifierKey;
	block->repeatWhenHeld = repeatWhenHeld;
	// When the input names no window, one stored earlier stays in use.
	if (ZelWindowReference newWindow = zel::node::windowIn(window))
		block->window = newWindow;
	startListening(block, pressed, released);
}

extern "C" void zel_keyboard_button2__nodeInstanceTriggerUpdate(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, Trigger pressed, Trigger released)
{
	restartTriggersIfInputsChanged(slot, window, key, modifierKey, repeatWhenHeld, pressed, released);
}

extern "C" void zel_keyboard_button2__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, Trigger pressed, Trigger released)
{
	restartTriggersIfInputsChanged(slot, window, key, modifierKey, repeatWhenHeld, pressed, released);
}

extern "C" void zel_keyboard_button2__nodeInstanceTriggerStop(void **slot)
{
	KeyboardButton *block = zel::node::blockIn<KeyboardButton>(slot);
	if (!block)
		return;
	// Keeps later updates and events from starting the listener again; only another trigger start
	// clears it.
	block->stopped = true;
	ZelKeyboard_stopListening(block->keyboard);
}

extern "C" void zel_keyboard_button2__nodeInstanceFini(void **slot)
{
	KeyboardButton *block = zel::node::blockIn<KeyboardButton>(slot);
	if (!block)
		return;
	// Balances the retain made in init.
	ZelRelease(block->keyboard);
	block->keyboard = nullptr;
}
