/*
 * Wraps GL textures as reference-counted images and moves pixels between CPU memory and those
 * textures. The makers get or fill a texture, record it and take one use of it from the pool,
 * which ZelImage_free gives back; a deferred image starts without a texture and gets it in
 * ZelImage_getTexture on first demand. ZelImage_getBuffer reads pixels back and keeps a copy per
 * format in the image's CPU cache, and the comparing and testing functions work on those copies.
 * Where the GL lock and the cache lock are both needed, the GL lock comes first.
 */
#include "ZelImage.h"
#include "ZelImageSource.h"
#include "ZelPointerJson.h"

#include "ZelGlFormat.h"
#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

ZEL_MODULE_DETAILS(ZelImage, "{\"title\":\"Image\",\"description\":\"An image residing in GPU memory (GL Texture Object).\",\"version\":\"1.0.0\"}")

/// The image's CPU copies of its pixels, one per format key.
struct ZelImageCpuCache
{
	struct Entry
	{
		// Held until ZelImage_free, so pointers handed out by ZelImage_getBuffer last as long as
		// the image.
		void *buffer;
		// May be empty: the buffer is then left alone when the image is freed.
		ZelImage_BufferFreeCallback free;
	};
	// Guards the map once the image is shared. The buffers themselves are read without it, which
	// works because entries aren't removed before the image is freed.
	std::mutex lock;
	// Keyed by the format's name, with a suffix when the rows are padded.
	std::map<std::string, Entry> buffers;
};

namespace
{
// The largest value of 16 bits: textureFromRows narrows both sizes to uint16_t, which loses
// nothing below this limit.
constexpr unsigned long maximumPoolSize = 65535;
/// Rows filled band by band hold a whole number of these groups of pixels.
constexpr uint32_t rowPixelGroup = ZelImage_rowPixelGroup;

// Makes the cache on first use, so an image whose pixels stay on the GPU has none. The once flag
// makes threads that arrive together share one cache.
ZelImageCpuCache *cacheOf(ZelImage image)
{
	std::call_once(image->cpuQueueInitialized, [image] { image->cpuCache = new ZelImageCpuCache; });
	return image->cpuCache;
}

// Copies the name and frees the C string it came in. A constant without a name gives an empty
// string.
std::string constantName(GLenum constant)
{
	char *name = ZelGl_stringForConstant(constant);
	std::string text = name ? name : "";
	free(name);
	return text;
}

// A format missing from the table counts as not being a depth format.
bool isDepthFormat(GLenum internalFormat)
{
	const zel::gl::FormatFacts *facts = zel::gl::findFormat(internalFormat);
	return facts && (facts->flags & zel::gl::FormatFacts::Depth);
}

/// How the pixels of a requested format are read from a texture; a pixel
/// takes the requested format's channels times its bytes per channel.
struct ReadFormat
{
	// The format that callers ask ZelImage_getBuffer for.
	GLenum requested;
	// The type GL writes each channel in.
	GLenum type;
	GLenum readFormat;  ///< 0: as requested
};

// A requested format without a row here is refused. The three four-channel rows of 16 and 32 bits
// are read as GL_BGRA, so their buffers hold blue first although the requested name says RGBA.
const ReadFormat readFormats[] = {
	{GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE},
	{GL_R16, GL_UNSIGNED_SHORT, GL_RED},
	{GL_DEPTH_COMPONENT16, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT},
	{GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA},
	{GL_RGB, GL_UNSIGNED_BYTE, 0},
	{GL_BGR, GL_UNSIGNED_BYTE, 0},
	{GL_RGBA, GL_UNSIGNED_BYTE, 0},
	{GL_BGRA, GL_UNSIGNED_BYTE, 0},
	{GL_RGBA16I_EXT, GL_UNSIGNED_SHORT, GL_BGRA},
	{GL_RGBA16F_ARB, GL_HALF_FLOAT, GL_BGRA},
	{GL_RGBA32F_ARB, GL_FLOAT, GL_BGRA},
};

// Each side is tested by itself: 65535 passes and 65536 is logged and refused. Zero passes too, so
// the makers test for it before calling this.
bool sizeFitsPool(unsigned long width, unsigned long height)
{
	if (width <= maximumPoolSize && height <= maximumPoolSize)
		return true;
	ZEL_LOG_ERROR("An image of %lux%lu pixels is larger than textures can be (%lu).", width, height, maximumPoolSize);
	return false;
}

/// How client pixels of `format` at `colorDepth` are laid out and stored.
struct UploadFormat
{
	GLenum internalFormat;
	GLenum type;
	// Of the client's pixels, without any padding at the row's end.
	unsigned bytesPerPixel;
};

// A format of four channels takes 4, 8 or 16 bytes per pixel at 8, 16 and 32 bits. At 8 bits the
// GL type depends on the format; the deeper ones use half floats and floats whatever the format. A
// depth other than 16 or 32 is treated as 8.
UploadFormat uploadFormatOf(GLenum format, ZelImageColorDepth colorDepth)
{
	unsigned bytesPerChannel = colorDepth == ZelImageColorDepth_16 ? 2 : colorDepth == ZelImageColorDepth_32 ? 4 : 1;
	return {
		ZelImageColorDepth_getGlInternalFormat(format, colorDepth),
		colorDepth == ZelImageColorDepth_16 ? GL_HALF_FLOAT : colorDepth == ZelImageColorDepth_32 ? GL_FLOAT : ZelGlTexture_getType(format),
		ZelGlTexture_getChannelCount(format) * bytesPerChannel,
	};
}
}

