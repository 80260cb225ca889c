#pragma once
/**
 * ZelImage: a picture held in one texture of the shared GL context's share group.
 *
 * A reference-counted record (ZelHeap.h): makers return it at count 0; whoever
 * keeps it retains it. Each record holds one use of its texture in the texture
 * pool (ZelGlPool.h) from its making to its freeing; the last use gives the
 * texture back to the pool, or to the client's free callback for client-owned textures.
 *
 * Pixels can be read back into memory (ZelImage_getBuffer); each format is read
 * once and kept in the image's CPU cache until the image is freed.
 *
 * Threads: any operation from any thread. GL work runs inside
 * ZelGlContext_perform, except the filling of a new image's texture, which no
 * one else sees yet: it runs beside the shared context and other fills, in an
 * upload context (ZelGlTexturePool_useFilled; aside, one at a time, where
 * there are none), so that makers on several threads upload at once. The
 * cache lock is only ever taken inside the GL lock or without it, never the
 * other way round. Freeing an image needs no GL lock, so a release may happen
 * while holding any lock.
 *
 * Sizes: textures of the pool are at most 65,535 pixels on a side (and no
 * larger than the GL allows); makers refuse larger sizes (logged).
 */

#include "ZelColor.h"
#include "ZelImageColorDepth.h"
#include "ZelRectangle.h"
#include "ZelImageWrapMode.h"
#include "ZelTypeConvention.h"

#include "ZelGlContext.h"

#include <cstdint>
#include <functional>
#include <mutex>

struct ZelImageCpuCache;
struct ZelImageDeferral;

struct _ZelImage
{
	GLuint glTextureName;
	GLuint glInternalFormat;
	unsigned long glTextureTarget;  ///< GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE
	unsigned long pixelsWide;
	unsigned long pixelsHigh;
	float scaleFactor;  ///< pixels per point; 1 when made
	void *freeCallbackContext;  ///< the client's context for its free callback; NULL otherwise
	std::once_flag cpuQueueInitialized;
	ZelImageCpuCache *cpuCache;  ///< made once, on first use; NULL until then
	ZelImageDeferral *deferral;  ///< a deferred image's source (ZelImageSource.h); NULL for others. Its texture: ZelImage_getTexture
};
typedef struct _ZelImage *ZelImage;

/// Gets a record describing a client-owned texture whose last use went: its
/// name, internal format, target, size and the client's context. The record
/// lives for the call only.
typedef std::function<void(ZelImage texture)> ZelImage_FreeCallback;
/// Gets an uploaded buffer back when the image that kept it is freed.
typedef std::function<void(void *buffer)> ZelImage_BufferFreeCallback;

ZEL_MODULE_DETAILS_DECLARE(ZelImage)

extern "C" {

/// An image of an existing texture (GL_TEXTURE_2D). NULL for a zero name or size.
ZelImage ZelImage_make(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh);
}
/// As ZelImage_make; at the texture's last use the callback gets it instead of the pool.
ZelImage ZelImage_makeClientOwned(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh, ZelImage_FreeCallback freeCallback, void *freeCallbackContext);
/// As ZelImage_makeClientOwned, of a GL_TEXTURE_RECTANGLE texture.
ZelImage ZelImage_makeClientOwnedGlTextureRectangle(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh, ZelImage_FreeCallback freeCallback, void *freeCallbackContext);
/// Uploads `pixels` (rows bottom first, tightly packed) of client format
/// `format` (GL_BGRA, GL_RGBA, GL_RGB, GL_BGR, GL_LUMINANCE, GL_LUMINANCE_ALPHA)
/// with `colorDepth` bits per channel (8-bit unsigned bytes, 16-bit half
/// floats, 32-bit floats) into a new pooled texture. When an image is
/// returned, it owns `pixels` and gives them to `freeCallback` when freed; on
/// NULL (zero size, no texture) the buffer stays the caller's and the callback is not called.
ZelImage ZelImage_makeFromBuffer(void *pixels, GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth colorDepth, ZelImage_BufferFreeCallback freeCallback);
/// As ZelImage_makeFromBuffer with rows `bytesPerRow` bytes apart (0: tightly
/// packed). A stride that isn't a whole number of pixels (after GL row
/// alignment) or is shorter than a row is logged and gives NULL.
ZelImage ZelImage_makeFromBufferWithStride(void *pixels, GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, uint32_t bytesPerRow, ZelImageColorDepth colorDepth, ZelImage_BufferFreeCallback freeCallback);
/// Writes the image rows `firstRow` to `firstRow + rowCount - 1` (rows bottom
/// first) into `pixels`, `bytesPerRow` apart. Each row has room for a whole
/// number of groups of ZelImage_rowPixelGroup pixels, so the fill may write up
/// to the end of the last group (past the row's last pixel). False when it cannot.
constexpr uint32_t ZelImage_rowPixelGroup = 16;
typedef std::function<bool(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow)> ZelImage_RowFiller;
/// As ZelImage_makeFromBuffer, with the pixels written band by band: `fill`
/// writes each band of `bandRows` rows (the last may have fewer), from the
/// first row on, into a buffer of the calling thread that goes to the texture
/// while it is still in the processor's cache; 8-bit RGBA rows go straight
/// into the texture's own storage instead where the pool writes textures in
/// place (ZelGlTexturePool_canWrite), `bytesPerRow` apart as the storage has
/// them. The fill runs on the calling thread, and may run while a GL context
/// is current: it must not do GL work.
/// No CPU copy is kept (ZelImage_getBuffer reads the texture back). NULL for a
/// zero size, for a size beyond the pool's or no texture (logged), and when a fill fails.
ZelImage ZelImage_makeFromRows(GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth colorDepth, uint32_t bandRows, const ZelImage_RowFiller &fill);
/// The record maker behind the others: takes the texture's pool use with the callback and context.
ZelImage ZelImage_make_internal(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh, ZelImage_FreeCallback freeCallback, void *freeCallbackContext);

