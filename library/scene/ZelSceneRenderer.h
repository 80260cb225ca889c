#pragma once
/**
 * ZelSceneRenderer: draws a tree of scene objects (ZelSceneObject.h) with
 * OpenGL into a new image or a pooled surface.
 *
 * Setting a root only records it; the next render adopts it, uploads it once
 * (a vertex array per mesh and shader pair, render lists with world matrices,
 * sorted by distance from the camera when the render has a depth buffer) and
 * every later render redraws from that state until another root is set.
 *
 * Ownership: a reference-counted record (ZelHeap.h) made at count 0;
 * ZelSceneRenderer_destroy is its deallocator. The renderer holds the pending
 * and the adopted root, its camera and the tree's lights. Rendered images are
 * new, at count 0, and own their textures; a surface is the caller's until it
 * gives it back to the pool (ZelIoSurfacePool.h).
 *
 * Threads: setting the root, the camera name and the projection, reading the
 * root and rendering may be called from any thread; they take the renderer's
 * lock (not re-entrant). Renders of one renderer come from one thread at a
 * time. Lock order: the renderer's lock, then shader locks; a render takes
 * the GL lock first (it runs inside ZelGlContext_perform) and the renderer's
 * lock inside it, so nothing may hold the renderer's lock while waiting for
 * the GL.
 *
 * GL state: a render leaves the shared context in the state it is handed out
 * in (ZelGlContext.h), with framebuffer 0 bound and no texture attached to the
 * renderer's framebuffers.
 *
 * Failure: a render that cannot be made (no size, no texture from the pool,
 * an incomplete framebuffer, a failed multisample resolve) reports failure:
 * null images or a null surface, never a blank result as success. Objects
 * that cannot be drawn (no mesh or shader, a shader that doesn't activate) are
 * skipped and the render goes on.
 */

#include "ZelImageColorDepth.h"
#include "ZelIoSurfacePool.h"
#include "ZelSceneObject.h"

#include <cstdint>

typedef struct ZelSceneRendererInternal *ZelSceneRenderer;

/// The lights of each kind passed to the shaders (the size of the lighting
/// library's light arrays); further lights of a kind are not passed.
constexpr uint64_t ZelSceneRenderer_maximumLightCount = 20;

