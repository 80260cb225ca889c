#pragma once
/**
 * ZelDragEvent: one phase of a file drag onto a window (entered, moved,
 * dropped, left): the pointer in the window view's framework coordinates and
 * the dragged files as normalized URLs, in the order the drag lists them.
 *
 * A plain structure passed by value; its one heap member is `urls` (which may
 * be absent), and retain and release act on it. ZelDragEvent_make stores the
 * list without retaining it.
 *
 * A window keeps one trigger set per phase, made as
 *   new ZelTriggerSet<ZelDragEvent>(ZelDragEvent_retain, ZelDragEvent_release)
 * so that an event fired with a new list (count 0) is freed once no trigger
 * kept it (ZelTriggerSet.h).
 *
 * Everything may run on any thread.
 */

#include "ZelList_ZelUrl.h"
#include "ZelPoint2d.h"
#include "ZelTypeConvention.h"

#include <string>
#include <vector>

typedef struct ZelDragEvent
{
	ZelPoint2d position;  ///< framework coordinates of the window's view
	ZelList_ZelUrl urls;  ///< the dragged files; NULL when absent
} ZelDragEvent;

ZEL_MODULE_DETAILS_DECLARE(ZelDragEvent)

extern "C" {

ZelDragEvent ZelDragEvent_make(ZelPoint2d position, ZelList_ZelUrl urls);
/// "position" ((0, 0) when absent) and "urls" (no list when absent).
ZelDragEvent ZelDragEvent_makeFromJson(json_object *json);
/// {"position", then "urls" only when the list exists}.
json_object *ZelDragEvent_getJson(ZelDragEvent event);
char *ZelDragEvent_getString(ZelDragEvent event);
char *ZelDragEvent_getSummary(ZelDragEvent event);
bool ZelDragEvent_areEqual(ZelDragEvent a, ZelDragEvent b);
/// Positions first, then the URL lists.
bool ZelDragEvent_isLessThan(ZelDragEvent a, ZelDragEvent b);
void ZelDragEvent_retain(ZelDragEvent event);
void ZelDragEvent_release(ZelDragEvent event);

}

namespace zel::input
{
/// The event of a drop at `position` of the files at `paths` (absolute
/// paths, as the window system gives them): each becomes a file URL; the
/// list is new (count 0).
ZelDragEvent makeDragEvent(ZelPoint2d position, const std::vector<std::string> &paths);
}
