#pragma once
/**
 * ZelImageRenderer: one full-frame draw of a shader into a texture.
 *
 * Every image-to-image pass (copies, colour images, resizing, rotation,
 * blurs, gradient maps, images read from JSON) draws its shader over a quad
 * that covers a new texture: a GL_TEXTURE_2D texture from the texture pool,
 * a GL_TEXTURE_RECTANGLE one, a texture the caller names, or a surface of
 * the surface pool (ZelIoSurfacePool.h) for a consumer in another context.
 *
 * Ownership: the images returned are new (count 0). The framebuffer, vertex
 * array and quad buffer the draws use are made by the first draw, in the
 * shared context, and kept until ZelImageRenderer_fini (which nothing in the
 * program calls: they live as long as the process).
 *
 * Threads: any thread. The GL work runs inside ZelGlContext_perform; the
 * shader's lock is held from its activation to its deactivation (take no
 * shader lock of your own around a render). A draw keeps the caller's
 * framebuffer binding, viewport and blending as they were.
 *
 * Failure: a zero size gives NULL without touching the GL; a side beyond
 * 65,535 pixels or the GL's limit, a shader that doesn't compile or activate,
 * or a GL error during the draw gives NULL (logged), and the output texture
 * goes back where it came from.
 */

#include "ZelImage.h"
#include "ZelShader.h"

#include <cstdint>

extern "C" {

/// Draws `shader` into a new GL_TEXTURE_2D image of the size, with the
/// colour depth asked for (an alpha channel unless the shader is opaque). The
/// image takes the scale factor of the shader's first image, else 1.
ZelImage ZelImageRenderer_render(ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth imageColorDepth);

/// The draw behind ZelImageRenderer_render. Output: a surface of the surface
/// pool when `outputToIOSurface` (given back to the pool as handed to a
/// consumer, with a fence after the draw; the result is its id); else
/// `outputToSpecifiedTexture` when not 0 (a texture of the target chosen by
/// `outputToGlTextureRectangle`, with storage of the size); else a pooled
/// texture of GL_TEXTURE_RECTANGLE when `outputToGlTextureRectangle`, of
/// GL_TEXTURE_2D otherwise (the result is its name, holding no use).
/// `outputInternalFormat`, when not NULL, receives the internal format. 0 on failure.
uint64_t ZelImageRenderer_draw_internal(ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth imageColorDepth,
	bool outputToIOSurface, bool outputToGlTextureRectangle, GLuint outputToSpecifiedTexture, GLuint *outputInternalFormat);

/// Makes the objects the draws use, when they aren't made yet (the first draw does). Any thread.
void ZelImageRenderer_init(void);
/// Gives the objects back (the quad buffer to the buffer pool; the vertex
/// array and framebuffer deleted), when they are made. A later draw makes them again. Any thread.
void ZelImageRenderer_fini(void);

/// The renderer-object form: there is no renderer object; ZelImageRenderer_make gives NULL.
void *ZelImageRenderer_make(void *argument);
/// ZelImageRenderer_render; `renderer` is ignored.
ZelImage ZelImageRenderer_draw(void *renderer, ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth imageColorDepth);
}
