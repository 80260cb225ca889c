#pragma once
/**
 * The mouse-button class: fires pressed, forcePressed, pressureChanged and
 * released for one button in the window named by its rendered-layers input.
 * The listeners start at trigger start, restart only when the window or a
 * filter input really changed, and never restart after trigger stop. Entry
 * points follow the node-class contract (ZelNodeClass.h); the slot holds a
 * counted block. Triggers are called on the main thread.
 */

#include "ZelModifierKey.h"
#include "ZelMouseButton.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelRenderedLayers.h"

extern "C" {

void *zel_mouse_button2__nodeInstanceInit(void);
void zel_mouse_button2__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers window, ZelMouseButton button, ZelModifierKey modifierKey,
	void (*pressed)(ZelPoint2d), void (*forcePressed)(ZelPoint2d), void (*pressureChanged)(ZelReal), void (*released)(ZelPoint2d));
void zel_mouse_button2__nodeInstanceTriggerUpdate(void **slot, ZelRenderedLayers window, ZelMouseButton button, ZelModifierKey modifierKey,
	void (*pressed)(ZelPoint2d), void (*forcePressed)(ZelPoint2d), void (*pressureChanged)(ZelReal), void (*released)(ZelPoint2d));
void zel_mouse_button2__nodeInstanceEvent(void **slot, ZelRenderedLayers window, ZelMouseButton button, ZelModifierKey modifierKey,
	void (*pressed)(ZelPoint2d), void (*forcePressed)(ZelPoint2d), void (*pressureChanged)(ZelReal), void (*released)(ZelPoint2d));
void zel_mouse_button2__nodeInstanceTriggerStop(void **slot);
void zel_mouse_button2__nodeInstanceFini(void **slot);

}