// Checks nothing: the callers have already refused zero names and sizes. The image takes one use
// of the texture here, matched by the release in ZelImage_free.
ZelImage ZelImage_make_internal(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh, ZelImage_FreeCallback freeCallback, void *freeCallbackContext)
{
	ZelImage image = new _ZelImage{};
	image->glTextureName = glTextureName;
	image->glInternalFormat = glInternalFormat;
	// Rectangle textures pass through here as well; their maker changes the target afterwards.
	image->glTextureTarget = GL_TEXTURE_2D;
	image->pixelsWide = pixelsWide;
	image->pixelsHigh = pixelsHigh;
	image->scaleFactor = 1;
	image->freeCallbackContext = freeCallbackContext;
	image->cpuCache = nullptr;
	ZelRegisterF(image, ZelImage_free, "ZelImage", __LINE__, __func__, "image");

	// Stays empty for textures without a client callback.
	ZelGlTextureFreeCallback poolCallback;
	if (freeCallback)
		poolCallback = [freeCallback](const ZelGlTextureDescription &texture) {
			// The texture can outlive the image that brought it, since other images may use it, so
			// the client gets a temporary record rebuilt from the pool's description. It lies on
			// the stack and has no CPU cache: the callback may read it but must not keep the
			// pointer or release it.
			_ZelImage record{};
			record.glTextureName = texture.name;
			record.glInternalFormat = texture.internalFormat;
			record.glTextureTarget = texture.target;
			record.pixelsWide = texture.pixelsWide;
			record.pixelsHigh = texture.pixelsHigh;
			record.scaleFactor = 1;
			record.freeCallbackContext = texture.freeCallbackContext;
			freeCallback(&record);
		};
	ZelGlTexture_retain(glTextureName, std::move(poolCallback), freeCallbackContext);
	return image;
}

// For textures without a client callback. Returns NULL for a zero name, a zero size or a size
// above the limit.
ZelImage ZelImage_make(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh)
{
	if (!glTextureName || !pixelsWide || !pixelsHigh || !sizeFitsPool(pixelsWide, pixelsHigh))
		return nullptr;
	return ZelImage_make_internal(glTextureName, glInternalFormat, pixelsWide, pixelsHigh, nullptr, nullptr);
}

// When this returns NULL the callback is not called and the texture stays the client's to delete.
ZelImage ZelImage_makeClientOwned(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh, ZelImage_FreeCallback freeCallback, void *freeCallbackContext)
{
	if (!glTextureName || !pixelsWide || !pixelsHigh || !sizeFitsPool(pixelsWide, pixelsHigh))
		return nullptr;
	return ZelImage_make_internal(glTextureName, glInternalFormat, pixelsWide, pixelsHigh, std::move(freeCallback), freeCallbackContext);
}

ZelImage ZelImage_makeClientOwnedGlTextureRectangle(GLuint glTextureName, GLuint glInternalFormat, unsigned long pixelsWide, unsigned long pixelsHigh, ZelImage_FreeCallback freeCallback, void *freeCallbackContext)
{
	ZelImage image = ZelImage_makeClientOwned(glTextureName, glInternalFormat, pixelsWide, pixelsHigh, std::move(freeCallback), freeCallbackContext);
	// ZelImage_make_internal has set GL_TEXTURE_2D. Later binds and the release in ZelImage_free
	// use this field, so it must be right before the image is handed out.
	if (image)
		image->glTextureTarget = GL_TEXTURE_RECTANGLE;
	return image;
}

ZelImage ZelImage_makeFromBuffer(void *pixels, GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth colorDepth, ZelImage_BufferFreeCallback freeCallback)
{
	// A stride of 0 stands for rows without padding.
	return ZelImage_makeFromBufferWithStride(pixels, format, pixelsWide, pixelsHigh, 0, colorDepth, std::move(freeCallback));
}

