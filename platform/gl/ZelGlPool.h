#pragma once
/**
 * Pools of GL textures and buffers in the shared context's share group.
 *
 * Taking an object (ZelGlTexturePool_use, ZelGlPool_use) needs the GL: call
 * it inside a ZelGlContext_perform block with the block's context. It hands
 * out an idle object of the same kind and size when there is one, and makes
 * a new one otherwise.
 *
 * Use counts (retain and release) are bookkeeping only: they never touch the
 * GL and take no GL lock, so they may be called from any thread, holding any
 * lock. An object whose count returns to 0 becomes idle; idle objects are
 * deleted later, inside the next pool call that has a context, when they
 * have been idle for a while or the idle ones take too much memory.
 *
 * Pool singletons are never destroyed, so releases during process exit are safe.
 */

#include "ZelGlContext.h"

#include <cstdint>
#include <functional>

/// How a pooled texture is prepared.
enum ZelGlTexturePool_AllocationType
{
	ZelGlTexturePool_NoAllocation = 0,       ///< a texture name only; the caller specifies its storage
	ZelGlTexturePool_Allocate = 1,           ///< level 0 allocated at the given size and internal format
	ZelGlTexturePool_AllocateIOSurface = 2,  ///< on a surface (not offered by this pool: gives 0)
};

/// Takes a texture of `target` (GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE) of the
/// given internal format and size, recycling an idle one of the same mode,
/// target, internal format and size. With ZelGlTexturePool_Allocate, level 0
/// is allocated with `format` as the client format, and only a texture
/// allocated from the same client format is recycled: the storage of an
/// unsized internal format matches the client format it was allocated from,
/// and uploads of another one convert every pixel. Every texture handed out
/// has linear minification and magnification filters and clamp-to-edge wrap
/// in s and t. The binding of `target` is left as it was.
/// Returns 0 (logged) for a zero size, a size beyond the GL's limit, a
/// surface request or an allocation the GL refuses. The texture comes with
/// no use: retain it (ZelGlTexture_retain) or give it back with ZelGlTexturePool_disuse.
GLuint ZelGlTexturePool_use(ZelGlContext context, ZelGlTexturePool_AllocationType mode, GLenum target, GLenum internalFormat, uint16_t width, uint16_t height, GLenum format, void *ioSurface);
/// Takes a texture as ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate,
/// GL_TEXTURE_2D, ...) does and fills it: `fill` runs with its level 0
/// bound to GL_TEXTURE_2D, beside other threads' fills, as
/// ZelGlContext_fillUploadTarget runs a fill (or, where there are no upload
/// contexts, all are busy, or when called inside a block, in an aside block,
/// one at a time). Returns the texture, complete for every context of the
/// share group and with no use (as ZelGlTexturePool_use), or 0: for a fill
/// that returns false, one that leaves a GL error (logged), or no texture
/// (logged). The textures are taken a few at a time, in one block of the
/// shared context; those not filled yet are kept for the next fills of the
/// same kind, and go back to the pool when a fill of another kind comes, or
/// once kept as long as idle textures are. Any thread.
GLuint ZelGlTexturePool_useFilled(GLenum internalFormat, uint16_t width, uint16_t height, GLenum format, const std::function<bool()> &fill);
/// Writing a texture's storage in place, without an upload: where the GL
/// draws on the processor and takes memory that the process maps too (a
/// Vulkan device of the same driver whose memory is the CPU's, shared
/// through GL_EXT_memory_object_fd), a texture's level 0 is memory the
/// writer fills directly. The software renderer samples that memory as it
/// is, so the picture is not copied into the texture again.
///
/// `write(pixels, bytesPerRow)` fills the storage: row 0 first (the bottom
/// row as the GL samples it), rows `bytesPerRow` apart, each at least
/// `rowBytes` long (at least `width` x 4: the writer may write that much of
/// every row), 8-bit RGBA. Return false to give the texture up.
typedef std::function<bool(void *pixels, size_t bytesPerRow)> ZelGlTexturePool_Writer;
/// Written textures, in use and idle, at most: each holds a file descriptor (its memory's).
constexpr size_t ZelGlTexturePool_maximumWrittenTextures = 96;
/// Takes a GL_TEXTURE_2D of `width` x `height` pixels stored as GL_RGBA8
/// (level 0 only, linear filters, clamp-to-edge in s and t), recycling an
/// idle written texture of the size, and runs `write` on the calling thread,
/// outside any block or turn, once every GL command that the shared context
/// issued before (the last readings of a recycled texture) has finished.
/// Returns the texture with one use whose last release makes it idle in
/// this pool again (ZelGlTexture_release: GL_TEXTURE_2D, GL_RGBA), complete
/// for every context of the share group; or 0 without running `write` where
/// writing in place isn't offered (ZelGlTexturePool_canWrite), for a zero
/// size or a size whose rows the storage can't hold (logged once), while
/// ZelGlTexturePool_maximumWrittenTextures are in use (logged once), and 0 when
/// `write` returns false (the texture goes back idle): the caller then fills
/// a texture otherwise. Any thread; inside a block, the wait and the write
/// hold the turn.
GLuint ZelGlTexturePool_useWritten(uint16_t width, uint16_t height, size_t rowBytes, const ZelGlTexturePool_Writer &write);
/// Whether textures can be written in place here: decided on the first call
/// (which makes the shared context), by the renderer, the extension, a
/// matching Vulkan device and a small texture written and read back; the
/// reason is logged once when not. False while turned off. Any thread.
bool ZelGlTexturePool_canWrite(void);
/// For tests and diagnostics: turns writing in place off (ZelGlTexturePool_canWrite
/// is then false) or on again. Any thread.
void ZelGlTexturePool_setWritingAllowed(bool allowed);
/// The idle written textures (for tests and diagnostics).
size_t ZelGlTexturePool_getIdleWrittenCount(void);

