#pragma once
/**
 * The file-drag classes: one registers its four drag triggers with the window
 * named by its rendered-layers input (and moves them when another window is
 * named), so that the window fires them as files are dragged onto it; the
 * other splits a drag event into its position and its URLs. Entry points
 * follow the node-class contract (ZelNodeClass.h). The window fires the
 * triggers on the serial queue of its set of drag triggers.
 */

#include "ZelDragEvent.h"
#include "ZelList_ZelText.h"
#include "ZelPoint2d.h"
#include "ZelRenderedLayers.h"

extern "C" {

void *zel_ui_drag_file2__nodeInstanceInit(void);
void zel_ui_drag_file2__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers window, void (*dragEntered)(ZelDragEvent),
	void (*dragMovedTo)(ZelDragEvent), void (*dragCompleted)(ZelDragEvent), void (*dragExited)(ZelDragEvent));
void zel_ui_drag_file2__nodeInstanceEvent(void **slot, ZelRenderedLayers window, void (*dragEntered)(ZelDragEvent),
	void (*dragMovedTo)(ZelDragEvent), void (*dragCompleted)(ZelDragEvent), void (*dragExited)(ZelDragEvent));
void zel_ui_drag_file2__nodeInstanceTriggerStop(void **slot);
void zel_ui_drag_file2__nodeInstanceFini(void **slot);

void zel_ui_get_drag__nodeEvent(ZelDragEvent drag, ZelPoint2d *position, ZelList_ZelText *urls);

}