// On success the image takes over `pixels`: they serve as its first CPU copy, and freeCallback
// runs in ZelImage_free. When NULL is returned the callback hasn't run and the buffer is still the
// caller's. A bytesPerRow of 0 means tightly packed rows.
ZelImage ZelImage_makeFromBufferWithStride(void *pixels, GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, uint32_t bytesPerRow, ZelImageColorDepth colorDepth, ZelImage_BufferFreeCallback freeCallback)
{
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	if (!pixels)
	{
		ZEL_LOG_ERROR("No pixels to upload.");
		return nullptr;
	}
	if (!sizeFitsPool(pixelsWide, pixelsHigh))
		return nullptr;

	auto [internalFormat, type, bytesPerPixel] = uploadFormatOf(format, colorDepth);

	// Row layout. GL finds each row at the row's bytes rounded up to the
	// alignment, or at the row length: pick the one that lands on bytesPerRow.
	uint64_t rowBytes = (uint64_t)pixelsWide * bytesPerPixel;
	// Three pixels of 3 bytes make 9 row bytes, which round to 12 at alignment 4 and to 16 at
	// alignment 8, so strides of 12 and 16 are met by alignment. A stride of 24 isn't, but it is 8
	// whole pixels and becomes a row length of 8. A stride of 25 fits neither way and is refused.
	auto rounded = [rowBytes](uint64_t alignment) { return (rowBytes + alignment - 1) / alignment * alignment; };
	int alignment = 1;
	int rowLength = 0;
	if (bytesPerRow == 0 || bytesPerRow == rowBytes)
		alignment = 1;
	else if (bytesPerRow % 8 == 0 && rounded(8) == bytesPerRow)
		alignment = 8;
	else if (bytesPerRow % 4 == 0 && rounded(4) == bytesPerRow)
		alignment = 4;
	else if (bytesPerRow % 2 == 0 && rounded(2) == bytesPerRow)
		alignment = 2;
	else if (bytesPerRow > rowBytes && bytesPerRow % bytesPerPixel == 0)
		rowLength = bytesPerRow / bytesPerPixel;
	else
	{
		ZEL_LOG("Not sure how to handle this stride:");
		ZEL_LOG("\t%dx%d", pixelsWide, pixelsHigh);
		ZEL_LOG("\tbytesPerRow   = %d", bytesPerRow);
		ZEL_LOG("\tbytesPerPixel = %d", bytesPerPixel);
		ZEL_LOG("\tleftoverBytes = %d", (int)((int64_t)bytesPerRow - (int64_t)rowBytes));
		return nullptr;
	}

	// Filled beside the shared context and other fills, since no one else
	// sees the texture yet, so that uploads of several threads overlap. (A
	// copy of the binding: clang before 16 lambdas capture no binding.)
	GLenum pixelType = type;
	GLuint texture = ZelGlTexturePool_useFilled(internalFormat, pixelsWide, pixelsHigh, format, [&] {
		// Pixel store settings belong to the context and outlast this call, so whatever is changed
		// here is set back to GL's defaults, 4 and 0, after the upload.
		if (alignment != 4)
			glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
		if (rowLength)
			glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
		// The pool allocated the level at this size and format; fill it.
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixelsWide, pixelsHigh, format, pixelType, pixels);
		if (alignment != 4)
			glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		if (rowLength)
			glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
		return true;
	});
	if (!texture)
		return nullptr;

	ZelImage image = ZelImage_make(texture, internalFormat, pixelsWide, pixelsHigh);
	// A request to ZelImage_getBuffer looks for the bare format name. Padded rows are therefore
	// stored under a longer key, such as the name followed by alignment=8: readers who expect
	// packed rows don't find them and get a packed copy read back from the texture.
	std::string key = constantName(format);
	if (alignment != 1)
		key += " alignment=" + std::to_string(alignment);
	if (rowLength)
		key += " rowLength=" + std::to_string(bytesPerRow);
	// The image hasn't been returned yet, so no other thread can reach its cache and the lock
	// isn't needed.
	ZelImageCpuCache *cache = cacheOf(image);
	cache->buffers[key] = {pixels, std::move(freeCallback)};
	return image;
}

