#pragma once
/**
 * Facts about GL pixel formats and the names of GL constants.
 *
 * Pure tables: no GL context is needed, any thread may call them.
 * "format" is a client pixel format (GL_BGRA, GL_LUMINANCE, ...), "internal
 * format" a texture's storage format (GL_RGBA, GL_RGBA16F_ARB, ...).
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
