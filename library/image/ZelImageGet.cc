// Image files: decoded with FreeImage, or as HEIF and AVIF pictures when FreeImage doesn't know them.

#include "ZelImageGet.h"
#include "ZelImageFileSize.h"

#include "ZelFreeImage.h"
#include "ZelGlContext.h"
#include "ZelGlFormat.h"
#include "ZelHeap.h"
#include "ZelImagePicture.h"
#include "ZelImageResize.h"
#include "ZelModuleLog.h"
#include "ZelUrl.h"
#include "ZelUrlFetch.h"

#include <FreeImage.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
/// The second path, for files FreeImage doesn't know: HEIF and AVIF
/// pictures, turned upright by their orientation. Takes the bytes over.
ZelImage decodePicture(void *bytes, uint32_t length, const char *name)
{
	zel::picture::Picture picture;
	std::string reason;
	bool known = zel::picture::canDecode(bytes, length);
	bool decoded = known && zel::picture::decode(bytes, length, &picture, &reason);
	free(bytes);
	if (!decoded)
	{
		ZEL_LOG_ERROR("'%s': FreeImage couldn't determine the image type. The file might not be an image, or it might be corrupted.", name);
		if (known)
			ZEL_LOG_ERROR("'%s': The picture doesn't decode: %s.", name, reason.c_str());
		return nullptr;
	}
	int32_t orientation = picture.orientation;
	ZelImage image = zel::image::makeFromPicture(picture);
	if (!image || orientation == 1)
		return image;
	// By the EXIF orientation: 3 upside down, 8 and 6 on their sides; the
	// others (mirrored) pass the rotator unturned.
	double angle = orientation == 3 ? 180 : orientation == 8 ? 90 : orientation == 6 ? -90 : 0;
	ZelImageRotate rotator = ZelImageRotate_make();
	ZelImage_retain(image);
	ZelImage upright = ZelImageRotate_rotate(image, rotator, angle, true);
	ZelImage_release(image);
	ZelImageRotate_free(rotator);
	return upright;
}

/// The largest width and height a texture can have: the GL's limit, read
/// once (the pool's where there is no GL).
unsigned largestTextureSide(void)
{
	static const unsigned side = [] {
		GLint size = 0;
		ZelGlContext_perform([&](ZelGlContext) { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size); });
		return size > 0 ? unsigned(size) : 65535u;
	}();
	return side;
}

/// The most pixels an image may have (an 8K frame, 7680 x 4320, has fewer):
/// decoding one takes up to 16 bytes a pixel (32-bit float RGBA), half a
/// gigabyte at this size, and its texture as much again.
std::atomic<uint64_t> largestPixelCount{uint64_t(1) << 25};

/// The width and height a file declares, read before its pixels are decoded
/// (a header of a few bytes can declare gigabytes of them): by the decoder
/// reading the header alone, or by a reader of the format's header where the
/// decoder can't. Leaves the stream at its start.
zel::image::FileSize declaredSize(FREE_IMAGE_FORMAT type, FIMEMORY *stream, const uint8_t *bytes, uint32_t length, int flags,
	unsigned *width, unsigned *height)
{
	if (!FreeImage_FIFSupportsNoPixels(type))
		return zel::image::readFileSize(type, bytes, length, width, height);
	FIBITMAP *header = FreeImage_LoadFromMemory(type, stream, flags | FIF_LOAD_NOPIXELS);
	FreeImage_SeekMemory(stream, 0, SEEK_SET);
	if (!header)
		return zel::image::FileSize::Damaged;
	*width = FreeImage_GetWidth(header);
	*height = FreeImage_GetHeight(header);
	FreeImage_Unload(header);
	return zel::image::FileSize::Known;
}

}

uint64_t zel::image::setLargestPixelCount(uint64_t pixels)
{
	return largestPixelCount.exchange(pixels);
}

zel::image::LargestImage zel::image::largestImage()
{
	return LargestImage{largestTextureSide(), largestPixelCount.load()};
}