namespace
{
/// A texture filled band by band by `fill` (see ZelImage_makeFromRows), or 0
/// when it can't be had or a fill fails. 8-bit RGBA rows are written in the
/// texture's own storage where the pool offers it: the texture then comes
/// with a use (`holdsUse`), which the caller gives back once it holds its own.
/// Otherwise the bands go to a pooled texture, each while still in the cache.
GLuint textureFromRows(GLenum format, GLenum internalFormat, GLenum type, uint32_t bytesPerPixel, uint32_t pixelsWide, uint32_t pixelsHigh,
	uint32_t bandRows, const ZelImage_RowFiller &fill, bool &holdsUse)
{
	// Rows of whole groups of pixels: a fill working a group at a time may write past a row's last pixel.
	uint32_t rowLength = (pixelsWide + rowPixelGroup - 1) / rowPixelGroup * rowPixelGroup;
	// Widened before multiplying, so that wide rows of large pixels don't overflow 32 bits.
	size_t bytesPerRow = (size_t)rowLength * bytesPerPixel;
	// Keeps the band buffer no larger than the picture. bandRows must be at least 1 or the loops
	// below would not advance; ZelImage_makeFromRows refuses 0 and ZelImage_getTexture raises it
	// to 1.
	bandRows = std::min(bandRows, pixelsHigh);
	holdsUse = false;

	if (format == GL_RGBA && type == GL_UNSIGNED_BYTE && bytesPerPixel == 4 && ZelGlTexturePool_canWrite())
	{
		// Tells a fill that failed from storage that wasn't to be had: when the filler was not
		// reached, the bands below are still worth trying.
		bool wrote = false;
		GLuint written = ZelGlTexturePool_useWritten((uint16_t)pixelsWide, (uint16_t)pixelsHigh, bytesPerRow, [&](void *pixels, size_t stride) {
			wrote = true;
			// For 1000 rows in bands of 256 the bands start at 0, 256, 512 and 768, and the last
			// has 232 rows. Rows are placed by the stride the pool passes in, which need not be
			// the one asked for.
			for (uint32_t row = 0; row < pixelsHigh; row += bandRows)
				if (!fill(row, std::min(bandRows, pixelsHigh - row), static_cast<uint8_t *>(pixels) + (size_t)row * stride, stride))
					return false;
			return true;
		});
		holdsUse = written != 0;
		// A fill that failed in place would fail in a band too.
		if (written || wrote)
			return written;
	}

	// One band buffer per thread, kept: a band is filled and uploaded while it is still in the cache.
	thread_local std::vector<unsigned char> band;
	// The buffer grows to the largest band this thread has needed and is reused, so its old
	// contents may remain past the current band.
	if (band.size() < bandRows * bytesPerRow)
		band.resize(bandRows * bytesPerRow);
	return ZelGlTexturePool_useFilled(internalFormat, pixelsWide, pixelsHigh, format, [&] {
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		// Counted in pixels. At alignment 1 it makes GL step exactly bytesPerRow from row to row
		// and skip the padding pixels.
		glPixelStorei(GL_UNPACK_ROW_LENGTH, (GLint)rowLength);
		bool filled = true;
		// A failed fill ends the loop instead of returning, so the pixel store settings are put
		// back on that path too.
		for (uint32_t row = 0; filled && row < pixelsHigh; row += bandRows)
		{
			uint32_t rows = std::min(bandRows, pixelsHigh - row);
			// The rows are made outside the GL turn: the shared context draws meanwhile.
			ZelGlContext_outsideTurn([&] { filled = fill(row, rows, band.data(), bytesPerRow); });
			if (filled)
				glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, pixelsWide, rows, format, type, band.data());
		}
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
		return filled;
	});
}
}

// Makes an image from rows that `fill` writes on demand. No CPU copy is kept, so a later
// ZelImage_getBuffer reads the pixels back from the texture.
ZelImage ZelImage_makeFromRows(GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth colorDepth, uint32_t bandRows, const ZelImage_RowFiller &fill)
{
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	if (!fill || !bandRows)
	{
		ZEL_LOG_ERROR("No rows to upload.");
		return nullptr;
	}
	if (!sizeFitsPool(pixelsWide, pixelsHigh))
		return nullptr;
	auto [internalFormat, type, bytesPerPixel] = uploadFormatOf(format, colorDepth);
	bool holdsUse = false;
	GLuint texture = textureFromRows(format, internalFormat, type, bytesPerPixel, pixelsWide, pixelsHigh, bandRows, fill, holdsUse);
	ZelImage image = texture ? ZelImage_make(texture, internalFormat, pixelsWide, pixelsHigh) : nullptr;
	// After ZelImage_make, so that the image already has its own use. Released earlier, the
	// texture would be without a use for a moment and open to reuse by the pool.
	if (holdsUse)
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, pixelsWide, pixelsHigh, texture);
	return image;
}

/// What a deferred image holds until its texture is filled.
struct ZelImageDeferral
{
	// Held for the whole fill: a second thread asking for the texture waits here and then finds it
	// made.
	std::mutex lock;
	std::shared_ptr<ZelImageSource> source;  ///< until filled or given up
	GLenum format = GL_BGRA;
	// Goes from false to true once. The release store pairs with the acquire loads, so a thread
	// that sees true may read the texture name without the lock.
	std::atomic<bool> settled{false};        ///< the texture is made (or can't be)
};

