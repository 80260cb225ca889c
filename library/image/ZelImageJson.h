#pragma once
/**
 * The JSON forms of images.
 *
 * In the process: {"pointer": address}. Writing issues a handle for the image
 * (ZelRuntimeHandles.h) and takes no reference, so a text never read back
 * pins nothing. Reading accepts only an address this process wrote for an
 * image that is still alive, each written text once; the JSON object that
 * was read holds the image until it is freed. Anything else (an address from
 * outside, an image already freed, a text read twice) is refused.
 *
 * Across contexts: {"ioSurface": id, "pixelsWide", "pixelsHigh",
 * "scaleFactor"}. Writing draws the image into a surface of the surface pool
 * (ZelIoSurfacePool.h), reserved until a reader signals it (or its hand-out
 * time-out). Reading checks the id and size against the pool, copies the
 * surface into a new image and signals it.
 *
 * A colour: {"pixelsWide", "pixelsHigh", "color"} (read only).
 *
 * Ownership: images read are not retained for the caller (count 0, or held by
 * the JSON object for the pointer form). Texts are malloc'ed.
 * Threads: any thread; GL work runs in ZelGlContext_perform.
 * Failure: NULL (JSON null, the text "null") for NULL images, missing, zero or
 * oversize sizes, unknown forms, refused pointers, unknown surfaces and failed draws.
 */

#include "ZelImage.h"

#include <json-c/json.h>

extern "C" {

json_object *ZelImage_getJson(ZelImage image);
char *ZelImage_getString(ZelImage image);
json_object *ZelImage_getInterprocessJson(ZelImage image);
char *ZelImage_getInterprocessString(ZelImage image);
/// ZelImage_makeFromJsonWithDimensions(json, 0, 0).
ZelImage ZelImage_makeFromJson(json_object *json);
/// The image `json` describes. For the pointer and surface forms a non-zero
/// `pixelsWide` x `pixelsHigh` other than the image's own gives an image of
/// that size: a record on the same texture (pointer form) or a scaled copy (surface form).
ZelImage ZelImage_makeFromJsonWithDimensions(json_object *json, int32_t pixelsWide, int32_t pixelsHigh);
}