extern "C" {
/// A renderer with the default camera, no root and a 0 x 0 viewport.
ZelSceneRenderer ZelSceneRenderer_make(float backingScaleFactor);
/// The deallocator: releases the roots, camera and lights and deletes the GL objects.
void ZelSceneRenderer_destroy(void *renderer);
/// Records `root` (retained) for the next render to adopt. No GL.
void ZelSceneRenderer_setRootSceneObject(ZelSceneRenderer renderer, ZelSceneObject root);
/// The adopted root (not the pending one), RETAINED for the caller (who
/// releases it), read under the renderer's lock; NULL with `isValid` false
/// before the first render has adopted a root.
ZelSceneObject ZelSceneRenderer_getRootSceneObject(ZelSceneRenderer renderer, bool *isValid);
/// The camera chosen at the next adoption or projection: the first camera whose name contains `cameraName`.
void ZelSceneRenderer_setCameraName(ZelSceneRenderer renderer, ZelText cameraName, bool useLeftCamera);
/// Stores the render size, chooses the camera and rebuilds the matrices.
void ZelSceneRenderer_regenerateProjectionMatrix(ZelSceneRenderer renderer, uint32_t width, uint32_t height);
/// The projection matrix (16 floats, column-major) as last built; for tests and diagnostics.
void ZelSceneRenderer_getProjectionMatrix(ZelSceneRenderer renderer, float *matrix);

/// Whether upright rectangles (quads drawn unturned under a camera that
/// neither turns nor foreshortens) are drawn with each edge moved to the
/// nearest pixel boundary: at most half a pixel, so that a window of such
/// objects needs no multisampling. Off by default.
void ZelSceneRenderer_setAlignsToPixels(ZelSceneRenderer renderer, bool aligns);

/// One frame of the adopted tree into the bound framebuffer. Called by a
/// render, inside a ZelGlContext_perform block, with the renderer's lock held.
void ZelSceneRenderer_draw(ZelSceneRenderer renderer, ZelGlContext context);

/// Debugging: checks that the bound vertex array's attribute `attributeLocation`
/// reads only inside `mesh`'s buffers (enabled, bound to the mesh's buffer,
/// float or unsigned data, every element index's data within the buffer).
/// Logs each fault; true when there was none. Inside a GL block, the vertex array bound.
bool ZelSceneRenderer_checkDataBounds(ZelGlContext context, ZelMesh mesh, GLint attributeLocation);

/// Renders into a new GL_TEXTURE_2D image of the viewport's size (and, when
/// `depthImage` is given, a depth image, whose values run from 0 near to 1
/// far, or the reverse with `invertDepthImage`). `multisample` samples per
/// pixel (capped at what the GL supports; 0 and 1 render without). On failure both outputs are NULL.
void ZelSceneRenderer_renderToImage(ZelSceneRenderer renderer, ZelImage *image, ZelImageColorDepth imageColorDepth, int32_t multisample,
									ZelImage *depthImage, bool invertDepthImage);
/// The samples a pixel had in the last render: 0 when it was not multisampled,
/// which includes a tree that multisampling would leave unchanged.
int32_t ZelSceneRenderer_getLastSampleCount(ZelSceneRenderer renderer);
/// How many times the renderer has given its multisampled buffers storage:
/// once per size, format and sample count renders change to, not per render.
/// For tests and diagnostics.
uint64_t ZelSceneRenderer_getMultisampleStorageCount(ZelSceneRenderer renderer);
/// How many objects the renderer has drawn as plain copies of their image's
/// texels: an unlit image of alpha 1 drawn first over the render's clear into
/// an 8-bit target, which gives the same pixels (ZelShader_makeUnlitImageCopyShader)
/// and which a software renderer copies many times faster. For tests and diagnostics.
uint64_t ZelSceneRenderer_getImageCopyDrawCount(ZelSceneRenderer renderer);
/// The pixels the last render drew: all of them, or, for a render without a
/// depth image after another like it, only the box around what changed
/// between the two (the rest copied from the last). For tests and diagnostics.
uint64_t ZelSceneRenderer_getLastRedrawnPixels(ZelSceneRenderer renderer);
/// Draws the root set last without the GL, when it is a scene that allows it:
/// one picture of a deferred image (ZelImageSource.h) of an opaque source,
/// upright on whole pixels inside the viewport under an unlit image shader
/// (any alpha), with normal blending, and nothing else that draws a pixel (no
/// other drawn object, no camera, texts of spaces only). Writes the viewport's
/// `width` x `height` 8-bit BGRA pixels (false for another size), rows top
/// first, `bytesPerRow` apart: the picture scaled
/// into its place (bilinear, within a few levels of the GL's sampling), transparent black
/// elsewhere. False, writing nothing that counts, for any other scene: render it
/// through the GL. Any thread; takes no GL and leaves the image without a texture.
bool ZelSceneRenderer_drawAsPixels(ZelSceneRenderer renderer, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height);
/// The frames drawn by ZelSceneRenderer_drawAsPixels. For tests and diagnostics.
uint64_t ZelSceneRenderer_getPixelDrawCount(ZelSceneRenderer renderer);
/// Renders into a pooled surface of the viewport's size; NULL on failure (the surface goes back).
ZelIoSurfacePoolHandle ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer renderer, ZelImageColorDepth imageColorDepth, int32_t multisample,
														  bool includeDepth);
/// The core of both renders, inside a ZelGlContext_perform block: a colour
/// texture of 0 is taken from the pool (and given back on failure); a depth
/// texture is taken when `outputDepthTexture` is given. True when the scene was drawn into them.
bool ZelSceneRenderer_renderInternal(ZelSceneRenderer renderer, ZelGlContext context, GLuint *outputTexture, GLenum target, GLenum internalFormat,
									 int32_t multisample, GLuint *outputDepthTexture, bool invertDepthImage);
}

/// The internal format of depth textures and multisampled depth storage.
constexpr GLenum ZelSceneRenderer_depthInternalFormat = GL_DEPTH_COMPONENT24;