// Skips ZelImage_make_internal because there is no texture to take a use of: glTextureName stays 0
// until ZelImage_getTexture fills it. Format and size are checked now, so the fill can rely on
// them.
ZelImage ZelImage_makeDeferred(GLenum format, uint32_t pixelsWide, uint32_t pixelsHigh, std::shared_ptr<ZelImageSource> source)
{
	if (!pixelsWide || !pixelsHigh || !source)
		return nullptr;
	if (format != GL_BGRA && format != GL_RGBA)
	{
		ZEL_LOG_ERROR("A deferred image is made of 8-bit BGRA or RGBA rows, not %s.", constantName(format).c_str());
		return nullptr;
	}
	if (!sizeFitsPool(pixelsWide, pixelsHigh))
		return nullptr;
	ZelImage image = new _ZelImage{};
	image->glInternalFormat = ZelImageColorDepth_getGlInternalFormat(format, ZelImageColorDepth_8);
	image->glTextureTarget = GL_TEXTURE_2D;
	image->pixelsWide = pixelsWide;
	image->pixelsHigh = pixelsHigh;
	image->scaleFactor = 1;
	image->deferral = new ZelImageDeferral;
	image->deferral->source = std::move(source);
	image->deferral->format = format;
	ZelRegisterF(image, ZelImage_free, "ZelImage", __LINE__, __func__, "image");
	return image;
}

// NULL for images that aren't deferred or whose fill is over. The caller shares ownership, so the
// source stays alive even if another thread fills the image meanwhile.
std::shared_ptr<ZelImageSource> ZelImage_getDeferredSource(ZelImage image)
{
	if (!image || !image->deferral || image->deferral->settled.load(std::memory_order_acquire))
		return nullptr;
	// ZelImage_getTexture resets the pointer under this lock. If the fill finished after the test
	// above, the pointer copied here is already empty; during a fill this waits for its end.
	std::lock_guard<std::mutex> guard(image->deferral->lock);
	return image->deferral->source;
}

// The callers in this file fetch the texture before they enter ZelGlContext_perform, which keeps
// the deferral's lock from being taken inside the GL lock. A failed fill is final: the name stays
// 0 and later calls return it without trying again.
GLuint ZelImage_getTexture(ZelImage image)
{
	if (!image)
		return 0;
	ZelImageDeferral *deferral = image->deferral;
	if (!deferral || deferral->settled.load(std::memory_order_acquire))
		return image->glTextureName;
	std::lock_guard<std::mutex> guard(deferral->lock);
	// Tested again under the lock, since another thread may have filled the image while this one
	// waited.
	if (!deferral->settled.load(std::memory_order_relaxed))
	{
		auto [internalFormat, type, bytesPerPixel] = uploadFormatOf(deferral->format, ZelImageColorDepth_8);
		const std::shared_ptr<ZelImageSource> &source = deferral->source;
		bool holdsUse = false;
		GLuint texture = textureFromRows(deferral->format, internalFormat, type, bytesPerPixel, (uint32_t)image->pixelsWide, (uint32_t)image->pixelsHigh,
			std::max<uint32_t>(1, source->bandRows()),
			[&source](uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) { return source->fillRows(firstRow, rowCount, pixels, bytesPerRow); },
			holdsUse);
		if (texture)
		{
			// The image's use of it, given back when it is freed; a written texture's own use becomes the image's.
			if (!holdsUse)
				ZelGlTexture_retain(texture, nullptr, nullptr);
			image->glTextureName = texture;
		}
		else
			ZEL_LOG_ERROR("A deferred image of %lux%lu pixels has no texture: its rows couldn't be made.", image->pixelsWide, image->pixelsHigh);
		// The source goes with the fill: the picture lives in the texture now.
		deferral->source.reset();
		// Must follow the write of glTextureName, which other threads read without the lock as
		// soon as they see this flag.
		deferral->settled.store(true, std::memory_order_release);
	}
	return image->glTextureName;
}

// Registered as the heap's free function when the image is made, so it isn't called directly. It
// ends the image's use of the texture, which may live on for other images.
void ZelImage_free(void *record)
{
	ZelImage image = (ZelImage)record;
	// Done while the address still belongs to this image; after the delete, a new object could get
	// the same one.
	zel::image::forgetPointer(image);
	// Bookkeeping only: the pool defers any GL work, so no lock order is at stake here.
	ZelGlTexture_release(ZelGlTexturePool_Allocate, (GLenum)image->glTextureTarget, image->glInternalFormat, image->pixelsWide, image->pixelsHigh, image->glTextureName);
	delete image->deferral;
	if (image->cpuCache)
	{
		// Includes buffers that clients passed to ZelImage_makeFromBuffer, which end here through
		// their own callbacks.
		for (auto &entry : image->cpuCache->buffers)
			if (entry.second.free)
				entry.second.free(entry.second.buffer);
		delete image->cpuCache;
	}
	delete image;
}

