// Image files: decoded with FreeImage, or as HEIF and AVIF pictures when FreeImage doesn't know them.

#include "ZelImageGet.h"

#include "ZelFreeImage.h"
#include "ZelHeap.h"
#include "ZelImagePicture.h"
#include "ZelImageResize.h"
#include "ZelModuleLog.h"
#include "ZelUrl.h"
#include "ZelUrlFetch.h"

#include <FreeImage.h>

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
		// JPEG files are turned upright; CMYK files stay CMYK, so that they are refused rather than mistaken for RGB.
		int flags = type == FIF_JPEG ? JPEG_EXIFROTATE | JPEG_CMYK : type == FIF_TIFF ? TIFF_CMYK : 0;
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
