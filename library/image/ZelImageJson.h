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
 * surface into a new image and signals it. The receivers below serve a
 * consumer that wants the surface's pixels in a texture of its own or on its
 * framebuffer; nothing in the program calls them.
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
#include "ZelIoSurfacePool.h"

#include <json-c/json.h>

#include <functional>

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
/// The user-data callback of a JSON object that holds the image it was read
/// as (the pointer form): releases `image` when json-c frees `json`.
void ZelImage_releaseCallback(json_object *json, void *image);

// Receivers of the surface form. Each looks the surface up by the form's id
// and size (a surface that is not waiting for a consumer, or of another
// size, is refused with a log line) and waits for its producer's drawing.
// The surface stays reserved until its consumer is done with it: the two
// that hand it out in `ioSurface` leave that to the caller, who calls
// ZelIoSurfacePool_signal when it has finished with the texture; the
// framebuffer receiver signals it itself.

/// Gives a texture for a surface of the size: GL_TEXTURE_RECTANGLE, made by the caller.
typedef std::function<GLuint(uint32_t pixelsWide, uint32_t pixelsHigh)> ZelImage_TextureProvider;
/// The provider's texture with the surface's pixels (storage of the surface's
/// size), or 0: for a form without its three members (then `provider` isn't
/// asked), a provider that gives 0, an unknown surface (the provider's
/// texture is then left empty and the caller's) or a failed copy. The size is
/// written as the form gives it, the surface when it was found (else NULL).
/// Any thread; the copy runs in a ZelGlContext_perform block.
GLuint ZelImage_resolveInterprocessJsonUsingTextureProvider(json_object *json, const ZelImage_TextureProvider &provider, uint32_t *pixelsWide,
	uint32_t *pixelsHigh, ZelIoSurface *ioSurface);
/// Fills the client's GL_TEXTURE_RECTANGLE `texture` with the surface at
/// `pixelsWide` x `pixelsHigh`: a copy of the surface when that is its size,
/// else the surface drawn stretched over new GL_RGBA8 storage of that size.
/// False for texture 0, a size out of 1 to 65,535, a form without its
/// members, an unknown surface or a failed copy or draw. The surface (NULL
/// when not found) goes to `ioSurface`. Any thread; runs in a ZelGlContext_perform block.
bool ZelImage_resolveInterprocessJsonUsingClientTexture(json_object *json, GLuint texture, int32_t pixelsWide, int32_t pixelsHigh,
	ZelIoSurface *ioSurface);
/// Draws the surface onto the framebuffer bound in the caller's current
/// context of the share group (`context`; its viewport): stretched over the
/// viewport, or at its own pixel size, centred across and from the bottom;
/// turned upside down when `flip`. Call inside a ZelGlContext_perform block
/// or a ZelGlContext_takeTurn block of the caller's own context. Signals the
/// surface. False for a form without its members, an unknown surface or
/// receiver shaders that didn't build.
bool ZelImage_resolveInterprocessJsonOntoFramebuffer(json_object *json, ZelGlContext context, bool flip, bool stretch);
/// The draw of the two receivers above, in the current context: the
/// surface's pixels (`pixelsWide` x `pixelsHigh`, its own size) over the
/// viewport. Leaves the caller's bindings as they were and no program in use.
bool ZelImage_resolveInterprocessJsonOntoFramebufferInternal(ZelIoSurface ioSurface, ZelGlContext context, uint32_t pixelsWide, uint32_t pixelsHigh,
	bool flip, bool stretch);
/// Compiles `source` as a shader of `stage` in the current context; its info log, when not empty, is logged.
GLuint CompileShader(ZelGlContext context, GLenum stage, const char *source);
/// The client free callback of images on textures that hold a surface's
/// pixels (GL_TEXTURE_RECTANGLE, from the texture pool): gives the texture
/// that `record` describes back to the pool.
void ZelImage_IOSurfaceTextureFree(ZelImage record);
}
