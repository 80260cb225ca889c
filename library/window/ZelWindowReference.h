#pragma once
/**
 * ZelWindowReference: a graphics window (ZelGraphicsWindow.h) as a value, or
 * none (NULL). Retaining and releasing a reference retain and release the
 * window, which is registered with the reference-counting heap.
 *
 * JSON form: {"pointer": <the handle as a signed 64-bit integer>}; none has no
 * JSON object. The form holds no reference: serialising takes none and
 * parsing gives none back, so a value may be serialised and parsed any number
 * of times. Parsing accepts only a pointer this process serialised whose
 * window is still alive: the record of serialised windows is erased when the
 * window is destroyed, so a stale or foreign number resolves to none.
 *
 * Queries read the state the window caches on the main thread; every
 * function may be called from any thread.
 */

#include "ZelGraphicsWindow.h"

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelScreen.h"
#include "ZelText.h"

#include <json-c/json.h>

typedef void *ZelWindowReference;

extern "C" {

/// The window itself; no reference is taken.
ZelWindowReference ZelWindowReference_make(ZelGraphicsWindow *window);
json_object *ZelWindowReference_getJson(ZelWindowReference value);
json_object *ZelWindowReference_getInterprocessJson(ZelWindowReference value);
ZelWindowReference ZelWindowReference_makeFromJson(json_object *json);
char *ZelWindowReference_getString(ZelWindowReference value);
char *ZelWindowReference_getInterprocessString(ZelWindowReference value);
/// "No window", or "Title: “<title>”".
char *ZelWindowReference_getSummary(ZelWindowReference value);
void ZelWindowReference_retain(ZelWindowReference value);
void ZelWindowReference_release(ZelWindowReference value);
/// The content size in backing pixels and the backing scale factor; zeros for none.
void ZelWindowReference_getContentSize(ZelWindowReference value, ZelInteger *width, ZelInteger *height, float *backingScaleFactor);
ZelReal ZelWindowReference_getAspectRatio(ZelWindowReference value);
/// The top-left corner of the content area, in points from the top left of the primary screen.
ZelPoint2d ZelWindowReference_getPosition(ZelWindowReference value);
ZelBoolean ZelWindowReference_isFocused(ZelWindowReference value);
ZelBoolean ZelWindowReference_isFullscreen(ZelWindowReference value);
/// The realized screen the window is on (its name new, count 0); the active screen for none.
ZelScreen ZelWindowReference_getScreen(ZelWindowReference value);
void ZelWindowReference_addDragCallbacks(ZelWindowReference value, ZelGraphicsWindow_DragTrigger entered,
	ZelGraphicsWindow_DragTrigger movedTo, ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited);
void ZelWindowReference_removeDragCallbacks(ZelWindowReference value, ZelGraphicsWindow_DragTrigger entered,
	ZelGraphicsWindow_DragTrigger movedTo, ZelGraphicsWindow_DragTrigger completed, ZelGraphicsWindow_DragTrigger exited);

}

namespace zel::window
{
/// Erases `window` from the record of serialised windows (its deallocator calls this first).
void forgetSerializedWindow(const void *window);
}