// The result belongs to the image and must not be freed by the caller. The cache is tried first
// without GL, so repeated requests don't wait for the context; a miss reads the texture and stores
// the copy. NULL means an unsupported format, no texture, no memory or a GL error, and failures
// aren't cached.
const void *ZelImage_getBuffer(ZelImage image, GLenum requestedFormat)
{
	if (!image)
		return nullptr;
	if (isDepthFormat(image->glInternalFormat) && requestedFormat != GL_DEPTH_COMPONENT16)
	{
		ZEL_LOG_ERROR("Image has format GL_DEPTH_COMPONENT, which must be fetched as GL_DEPTH_COMPONENT16.");
		return nullptr;
	}
	ZelImageCpuCache *cache = cacheOf(image);
	std::string key = constantName(requestedFormat);
	{
		std::lock_guard<std::mutex> guard(cache->lock);
		auto found = cache->buffers.find(key);
		if (found != cache->buffers.end())
			return found->second.buffer;
	}

	const ReadFormat *read = nullptr;
	for (const ReadFormat &row : readFormats)
		if (row.requested == requestedFormat)
			read = &row;
	if (!read)
	{
		ZEL_LOG_ERROR("Unknown format %s.", key.c_str());
		return nullptr;
	}

	// The GL lock first, then the cache lock: the order every caller keeps.
	const void *result = nullptr;
	GLuint texture = ZelImage_getTexture(image);
	if (!texture)
		return nullptr;  // a deferred image without a texture (logged when its fill failed)
	ZelGlContext_perform([&](ZelGlContext) {
		// Looked up once more, because another thread may have read the same format between the
		// first look and this turn.
		std::lock_guard<std::mutex> guard(cache->lock);
		auto found = cache->buffers.find(key);
		if (found != cache->buffers.end())
		{
			result = found->second.buffer;
			return;
		}
		size_t rowBytes = (size_t)image->pixelsWide * ZelGlTexture_getBytesPerPixel(requestedFormat, requestedFormat);
		void *buffer = malloc(rowBytes * image->pixelsHigh);
		if (!buffer)
		{
			ZEL_LOG_ERROR("Couldn't allocate %zu bytes for the pixels.", rowBytes * image->pixelsHigh);
			return;
		}
		// Clears errors left by earlier GL work, so that the check after the read reports this
		// read alone.
		while (glGetError() != GL_NO_ERROR) {}
		// GL pads each row it writes to a multiple of 4 by default. Five pixels of 1 byte would
		// take 8 bytes a row and run past a buffer sized for 5.
		if (rowBytes % 4)
			glPixelStorei(GL_PACK_ALIGNMENT, 1);
		GLenum target = (GLenum)image->glTextureTarget;
		glBindTexture(target, texture);
		glGetTexImage(target, 0, read->readFormat ? read->readFormat : requestedFormat, read->type, buffer);
		GLenum error = glGetError();
		glBindTexture(target, 0);
		if (rowBytes % 4)
			glPixelStorei(GL_PACK_ALIGNMENT, 4);
		if (error != GL_NO_ERROR)
		{
			ZEL_LOG("OpenGL Error: %d", error);
			free(buffer);
			return;
		}
		cache->buffers[key] = {buffer, [](void *b) { free(b); }};
		result = buffer;
	});
	return result;
}

// NULL and unknown formats count as 8 bits; the latter are logged.
ZelImageColorDepth ZelImage_getColorDepth(ZelImage image)
{
	if (!image)
		return ZelImageColorDepth_8;
	const zel::gl::FormatFacts *facts = zel::gl::findFormat(image->glInternalFormat);
	switch (facts ? facts->imageBits : 0)
	{
		case 8: return ZelImageColorDepth_8;
		case 16: return ZelImageColorDepth_16;
		case 32: return ZelImageColorDepth_32;
		default:
			ZEL_LOG_ERROR("Unknown glInternalFormat %x (%s)", image->glInternalFormat, constantName(image->glInternalFormat).c_str());
			return ZelImageColorDepth_8;
	}
}

