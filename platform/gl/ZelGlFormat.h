#pragma once
/**
 * Facts about GL pixel formats and the names of GL constants.
 *
 * Pure tables: no GL context is needed, any thread may call them.
 * "format" is a client pixel format (GL_BGRA, GL_LUMINANCE, ...), "internal
 * format" a texture's storage format (GL_RGBA, GL_RGBA16F_ARB, ...). Every
 * fact of a format is one row of one table (zel::gl::FormatFacts); the
 * functions below and the image library's read their rows.
 */

#include "ZelGlContext.h"

#include <cstdint>

extern "C" {

/// The client data type of 8-bit data in `format` (GL_UNSIGNED_BYTE for the
/// colour formats, GL_UNSIGNED_SHORT for depth, GL_UNSIGNED_SHORT_8_8_APPLE
/// for GL_YCBCR_422_APPLE). Unknown formats give GL_UNSIGNED_BYTE.
GLenum ZelGlTexture_getType(GLenum format);
/// Channels of a format or internal format (1 to 4). Unknown formats are logged and give 4.
unsigned int ZelGlTexture_getChannelCount(GLenum formatOrInternalFormat);
/// Bytes per channel of an internal format: 1, 2 or 4 (8-bit formats and unknown ones give 1).
unsigned int ZelGlTexture_getBytesPerChannelForInternalFormat(GLenum internalFormat);
/// Bytes a pixel takes in a texture of `internalFormat` (compressed formats
/// round up to 1). Unknown formats are logged and give 4.
unsigned int ZelGlTexture_getBytesPerPixelForInternalFormat(GLenum internalFormat);
/// Bytes a pixel of client data in `format` takes when it fills a texture of
/// `internalFormat`: the format's channels times the internal format's bytes per channel.
unsigned int ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format);
/// Whether textures of `internalFormat` keep an alpha channel.
bool ZelGlTexture_formatHasAlphaChannel(GLenum internalFormat);
/// The most bytes one texture may take on this GL; 0 means no limit (always 0 here).
uint64_t ZelGlTexture_getMaximumTextureBytes(ZelGlContext context);

/// The name of a GL constant used for formats, internal formats, targets,
/// types, wrap and filter values ("GL_BGRA", "GL_TEXTURE_2D",
/// "GL_RGBA16F_ARB", ...), or "unknown (0x%x)" for any other value.
/// A new malloc'ed text; the caller frees it.
char *ZelGl_stringForConstant(GLenum constant);

}

namespace zel::gl
{

/// What the system knows of one client format or internal format.
struct FormatFacts
{
	enum Flag : uint8_t
	{
		Alpha = 1,      ///< textures of it keep an alpha channel
		Depth = 2,      ///< a depth format
		Compressed = 4, ///< block-compressed: a pixel takes less than a byte (counted as 1)
	};

	GLenum format;
	uint8_t channels;            ///< 1 to 4
	uint8_t bytesPerChannel = 1; ///< as a texture stores it (1 for client formats but GL_DEPTH_COMPONENT)
	uint8_t flags = 0;
	/// The colour depth an image of this internal format counts, in bits per
	/// channel (8, 16 or 32); 0 for a format images do not count.
	uint8_t imageBits = 0;
	/// The client data type of 8-bit data in this format; 0 for GL_UNSIGNED_BYTE.
	GLenum clientType = 0;
	/// For a client format, the internal formats that store it at 8, 16 and
	/// 32 bits per channel; zeros for the others.
	GLenum storedAs[3] = {0, 0, 0};
	/// How an image summary describes this internal format; NULL for none.
	const char *description = nullptr;
};

/// The row of `format`, or NULL for a format the table doesn't hold.
const FormatFacts *findFormat(GLenum format);

}
