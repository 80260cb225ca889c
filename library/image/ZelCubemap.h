#pragma once
/**
 * ZelCubemap: the six images of a cube's faces (front, left, right, back,
 * top, bottom), each of which may be NULL.
 *
 * A reference-counted record (ZelHeap.h) at count 0 when made; it holds one
 * reference of each face and releases them when freed. Getters lend faces
 * without retaining them. Any thread.
 */

#include "ZelImage.h"

#include <json-c/json.h>
#include "ZelTypeConvention.h"

struct _ZelCubemap
{
	ZelImage front;
	ZelImage left;
	ZelImage right;
	ZelImage back;
	ZelImage top;
	ZelImage bottom;
};
typedef struct _ZelCubemap *ZelCubemap;

ZEL_MODULE_DETAILS_DECLARE(ZelCubemap)

extern "C" {

ZelCubemap ZelCubemap_makeFromImages(ZelImage front, ZelImage left, ZelImage right, ZelImage back, ZelImage top, ZelImage bottom);

/// Faces of a NULL cube map are NULL.
ZelImage ZelCubemap_getFront(ZelCubemap cubemap);
ZelImage ZelCubemap_getLeft(ZelCubemap cubemap);
ZelImage ZelCubemap_getRight(ZelCubemap cubemap);
ZelImage ZelCubemap_getBack(ZelCubemap cubemap);
ZelImage ZelCubemap_getTop(ZelCubemap cubemap);
ZelImage ZelCubemap_getBottom(ZelCubemap cubemap);

/// {"front": …, "left", "right", "back", "top", "bottom"}: each face in the
/// pointer form of images (ZelImageJson.h), JSON null for a NULL face. NULL for a NULL cube map.
json_object *ZelCubemap_getJson(ZelCubemap cubemap);
/// The JSON text of ZelCubemap_getJson, malloc'ed ("null" for NULL).
char *ZelCubemap_getString(ZelCubemap cubemap);
/// A new cube map (count 0) of the faces the members name; a missing or
/// unreadable member gives a NULL face, and NULL JSON six NULL faces.
ZelCubemap ZelCubemap_makeFromJson(json_object *json);

/// A malloc'ed HTML table of the faces' sizes (0×0 for a NULL face; all six
/// 0×0 for a NULL cube map).
char *ZelCubemap_getSummary(ZelCubemap cubemap);

void ZelCubemap_retain(ZelCubemap cubemap);
void ZelCubemap_release(ZelCubemap cubemap);
/// The deallocator: releases the faces and frees the record.
void ZelCubemap_free(void *cubemap);

}