ZelImageWrapMode ZelImage_getWrapMode(ZelImage image)
{
	if (!image)
		return ZelImageWrapMode_None;
	GLint value = 0;
	GLuint texture = ZelImage_getTexture(image);
	if (!texture)
		return ZelImageWrapMode_None;
	ZelGlContext_perform([&](ZelGlContext) {
		GLenum target = (GLenum)image->glTextureTarget;
		glBindTexture(target, texture);
		// Reads the horizontal mode alone, which stands for both since ZelImage_setWrapMode sets
		// the two alike.
		glGetTexParameteriv(target, GL_TEXTURE_WRAP_S, &value);
		glBindTexture(target, 0);
	});
	return ZelImageWrapMode_makeFromGlValue(value);
}

namespace
{
// Sets one value on two parameters of the image's texture (every image on the texture sees it).
void setTextureParameters(ZelImage image, GLenum first, GLenum second, GLenum value)
{
	GLuint texture = ZelImage_getTexture(image);
	if (!texture)
		return;
	ZelGlContext_perform([&](ZelGlContext) {
		GLenum target = (GLenum)image->glTextureTarget;
		glBindTexture(target, texture);
		glTexParameteri(target, first, value);
		glTexParameteri(target, second, value);
		glBindTexture(target, 0);
		// Sends the change on its way now, so that contexts sharing the texture don't wait for
		// this one's next flush.
		glFlush();
	});
}
}

void ZelImage_setWrapMode(ZelImage image, ZelImageWrapMode wrapMode)
{
	setTextureParameters(image, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, ZelImageWrapMode_getGlValue(wrapMode));
}

void ZelImage_setSamplingMode(ZelImage image, int32_t samplingMode)
{
	// Zero selects nearest; other values select linear.
	setTextureParameters(image, GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, samplingMode == 0 ? GL_NEAREST : GL_LINEAR);
}

bool ZelImage_areEqual(ZelImage a, ZelImage b)
{
	return ZelImage_areEqualWithinTolerance(a, b, 0);
}

// Compares 8-bit BGRA copies, so differences finer than 8 bits don't show. Two NULL images are
// equal, and images whose pixels can't be read are not.
bool ZelImage_areEqualWithinTolerance(ZelImage a, ZelImage b, uint8_t tolerance)
{
	if (!a && !b)
		return true;
	if (!a || !b || a->pixelsWide != b->pixelsWide || a->pixelsHigh != b->pixelsHigh)
		return false;
	// Spares the read when both show one texture. The name must not be 0: two deferred images that
	// aren't filled yet both have 0 and may differ.
	if (a == b || (a->glTextureName && a->glTextureName == b->glTextureName))
		return true;
	const unsigned char *pa = (const unsigned char *)ZelImage_getBuffer(a, GL_BGRA);
	const unsigned char *pb = (const unsigned char *)ZelImage_getBuffer(b, GL_BGRA);
	if (!pa || !pb)
		return false;
	unsigned channelsA = ZelGlTexture_getChannelCount(a->glInternalFormat);
	unsigned channelsB = ZelGlTexture_getChannelCount(b->glInternalFormat);
	size_t pixels = (size_t)a->pixelsWide * a->pixelsHigh;
	// Works on ints, so the difference can't wrap around. With tolerance 2, the values 10 and 12
	// match and 10 and 13 don't.
	auto differs = [tolerance](int x, int y) { return abs(x - y) > tolerance; };
	auto logPixel = [&](size_t i, const unsigned char *p, const unsigned char *q, bool qGrey) {
		if (!ZelIsDebugEnabled())
			return;
		ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): RGBA %d,%d,%d,%d vs %d,%d,%d,%d",
			(long)(i % a->pixelsWide), (long)(i / a->pixelsWide), p[2], p[1], p[0], p[3],
			q[2], qGrey ? q[2] : q[1], qGrey ? q[2] : q[0], q[3]);
	};
	// A one-channel image carries its grey in red, byte 2 of a BGRA pixel, so that byte is
	// compared with blue, green and red of the colour image. Bytes 0, 0, 128, 255 thus equal the
	// colour 128, 128, 128, 255. Alpha is compared with alpha.
	if ((channelsA == 4 && channelsB == 1) || (channelsA == 1 && channelsB == 4))
	{
		bool aIsColour = channelsA == 4;
		const unsigned char *colour = aIsColour ? pa : pb;
		const unsigned char *grey = aIsColour ? pb : pa;
		for (size_t i = 0; i < pixels; ++i)
		{
			const unsigned char *c = colour + i * 4, *g = grey + i * 4;
			if (differs(c[0], g[2]) || differs(c[1], g[2]) || differs(c[2], g[2]) || differs(c[3], g[3]))
			{
				if (aIsColour)
					logPixel(i, c, g, true);
				else
				{
					// logPixel repeats the grey for its second pixel; here the grey image is the
					// first, so the message is built separately to keep a before b.
					if (ZelIsDebugEnabled())
						ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): RGBA %d,%d,%d,%d vs %d,%d,%d,%d",
							(long)(i % a->pixelsWide), (long)(i / a->pixelsWide), g[2], g[2], g[2], g[3], c[2], c[1], c[0], c[3]);
				}
				return false;
			}
		}
		return true;
	}
	// Goes byte by byte. In an image 10 pixels wide, byte 57 lies in pixel 14, at (4,1), and is
	// its green channel.
	for (size_t i = 0; i < pixels * 4; ++i)
		if (differs(pa[i], pb[i]))
		{
			if (ZelIsDebugEnabled())
			{
				const unsigned char *p = pa + i / 4 * 4, *q = pb + i / 4 * 4;
				ZEL_LOG("Difference found at pixel coordinate (%ld,%ld): abs(%d - %d) > %d (RGBA %d,%d,%d,%d vs %d,%d,%d,%d)",
					(long)(i / 4 % a->pixelsWide), (long)(i / 4 / a->pixelsWide), pa[i], pb[i], tolerance,
					p[2], p[1], p[0], p[3], q[2], q[1], q[0], q[3]);
			}
			return false;
		}
	return true;
}

