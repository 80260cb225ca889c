#pragma once
/**
 * ZelList: the generic list before an element type is put in, an untyped
 * reference-counted handle. It reads and writes no JSON and has no summary and
 * no list operations; retain and release go to the runtime's reference counting
 * (NULL ignored). The list instances' metadata names it as their generic module.
 */

#include "ZelTypeConvention.h"

typedef void *ZelList;

ZEL_MODULE_DETAILS_DECLARE(ZelList)

extern "C" {

/// NULL for any JSON.
ZelList ZelList_makeFromJson(json_object *json);
/// NULL (no JSON) for any value.
json_object *ZelList_getJson(ZelList value);
/// NULL (no text) for any value.
char *ZelList_getSummary(ZelList value);
/// A new malloc'ed "null" for any value.
char *ZelList_getString(ZelList value);
void ZelList_retain(ZelList value);
void ZelList_release(ZelList value);

}
