// Images and FreeImage bitmaps, both ways.

#include "ZelFreeImage.h"

#include "ZelGlFormat.h"
#include "ZelModuleLog.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The message is passed as an argument to "%s", never as the format itself, so a percent sign in
// it is printed as it stands.
extern "C" void ZelFreeImage_error(FREE_IMAGE_FORMAT format, const char *message)
{
	if (format == FIF_UNKNOWN)
		ZEL_LOG_ERROR("%s", message);
	else
		ZEL_LOG_ERROR("%s (%s format)", message, FreeImage_GetFormatFromFIF(format));
}

extern "C" void ZelFreeImage_init(void)
{
	// A thread that arrives while another is still setting FreeImage up waits here, so nobody
	// returns before the message handler is in place.
	static std::once_flag once;
	std::call_once(once, [] {
		FreeImage_Initialise(TRUE);
		FreeImage_SetOutputMessage(ZelFreeImage_error);
	});
}

// Setting up before returning means that whoever locks this mutex finds FreeImage ready. The mutex
// isn't recursive: a thread that already holds it must not lock it again.
std::mutex &zel::image::freeImageLock(void)
{
	static std::mutex *lock = new std::mutex;  // never destroyed: decodes may run during exit
	ZelFreeImage_init();
	return *lock;
}

namespace
{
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

/// The bitmap's kind, its ICC profile and its EXIF colour space, when debug logging is on.
void logBitmap(FIBITMAP *bitmap)
{
	// Leaves before the profile and metadata lookups, which serve the log line alone.
	if (!ZelIsDebugEnabled())
		return;
	FIICCPROFILE *profile = FreeImage_GetICCProfile(bitmap);
	FITAG *colorSpace = nullptr;
	const char *colorSpaceText = "(null)";
	if (FreeImage_GetMetadata(FIMD_EXIF_EXIF, bitmap, "ColorSpace", &colorSpace) && colorSpace)
		colorSpaceText = FreeImage_TagToString(FIMD_EXIF_EXIF, colorSpace, nullptr);
	ZEL_LOG("ImageType=%d  BPP=%u  colorType=%s  Profile=%s(%d)  EXIF_ColorSpace=%s", (int)FreeImage_GetImageType(bitmap), FreeImage_GetBPP(bitmap),
		colorTypeName(FreeImage_GetColorType(bitmap)), profile && (profile->flags & FIICC_COLOR_IS_CMYK) ? "CMYK" : "RGB",
		profile ? (int)profile->size : 0, colorSpaceText);
}

/// Replaces `bitmap` with `converted` (unloading the old one); false when the conversion gave nothing.
bool replace(FIBITMAP *&bitmap, FIBITMAP *converted)
{
	// If a conversion hands back the same bitmap, unloading it would leave `bitmap` pointing at
	// freed memory.
	if (converted == bitmap)
		return converted != nullptr;
	FreeImage_Unload(bitmap);
	bitmap = converted;
	return converted != nullptr;
}

/// `value` divided by `alpha` / `full`, clamped to 0 ... `full`; 0 where alpha is 0 (nothing is there).
template <class T>
T unpremultiplied(T value, T alpha, double full)
{
	if (alpha == 0)
		return 0;
	return (T)std::clamp(std::round((double)value * full / (double)alpha), 0.0, full);
}
}