extern "C" {

// Copies and single-colour images, drawn by the image renderer. Each returns a
// new image (count 0) or NULL.

/// A copy as a GL_TEXTURE_2D image of `forcedWidth` x `forcedHeight` (0 keeps
/// the source's), mirrored top to bottom when `flip`, with an alpha channel
/// when the source has one or `forceAlpha`. Keeps the source's colour depth and scale factor.
ZelImage ZelImage_makeCopy(ZelImage image, bool flip, int32_t forcedWidth, int32_t forcedHeight, bool forceAlpha);
/// A copy as a GL_TEXTURE_RECTANGLE image of the same size, depth and scale factor.
ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image);

/// A pointer to the image's pixels in `requestedFormat` (rows bottom first,
/// tightly packed), read back once and then kept until the image is freed;
/// the caller must not free it. Formats: GL_LUMINANCE, GL_R16,
/// GL_DEPTH_COMPONENT16 (the only one for depth images), GL_LUMINANCE_ALPHA,
/// GL_RGB, GL_BGR, GL_RGBA, GL_BGRA, GL_RGBA16I_EXT (16-bit BGRA),
/// GL_RGBA16F_ARB (half-float BGRA), GL_RGBA32F_ARB (float BGRA). NULL (logged)
/// for other formats and failed reads; NULL for a NULL image.
const void *ZelImage_getBuffer(ZelImage image, GLenum requestedFormat);

/// The image's texture: for a deferred image (ZelImageSource.h) made and
/// filled at the first call; 0 for NULL and for a deferred image whose fill
/// failed. Code that binds an image's texture asks here rather than reading
/// glTextureName. Any thread.
GLuint ZelImage_getTexture(ZelImage image);

/// Bits per channel of the image's internal format; NULL gives 8 bits.
ZelImageColorDepth ZelImage_getColorDepth(ZelImage image);
ZelImageWrapMode ZelImage_getWrapMode(ZelImage image);
/// Sets the texture's wrap in s and t; every image on the texture sees it.
void ZelImage_setWrapMode(ZelImage image, ZelImageWrapMode wrapMode);
/// 0: nearest-neighbour sampling; any other value: linear.
void ZelImage_setSamplingMode(ZelImage image, int32_t samplingMode);

bool ZelImage_areEqual(ZelImage a, ZelImage b);
/// Channel bytes may differ by up to `tolerance`. Images that can't be read back are unequal.
bool ZelImage_areEqualWithinTolerance(ZelImage a, ZelImage b, uint8_t tolerance);
/// NULL sorts last; then by width, then by height.
bool ZelImage_isLessThan(ZelImage a, ZelImage b);
/// True for NULL, a zero size or all alpha 0. An image that can't be read back isn't empty.
bool ZelImage_isEmpty(ZelImage image);
/// Whether no pixel's luminance exceeds `threshold`. False for NULL and
/// a zero size, and for an image that can't be read back.
bool ZelImage_isBlackOrTransparent(ZelImage image, uint8_t threshold);
bool ZelImage_isPopulated(ZelImage image);

/// A malloc'ed HTML text: size, scale factor, format and texture; "No image" for NULL.
char *ZelImage_getSummary(ZelImage image);

void ZelImage_retain(ZelImage image);
void ZelImage_release(ZelImage image);
/// The deallocator: gives the texture use back and frees the CPU cache. Takes no GL lock.
void ZelImage_free(void *image);

}

extern "C" {

/// An image of one colour (straight alpha components; stored premultiplied),
/// 8 bits per channel, without alpha channel when the colour is opaque, scale
/// factor 1. NULL when a size is 0.
ZelImage ZelImage_makeColorImage(ZelColor color, uint32_t pixelsWide, uint32_t pixelsHigh);
/// The image's extent in scene units at width 2: centre (0, 0), size
/// (2, 2 x pixelsHigh / pixelsWide). NULL or a zero width gives size (2, 0).
ZelRectangle ZelImage_getRectangle(ZelImage image);

}
