// Image files decoded with FreeImage.

#include "ZelImageGet.h"

#include "ZelGlFormat.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelUrl.h"
#include "ZelUrlFetch.h"

#include <FreeImage.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
void logFreeImageMessage(FREE_IMAGE_FORMAT format, const char *message)
{
	if (format == FIF_UNKNOWN)
		ZEL_LOG_ERROR("%s", message);
	else
		ZEL_LOG_ERROR("%s (%s format)", message, FreeImage_GetFormatFromFIF(format));
}

/// FreeImage is set up once; its decoders run one at a time.
std::mutex &decoderLock(void)
{
	static std::mutex *lock = [] {
		FreeImage_Initialise(TRUE);
		FreeImage_SetOutputMessage(logFreeImageMessage);
		return new std::mutex;
	}();
	return *lock;
}

const char *colorTypeName(FREE_IMAGE_COLOR_TYPE type)
{
	switch (type)
	{
	case FIC_MINISWHITE: return "minIsWhite";
	case FIC_MINISBLACK: return "minIsBlack";
	case FIC_RGB: return "RGB";
	case FIC_PALETTE: return "indexed";
	case FIC_RGBALPHA: return "RGBA";
	case FIC_CMYK: return "CMYK";
	default: return "unknown";
	}
}

/// Replaces `bitmap` with `converted` (unloading the old one); false when the conversion gave nothing.
bool replace(FIBITMAP *&bitmap, FIBITMAP *converted)
{
	if (converted == bitmap)
		return converted != nullptr;
	FreeImage_Unload(bitmap);
	bitmap = converted;
	return converted != nullptr;
}

/// The image of a decoded bitmap; takes over the bitmap and the fetched bytes. Under the decoder lock.
ZelImage convertBitmap(FIBITMAP *bitmap, void *bytes, const char *url)
{
	auto fail = [&] {
		if (bitmap)
			FreeImage_Unload(bitmap);
		free(bytes);
		return (ZelImage) nullptr;
	};
	FREE_IMAGE_TYPE imageType = FreeImage_GetImageType(bitmap);
	FREE_IMAGE_COLOR_TYPE colorType = FreeImage_GetColorType(bitmap);
	ZEL_LOG_DEBUG("ImageType=%d  BPP=%u  colorType=%s", (int)imageType, FreeImage_GetBPP(bitmap), colorTypeName(colorType));

	GLenum baseFormat;
	ZelImageColorDepth depth;
	bool converted;
	switch (imageType)
	{
	case FIT_UINT16:
	case FIT_INT16:
	case FIT_UINT32:
	case FIT_INT32:
	case FIT_FLOAT:
	case FIT_DOUBLE:
		converted = replace(bitmap, FreeImage_ConvertToFloat(bitmap));
		baseFormat = GL_LUMINANCE;
		depth = ZelImageColorDepth_32;
		break;
	case FIT_RGB16:
	case FIT_RGBF:
		converted = replace(bitmap, FreeImage_ConvertToRGBF(bitmap));
		baseFormat = GL_RGB;
		depth = ZelImageColorDepth_32;
		break;
	case FIT_RGBA16:
	case FIT_RGBAF:
		converted = replace(bitmap, FreeImage_ConvertToRGBAF(bitmap));
		baseFormat = GL_RGBA;
		depth = ZelImageColorDepth_32;
		if (converted)
		{
			if (!FreeImage_GetBits(bitmap))
			{
				ZEL_LOG_ERROR("'%s': FreeImage couldn't get this image's pixel data. The file might be corrupted.", url);
				return fail();
			}
			for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y)
			{
				FIRGBAF *pixel = (FIRGBAF *)FreeImage_GetScanLine(bitmap, (int)y);
				for (unsigned x = 0; x < FreeImage_GetWidth(bitmap); ++x, ++pixel)
				{
					pixel->red *= pixel->alpha;
					pixel->green *= pixel->alpha;
					pixel->blue *= pixel->alpha;
				}
			}
		}
		break;
	default:
		depth = ZelImageColorDepth_8;
		if (colorType == FIC_MINISWHITE || colorType == FIC_MINISBLACK)
		{
			converted = replace(bitmap, FreeImage_ConvertTo8Bits(bitmap));
			baseFormat = GL_LUMINANCE;
		}
		else if (colorType == FIC_RGB || (colorType == FIC_PALETTE && !FreeImage_IsTransparent(bitmap)))
		{
			converted = replace(bitmap, FreeImage_ConvertTo24Bits(bitmap));
			baseFormat = GL_BGR;
		}
		else if (colorType == FIC_RGBALPHA || colorType == FIC_PALETTE)
		{
			converted = replace(bitmap, FreeImage_ConvertTo32Bits(bitmap));
			baseFormat = GL_BGRA;
			if (converted && !FreeImage_PreMultiplyWithAlpha(bitmap))
				ZEL_LOG_WARNING("Premultiplication failed.");
		}
		else
		{
			ZEL_LOG_ERROR("'%s': Unknown colorType %d.", url, (int)colorType);
			return fail();
		}
	}
	void *pixels = converted ? FreeImage_GetBits(bitmap) : nullptr;
	if (!pixels)
	{
		ZEL_LOG_ERROR("'%s': FreeImage couldn't get this image's pixel data. The file might be corrupted.", url);
		return fail();
	}
	unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
	unsigned bytesPerRow = width * ZelGlTexture_getBytesPerPixelForInternalFormat(ZelImageColorDepth_getGlInternalFormat(baseFormat, depth));
	bytesPerRow = (bytesPerRow + 3) / 4 * 4;
	if (bytesPerRow != FreeImage_GetPitch(bitmap))
	{
		ZEL_LOG_ERROR("'%s': Unexpected row length %u (expected %u).", url, FreeImage_GetPitch(bitmap), bytesPerRow);
		return fail();
	}
	ZelImage image = ZelImage_makeFromBufferWithStride(pixels, baseFormat, width, height, bytesPerRow, depth, [bitmap, bytes](void *) {
		FreeImage_Unload(bitmap);
		free(bytes);
	});
	if (!image)
		return fail();
	return image;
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
		std::lock_guard<std::mutex> guard(decoderLock());
		FIMEMORY *stream = FreeImage_OpenMemory((BYTE *)bytes, length);
		FREE_IMAGE_FORMAT type = length ? FreeImage_GetFileTypeFromMemory(stream, 0) : FIF_UNKNOWN;
		if (type == FIF_UNKNOWN)
		{
			ZEL_LOG_ERROR("'%s': FreeImage couldn't determine the image type. The file might not be an image, or it might be corrupted.", name);
			FreeImage_CloseMemory(stream);
			free(bytes);
			return nullptr;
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
		image = convertBitmap(bitmap, bytes, name);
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