// Converts the bitmap to one of a few pixel layouts, then wraps its memory in an image without
// copying the pixels first. Each early exit goes through `fail`, because the bitmap and the bytes
// belong to this function from the moment it is called.
extern "C" ZelImage ZelFreeImage_convertFreeImageToZelImage(FIBITMAP *bitmap, void *fetchedBytes, const char *url)
{
	// Captures by reference, so it sees the bitmap as `replace` last left it: the converted one,
	// or NULL after a failed conversion. The fetched bytes are freed even when no bitmap was
	// given.
	auto fail = [&] {
		if (bitmap)
			FreeImage_Unload(bitmap);
		free(fetchedBytes);
		return (ZelImage) nullptr;
	};
	if (!bitmap)
		return fail();
	const char *name = url ? url : "";
	logBitmap(bitmap);
	FREE_IMAGE_TYPE imageType = FreeImage_GetImageType(bitmap);
	FREE_IMAGE_COLOR_TYPE colorType = FreeImage_GetColorType(bitmap);

	GLenum baseFormat;
	ZelImageColorDepth depth;
	bool converted;
	switch (imageType)
	{
	// Single-channel types of different widths and signs share one path: they become 32-bit floats
	// and are treated as luminance.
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
			// FreeImage can hold a bitmap that has a header but no pixels. This has to be found
			// out before the loop below writes through the scan lines.
			if (!FreeImage_GetBits(bitmap))
			{
				ZEL_LOG_ERROR("'%s': FreeImage couldn't get this image's pixel data. The file might be corrupted.", name);
				return fail();
			}
			// Premultiplied by hand, because FreeImage_PreMultiplyWithAlpha handles 32-bit
			// bitmaps, not float ones. A red of 0.8 at alpha 0.5 becomes 0.4; alpha itself stays
			// as it is.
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
		// Ordinary bitmaps are sorted by colour type. A palette picture goes to 24 bits when it is
		// opaque, and falls through to the 32-bit branch when it has transparency, so its alpha
		// isn't lost.
		depth = ZelImageColorDepth_8;
		if (colorType == FIC_MINISWHITE || colorType == FIC_MINISBLACK)
		{
			converted = replace(bitmap, FreeImage_ConvertTo8Bits(bitmap));
			baseFormat = GL_LUMINANCE;
		}
		else if (colorType == FIC_RGB || (colorType == FIC_PALETTE && !FreeImage_IsTransparent(bitmap)))
		{
			// FreeImage stores 8-bit colour in blue, green, red order on little-endian machines,
			// hence GL_BGR here and GL_BGRA below.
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
			// CMYK bitmaps end up here, since none of the branches above accepts their colour
			// type.
			ZEL_LOG_ERROR("'%s': Unknown colorType %d.", name, (int)colorType);
			return fail();
		}
	}
	// A failed conversion and a bitmap without pixels meet in the same check, so the bitmap is
	// never asked for its bits when it is NULL.
	void *pixels = converted ? FreeImage_GetBits(bitmap) : nullptr;
	if (!pixels)
	{
		ZEL_LOG_ERROR("'%s': FreeImage couldn't get this image's pixel data. The file might be corrupted.", name);
		return fail();
	}
	unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
	unsigned bytesPerRow = width * ZelGlTexture_getBytesPerPixelForInternalFormat(ZelImageColorDepth_getGlInternalFormat(baseFormat, depth));
	// Rounds the row up to a multiple of 4 bytes, as FreeImage pads its rows. A BGR row of 5
	// pixels has 15 bytes and becomes 16.
	bytesPerRow = (bytesPerRow + 3) / 4 * 4;
	// The image is told this stride, so if it differed from the bitmap's real pitch, each row
	// would be read from the wrong place.
	if (bytesPerRow != FreeImage_GetPitch(bitmap))
	{
		ZEL_LOG_ERROR("'%s': Unexpected row length %u (expected %u).", name, FreeImage_GetPitch(bitmap), bytesPerRow);
		return fail();
	}
	// `pixels` points into the bitmap, so the bitmap has to live as long as the image's buffer.
	// From here the callback owns the bitmap and the bytes; it captures both pointers by value
	// because it runs after this function has returned.
	ZelImage image = ZelImage_makeFromBufferWithStride(pixels, baseFormat, width, height, bytesPerRow, depth, [bitmap, fetchedBytes](void *) {
		FreeImage_Unload(bitmap);
		free(fetchedBytes);
	});
	if (!image)
		return fail();
	return image;
}

