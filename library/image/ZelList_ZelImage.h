#pragma once
/**
 * The list of images: an instance of the generic list (ZelGenericList.h), full
 * variant. Each slot holds one reference to its image (NULL is a valid item);
 * the list's JSON carries one in-process reference per image, as
 * ZelImage_getJson does.
 *
 * Besides the generic operations it writes a list in the form in which images
 * pass between processes. Threads and failure as for every list.
 */

#include "ZelGenericList.h"
#include "ZelImage.h"
#include "ZelImageJson.h"

ZEL_LIST_DECLARE_FULL(ZelImage)

extern "C"
{
/// A new JSON array, never NULL (the caller frees it): each image's interprocess
/// form in order, JSON null for a NULL image or one that yields no surface. A
/// NULL list gives the empty array.
json_object *ZelList_ZelImage_getInterprocessJson(ZelList_ZelImage list);

/// ZelList_ZelImage_getInterprocessJson printed without added whitespace; a new
/// text, never NULL, that the caller frees.
char *ZelList_ZelImage_getInterprocessString(ZelList_ZelImage list);
}
