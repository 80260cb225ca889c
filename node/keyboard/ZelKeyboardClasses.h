#pragma once
/**
 * The keyboard-button class: fires pressed and released for one key in the
 * window named by its rendered-layers input. The listener starts at trigger
 * start, restarts only when the window or a filter input really changed, and
 * never restarts after trigger stop. Entry points follow the node-class
 * contract (ZelNodeClass.h); the slot holds a counted block. Triggers are
 * called on the main thread.
 */

#include "ZelBoolean.h"
#include "ZelKey.h"
#include "ZelModifierKey.h"
#include "ZelRenderedLayers.h"

extern "C" {

void *zel_keyboard_button2__nodeInstanceInit(void);
void zel_keyboard_button2__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, void (*pressed)(void), void (*released)(void));
void zel_keyboard_button2__nodeInstanceTriggerUpdate(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, void (*pressed)(void), void (*released)(void));
void zel_keyboard_button2__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelKey key, ZelModifierKey modifierKey,
	ZelBoolean repeatWhenHeld, void (*pressed)(void), void (*released)(void));
void zel_keyboard_button2__nodeInstanceTriggerStop(void **slot);
void zel_keyboard_button2__nodeInstanceFini(void **slot);

}