/// Gives back a texture taken with ZelGlTexturePool_use that holds no use, under the key it was taken with. Any thread.
void ZelGlTexturePool_disuse(ZelGlTexturePool_AllocationType mode, GLenum target, GLenum internalFormat, uint16_t width, uint16_t height, GLuint name);

/// What a client free callback learns about the texture whose last use went.
struct ZelGlTextureDescription
{
	GLuint name;
	GLenum internalFormat;
	GLenum target;
	uint64_t pixelsWide;
	uint64_t pixelsHigh;
	void *freeCallbackContext;
};
/// Called (on the thread of the last release, with no pool lock held) instead
/// of recycling the texture; the client then owns it and must not assume a GL context is current.
typedef std::function<void(const ZelGlTextureDescription &texture)> ZelGlTextureFreeCallback;

/// Adds a use of texture `name`. The first use that brings a callback decides
/// what happens at the last release: with a callback, the callback gets the
/// texture; without, the texture goes back to the pool. Any thread.
void ZelGlTexture_retain(GLuint name, ZelGlTextureFreeCallback freeCallback, void *freeCallbackContext);
/// Drops a use of texture `name`, described by the key it was made with. At
/// the last use: the callback, or the texture becomes idle under that key.
/// A texture taken as a name only (ZelGlTexturePool_NoAllocation) becomes
/// idle as one whatever mode the release names, so that the next request for
/// a name of its kind takes it again (an image made on it releases it as
/// allocated). A release without a use is logged and ignored. Any thread.
void ZelGlTexture_release(ZelGlTexturePool_AllocationType mode, GLenum target, GLenum internalFormat, uint64_t width, uint64_t height, GLuint name);
/// The uses of texture `name` (0 when it is not counted). For tests and diagnostics.
int ZelGlTexture_getUseCount(GLuint name);

/// Deletes the idle textures and buffers that have been idle for at least
/// `idleSeconds` (0 deletes all idle ones). Call inside a block.
void ZelGlPool_purge(ZelGlContext context, double idleSeconds);
/// The number of idle textures (for tests and diagnostics).
size_t ZelGlTexturePool_getIdleCount(void);

/// Kinds of pooled buffers.
enum ZelGlPool_BufferType
{
	ZelGlPool_ArrayBuffer = 0,
	ZelGlPool_ElementArrayBuffer = 1,
};

/// Takes a buffer of `bytes` bytes (0 allowed) with its storage allocated,
/// recycling an idle one of the same type and size; its contents are
/// undefined. The buffer binding is left as it was. 0 on failure (logged).
/// The buffer comes with no use: retain it.
GLuint ZelGlPool_use(ZelGlContext context, ZelGlPool_BufferType type, uint64_t bytes);
/// Adds a use of buffer `name`. Any thread.
void ZelGlPool_retainF(GLuint name, const char *file, unsigned int line, const char *function);
/// Drops a use of buffer `name` of the given type and size; at the last use
/// the buffer becomes idle. A release without a use is logged with the call site. Any thread.
void ZelGlPool_releaseF(ZelGlPool_BufferType type, uint64_t bytes, GLuint name, const char *file, unsigned int line, const char *function);
#define ZelGlPool_retain(name) ZelGlPool_retainF((name), __FILE_NAME__, __LINE__, __func__)
#define ZelGlPool_release(type, bytes, name) ZelGlPool_releaseF((type), (bytes), (name), __FILE_NAME__, __LINE__, __func__)

/// Bookkeeping of GPU memory the pools and their users allocate and free (logged when debug logging is on).
void ZelGlPool_logVRAMAllocated(uint64_t bytes);
void ZelGlPool_logVRAMFreed(uint64_t bytes);
/// Bytes allocated and not yet freed, by the counts above.
int64_t ZelGlPool_getVRAMAllocated(void);
