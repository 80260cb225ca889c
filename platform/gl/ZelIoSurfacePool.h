#pragma once
/**
 * Pooled surfaces: frames that cross from the renderer's shared context to a
 * window's own context without a copy.
 *
 * A surface is a GL_TEXTURE_2D texture (ZelIoSurfacePool_textureTarget;
 * internal format GL_RGBA, stored as BGRA, 8 bits per channel: the order of a
 * window's pixels, so that a software renderer copies it into a window or
 * reads it back byte for byte) in the shared context's share group, with a
 * 32-bit id that is unique in the process and a fence that marks the end of
 * the GPU work of its producer. The handle and the surface are the same record.
 *
 * Life of a surface: ZelIoSurfacePool_use hands out an idle surface of the
 * size (or makes one); the producer draws into its texture and calls
 * ZelIoSurfacePool_fence; a consumer in another context of the share group
 * calls ZelIoSurfacePool_waitForProducer before sampling it. The holder gives
 * it back with ZelIoSurfacePool_disuse: with `handedOut` false it is idle at
 * once; with `handedOut` true it stays reserved until ZelIoSurfacePool_signal
 * says its consumer has read it.
 *
 * Threads: use, fence and waitForProducer need a current GL context of the
 * share group (use: inside a ZelGlContext_perform block). The getters,
 * disuse and signal take no GL and may be called from any thread, holding any lock.
 * A handed-out surface that no consumer signals within the hand-out time-out
 * (10 s unless set) is taken back by the next ZelIoSurfacePool_use, so a
 * consumer that never reads can't pin GPU memory.
 * Surface records are never freed while the process runs, so a stale handle
 * never points to freed memory; an idle surface beyond the pool's small
 * reserve gives its texture back to the texture pool.
 */

#include "ZelGlContext.h"

#include <cstdint>

typedef struct ZelIoSurfaceInternal *ZelIoSurfacePoolHandle;
typedef struct ZelIoSurfaceInternal *ZelIoSurface;

/// The texture target, internal format and client format of every surface's texture.
constexpr GLenum ZelIoSurfacePool_textureTarget = GL_TEXTURE_2D;
constexpr GLenum ZelIoSurfacePool_internalFormat = GL_RGBA;
constexpr GLenum ZelIoSurfacePool_format = GL_BGRA;

extern "C" {

/// A surface of `width` x `height` pixels, its texture in `texture` (when not
/// NULL). NULL (logged) for a zero size or when no texture can be had.
ZelIoSurfacePoolHandle ZelIoSurfacePool_use(ZelGlContext context, uint16_t width, uint16_t height, GLuint *texture);
ZelIoSurface ZelIoSurfacePool_getIOSurfaceRef(ZelIoSurfacePoolHandle handle);
uint16_t ZelIoSurfacePool_getWidth(ZelIoSurfacePoolHandle handle);
uint16_t ZelIoSurfacePool_getHeight(ZelIoSurfacePoolHandle handle);
uint32_t ZelIoSurfacePool_getId(ZelIoSurfacePoolHandle handle);
GLuint ZelIoSurfacePool_getTexture(ZelIoSurfacePoolHandle handle);
/// The handed-out surface of id `id`, checked against the size its sender
/// stated; NULL (logged) for an unknown id, a surface that isn't handed out
/// (idle, taken back or signalled) or a size that differs. Any thread.
ZelIoSurface ZelIoSurfacePool_lookup(uint32_t id, uint64_t width, uint64_t height);
/// Sets how long a handed-out surface waits for its consumer's signal (seconds).
void ZelIoSurfacePool_setHandOutTimeout(double seconds);
/// The consumer has finished reading the surface: a handed-out surface becomes idle.
void ZelIoSurfacePool_signal(ZelIoSurface surface);
/// Gives the handle back (see above). NULL is ignored; a second give-back is logged and ignored.
void ZelIoSurfacePool_disuse(ZelIoSurfacePoolHandle handle, bool handedOut);

/// In the producer's current context, after its last draw into the surface: marks the end of that work.
void ZelIoSurfacePool_fence(ZelIoSurfacePoolHandle handle);
/// In the consumer's current context: later GL commands wait (on the GPU) for the producer's fence.
void ZelIoSurfacePool_waitForProducer(ZelIoSurfacePoolHandle handle);

/// Copies the surface's pixels: the rectangle whose bottom-left pixel is
/// (x, y), `width` x `height`, as 8-bit BGRA rows top first, `bytesPerRow`
/// apart, once its producer's fence has signalled. Inside an aside block
/// (ZelGlContext_performAside), which waits for the fence outside the GL
/// turn, or another GL block. False for a rectangle beyond the surface or a failed read.
bool ZelIoSurfacePool_readPixels(ZelIoSurfacePoolHandle handle, uint16_t x, uint16_t y, uint16_t width, uint16_t height, void *pixels, size_t bytesPerRow);

/// The surfaces in use or handed out (for tests and diagnostics).
size_t ZelIoSurfacePool_getBusyCount(void);

}