// Orders by width, then height, with NULL after the images. Pixels don't count: two images of one
// size are neither less nor greater, even when they look different.
bool ZelImage_isLessThan(ZelImage a, ZelImage b)
{
	if (!a || !b)
		return a && !b;
	if (a->pixelsWide != b->pixelsWide)
		return a->pixelsWide < b->pixelsWide;
	return a->pixelsHigh < b->pixelsHigh;
}

// Empty means that no pixel has alpha, whatever its colour. An image without pixels is empty, but
// one whose pixels can't be read is not.
bool ZelImage_isEmpty(ZelImage image)
{
	if (!ZelImage_isPopulated(image))
		return true;
	const unsigned char *pixels = (const unsigned char *)ZelImage_getBuffer(image, GL_BGRA);
	if (!pixels)
		return false;
	size_t count = (size_t)image->pixelsWide * image->pixelsHigh;
	for (size_t i = 0; i < count; ++i)
		if (pixels[i * 4 + 3])
			return false;
	return true;
}

// Alpha isn't looked at: a transparent pixel passes because its premultiplied colour is 0. The
// threshold is inclusive, so at 5 a luminance of 5 passes and 6 fails. Unlike ZelImage_isEmpty,
// this is false for an image without pixels.
bool ZelImage_isBlackOrTransparent(ZelImage image, uint8_t threshold)
{
	if (!ZelImage_isPopulated(image))
		return false;
	const unsigned char *pixels = (const unsigned char *)ZelImage_getBuffer(image, GL_LUMINANCE);
	if (!pixels)
		return false;
	size_t count = (size_t)image->pixelsWide * image->pixelsHigh;
	for (size_t i = 0; i < count; ++i)
		if (pixels[i] > threshold)
			return false;
	return true;
}

bool ZelImage_isPopulated(ZelImage image)
{
	// Looks at the size alone, so a deferred image counts before it has a texture.
	return image && image->pixelsWide && image->pixelsHigh;
}

static const char *formatDescription(GLenum internalFormat)
{
	const zel::gl::FormatFacts *facts = zel::gl::findFormat(internalFormat);
	return facts && facts->description ? facts->description : "(unknown)";
}

// Centred on the origin and 2 wide, with the height following the aspect ratio: 1920 by 1080
// pixels give 1.125. NULL gives a height of 0.
ZelRectangle ZelImage_getRectangle(ZelImage image)
{
	double height = 0;
	if (image && image->pixelsWide)
		height = 2.0 * (double)image->pixelsHigh / (double)image->pixelsWide;
	return ZelRectangle_make(0, 0, 2, (float)height);
}

// Reads the texture name directly instead of through ZelImage_getTexture, so describing a deferred
// image doesn't fill it and shows ID 0 until something else does.
char *ZelImage_getSummary(ZelImage image)
{
	if (!image)
		return zel::type::copyText("No image");
	return zel::type::formatText("<div>%lu×%lu pixels @ %gx</div>\n<div>%s</div>\n<div>OpenGL: %s, %s, ID %u</div>",
		image->pixelsWide, image->pixelsHigh, image->scaleFactor, formatDescription(image->glInternalFormat),
		constantName((GLenum)image->glTextureTarget).c_str(), constantName(image->glInternalFormat).c_str(), image->glTextureName);
}

void ZelImage_retain(ZelImage image)
{
	ZelRetain(image);
}

void ZelImage_release(ZelImage image)
{
	ZelRelease(image);
}