extern "C" {

ZelImage ZelImage_getFromMemory(void *bytes, uint32_t length, const char *url)
{
	if (!bytes)
		return nullptr;
	const char *name = url ? url : "";
	ZelImage image = nullptr;
	{
		std::unique_lock<std::mutex> guard(zel::image::freeImageLock());
		FIMEMORY *stream = FreeImage_OpenMemory((BYTE *)bytes, length);
		FREE_IMAGE_FORMAT type = length ? FreeImage_GetFileTypeFromMemory(stream, 0) : FIF_UNKNOWN;
		if (type == FIF_UNKNOWN)
		{
			FreeImage_CloseMemory(stream);
			guard.unlock();
			image = decodePicture(bytes, length, name);
			if (image)
				image->scaleFactor = ZelImage_getScaleFactor(url);
			return image;
		}
		if (!FreeImage_FIFSupportsReading(type))
		{
			ZEL_LOG_ERROR("'%s': FreeImage can't read this type of image.", name);
			FreeImage_CloseMemory(stream);
			free(bytes);
			return nullptr;
		}
		// Decoders that damaged files make write past their bitmap (icons), lose
		// memory (X pixmaps), hang (X bitmaps), allocate gigabytes and hang in
		// the header (OpenEXR), free memory they never allocated (Radiance), or
		// read and write through wild pointers, on a negative width or height or
		// a colour map unlike its header's, even in the header (Sun rasters):
		// files of these types are not handed to them.
		if (type == FIF_ICO || type == FIF_XPM || type == FIF_XBM || type == FIF_EXR || type == FIF_HDR || type == FIF_RAS)
		{
			ZEL_LOG_ERROR("'%s': FreeImage's decoder of %s files isn't safe on damaged files: this type of image isn't read.", name,
				FreeImage_GetFormatFromFIF(type));
			FreeImage_CloseMemory(stream);
			free(bytes);
			return nullptr;
		}
		// JPEG files are turned upright; CMYK files stay CMYK, so that they are refused rather than mistaken for RGB.
		int flags = type == FIF_JPEG ? JPEG_EXIFROTATE | JPEG_CMYK : type == FIF_TIFF ? TIFF_CMYK : 0;
		auto refuse = [&] {
			FreeImage_CloseMemory(stream);
			free(bytes);
			return nullptr;
		};
		// The blocks first: the decoder's own header read allocates what a chunk before the pixels claims.
		if (!zel::image::blocksFit(type, static_cast<const uint8_t *>(bytes), length))
		{
			ZEL_LOG_ERROR("'%s': FreeImage couldn't read this image. The file might be corrupted.", name);
			return refuse();
		}
		unsigned width = 0, height = 0;
		zel::image::FileSize size = declaredSize(type, stream, static_cast<const uint8_t *>(bytes), length, flags, &width, &height);
		if (size == zel::image::FileSize::NotReadable)
		{
			ZEL_LOG_ERROR("'%s': The size of %s files can't be read before they are decoded: this type of image isn't read.", name,
				FreeImage_GetFormatFromFIF(type));
			return refuse();
		}
		if (size == zel::image::FileSize::Damaged)
		{
			ZEL_LOG_ERROR("'%s': FreeImage couldn't read this image. The file might be corrupted.", name);
			return refuse();
		}
		if (zel::image::LargestImage largest = zel::image::largestImage(); !largest.holds(width, height))
		{
			ZEL_LOG_ERROR("'%s': The image is %ux%u pixels, larger than images can be (%u pixels a side, %llu pixels).", name, width,
				height, largest.side, (unsigned long long)largest.pixels);
			return refuse();
		}
		FIBITMAP *bitmap = FreeImage_LoadFromMemory(type, stream, flags);
		FreeImage_CloseMemory(stream);
		if (!bitmap)
		{
			ZEL_LOG_ERROR("'%s': FreeImage couldn't read this image. The file might be corrupted.", name);
			free(bytes);
			return nullptr;
		}
		image = ZelFreeImage_convertFreeImageToZelImage(bitmap, bytes, name);
	}
	if (image)
		image->scaleFactor = ZelImage_getScaleFactor(url);
	return image;
}

ZelImage ZelImage_get(const char *url)
{
	if (!url || !*url)
		return nullptr;
	void *bytes = nullptr;
	unsigned int length = 0;
	if (!ZelUrl_fetch(url, &bytes, &length))
		return nullptr;
	return ZelImage_getFromMemory(bytes, length, url);
}

float ZelImage_getScaleFactor(const char *url)
{
	if (!url)
		return 1;
	ZelUrl normalized = ZelUrl_normalize(url, 0);
	if (!normalized)
		return 1;
	ZelRetain(normalized);
	ZelText path = nullptr;
	float scale = 1;
	if (ZelUrl_getParts(normalized, nullptr, nullptr, nullptr, nullptr, &path, nullptr, nullptr) && path)
	{
		ZelRetain(path);
		const char *dot = strrchr(path, '.');
		if (dot && dot - path >= 5 && strncmp(dot - 5, "%40", 3) == 0 && dot[-2] >= '1' && dot[-2] <= '9' && dot[-1] == 'x')
			scale = (float)(dot[-2] - '0');
		ZelRelease(path);
	}
	ZelRelease(normalized);
	return scale;
}
}