// Picks a read-back format from the image's internal format and depth, reads the pixels in it, and
// copies them row by row into a new bitmap of the matching FreeImage type. `unpremultiply` affects
// the RGBA outputs; the grey ones have no alpha to divide by.
extern "C" FIBITMAP *ZelFreeImage_convertZelImageToFreeImage(ZelImage image, bool allowFloat, bool unpremultiply)
{
	if (!image)
		return nullptr;
	// Needed here as well, because this may be the first use of FreeImage in the process.
	ZelFreeImage_init();
	ZelImageColorDepth depth = ZelImage_getColorDepth(image);
	int bitsPerChannel = depth == ZelImageColorDepth_32 ? 32 : depth == ZelImageColorDepth_16 ? 16 : 8;
	GLenum internalFormat = image->glInternalFormat;
	if (ZelIsDebugEnabled())
	{
		char *name = ZelGl_stringForConstant(internalFormat);
		ZEL_LOG("Input format : %s (depth = %dbpc)", name, bitsPerChannel);
		free(name);
	}
	// The order of the tests matters. Depth and luminance come first, so a GL_LUMINANCE32F_ARB
	// image is read as 16-bit grey even with `allowFloat`. A 32-bit RGBA image is read as floats
	// with `allowFloat` and as 16-bit integers without it.
	GLenum readFormat = GL_BGRA;
	if (internalFormat == GL_DEPTH_COMPONENT)
		readFormat = GL_DEPTH_COMPONENT16;
	else if (internalFormat == GL_LUMINANCE || internalFormat == GL_LUMINANCE16F_ARB || internalFormat == GL_LUMINANCE32F_ARB)
		readFormat = GL_R16;
	else if (depth == ZelImageColorDepth_16 || internalFormat == GL_LUMINANCE_ALPHA16F_ARB)
		readFormat = GL_RGBA16I_EXT;
	else if (depth == ZelImageColorDepth_32)
		readFormat = allowFloat ? GL_RGBA32F_ARB : GL_RGBA16I_EXT;
	const void *buffer = ZelImage_getBuffer(image, readFormat);
	if (!buffer)
	{
		ZEL_LOG_ERROR("Couldn't get pixels.");
		return nullptr;
	}
	int width = (int)image->pixelsWide, height = (int)image->pixelsHigh;
	const char *unpremultipliedText = unpremultiply ? " (unpremultiplied)" : "";
	// Grey with alpha has no single-channel output here: it is written as RGBA with the red value
	// repeated in green and blue.
	const char *monoText = internalFormat == GL_LUMINANCE_ALPHA16F_ARB || internalFormat == GL_LUMINANCE_ALPHA32F_ARB ? " (mono)" : "";
	bool mono = *monoText != 0;
	FIBITMAP *bitmap = nullptr;
	if (readFormat == GL_BGRA)
	{
		ZEL_LOG_DEBUG("Output format: RGBA 8bpc integer%s", unpremultipliedText);
		bitmap = FreeImage_AllocateT(FIT_BITMAP, width, height, 32, 0xFF, 0xFF00, 0xFF0000);
		if (!bitmap)
			return nullptr;
		const auto *from = static_cast<const uint8_t *>(buffer);
		for (int y = 0; y < height; ++y)
		{
			BYTE *to = FreeImage_GetScanLine(bitmap, y);
			// The buffer's rows are packed at width * 4 bytes, while the bitmap's scan lines are
			// addressed through FreeImage, so rows are copied one at a time. Row y goes to scan
			// line y, with no flip.
			const uint8_t *row = from + (size_t)y * (size_t)width * 4;
			if (!unpremultiply)
				memcpy(to, row, (size_t)width * 4);
			else
				for (int x = 0; x < width * 4; x += 4)
				{
					// Channels 0 to 2 are colour and 3 is alpha. Alpha is the divisor and is
					// copied unchanged.
					for (int c = 0; c < 3; ++c)
						to[x + c] = unpremultiplied<uint8_t>(row[x + c], row[x + 3], 255);
					to[x + 3] = row[x + 3];
				}
		}
	}
	else if (readFormat == GL_DEPTH_COMPONENT16 || readFormat == GL_R16)
	{
		ZEL_LOG_DEBUG("Output format: mono 16bpc integer");
		bitmap = FreeImage_AllocateT(FIT_UINT16, width, height, 16);
		if (!bitmap)
			return nullptr;
		// A row of 3 pixels takes 6 bytes in the buffer but 8 in the bitmap, where rows are padded
		// to 4 bytes; one copy of the whole block would shift the later rows.
		for (int y = 0; y < height; ++y)
			memcpy(FreeImage_GetScanLine(bitmap, y), static_cast<const uint8_t *>(buffer) + (size_t)y * (size_t)width * 2, (size_t)width * 2);
	}
	else if (readFormat == GL_RGBA16I_EXT)
	{
		ZEL_LOG_DEBUG("Output format: RGBA 16bpc integer%s%s", unpremultipliedText, monoText);
		bitmap = FreeImage_AllocateT(FIT_RGBA16, width, height, 64, 0xFF, 0xFF00, 0xFF0000);
		if (!bitmap)
			return nullptr;
		const auto *from = static_cast<const uint16_t *>(buffer);  // BGRA
		for (int y = 0; y < height; ++y)
		{
			auto *to = reinterpret_cast<FIRGBA16 *>(FreeImage_GetScanLine(bitmap, y));
			for (int x = 0; x < width; ++x)
			{
				const uint16_t *p = from + ((size_t)y * (size_t)width + (size_t)x) * 4;
				// Unlike the 8-bit case, FIRGBA16 holds red first, so p[2] and p[0] change places
				// and a plain memcpy would swap red and blue.
				uint16_t red = p[2], green = mono ? p[2] : p[1], blue = mono ? p[2] : p[0], alpha = p[3];
				if (unpremultiply)
				{
					red = unpremultiplied<uint16_t>(red, alpha, 65535);
					green = unpremultiplied<uint16_t>(green, alpha, 65535);
					blue = unpremultiplied<uint16_t>(blue, alpha, 65535);
				}
				to[x] = FIRGBA16{red, green, blue, alpha};
			}
		}
	}
	else
	{
		ZEL_LOG_DEBUG("Output format: RGBA 32bpc float%s%s", unpremultipliedText, monoText);
		bitmap = FreeImage_AllocateT(FIT_RGBAF, width, height, 128);
		if (!bitmap)
			return nullptr;
		const auto *from = static_cast<const float *>(buffer);  // BGRA
		for (int y = 0; y < height; ++y)
		{
			auto *to = reinterpret_cast<FIRGBAF *>(FreeImage_GetScanLine(bitmap, y));
			for (int x = 0; x < width; ++x)
			{
				const float *p = from + ((size_t)y * (size_t)width + (size_t)x) * 4;
				// The same reordering as for 16-bit pixels, since FIRGBAF also starts with red.
				float red = p[2], green = mono ? p[2] : p[1], blue = mono ? p[2] : p[0], alpha = p[3];
				// No clamping for floats; where alpha is 0 the colour stays 0, not NaN.
				if (unpremultiply && alpha != 0)
				{
					red /= alpha;
					green /= alpha;
					blue /= alpha;
				}
				to[x] = FIRGBAF{red, green, blue, alpha};
			}
		}
	}
	return bitmap;
}
