#include "ZelGlFormat.h"

#include "ZelLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define GL_FORMAT_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGlFormat", __LINE__, __func__, __VA_ARGS__)

namespace
{
struct ConstantName
{
	GLenum value;
	const char *name;
};

#define NAME(constant) {constant, #constant}
// Where two names share a value, the first one listed is the one given.
const ConstantName constantNames[] = {
	NAME(GL_NONE),
	// Targets.
	NAME(GL_TEXTURE_1D),
	NAME(GL_TEXTURE_2D),
	NAME(GL_TEXTURE_3D),
	NAME(GL_TEXTURE_RECTANGLE),
	NAME(GL_TEXTURE_CUBE_MAP),
	NAME(GL_TEXTURE_2D_MULTISAMPLE),
	NAME(GL_RENDERBUFFER),
	NAME(GL_ARRAY_BUFFER),
	NAME(GL_ELEMENT_ARRAY_BUFFER),
	// Client formats.
	NAME(GL_RED),
	NAME(GL_GREEN),
	NAME(GL_BLUE),
	NAME(GL_ALPHA),
	NAME(GL_RG),
	NAME(GL_RGB),
	NAME(GL_BGR),
	NAME(GL_RGBA),
	NAME(GL_BGRA),
	NAME(GL_LUMINANCE),
	NAME(GL_LUMINANCE_ALPHA),
	NAME(GL_DEPTH_COMPONENT),
	NAME(GL_DEPTH_STENCIL),
	NAME(GL_YCBCR_422_APPLE),
	// Internal formats.
	NAME(GL_R8),
	NAME(GL_R16),
	NAME(GL_RG8),
	NAME(GL_ALPHA8),
	NAME(GL_LUMINANCE8),
	NAME(GL_LUMINANCE16),
	NAME(GL_LUMINANCE8_ALPHA8),
	NAME(GL_RGB8),
	NAME(GL_RGB16),
	NAME(GL_RGBA8),
	NAME(GL_RGBA16),
	NAME(GL_RGB16F_ARB),
	NAME(GL_RGBA16F_ARB),
	NAME(GL_RGB32F_ARB),
	NAME(GL_RGBA32F_ARB),
	NAME(GL_LUMINANCE16F_ARB),
	NAME(GL_LUMINANCE32F_ARB),
	NAME(GL_LUMINANCE_ALPHA16F_ARB),
	NAME(GL_LUMINANCE_ALPHA32F_ARB),
	NAME(GL_ALPHA16F_ARB),
	NAME(GL_ALPHA32F_ARB),
	NAME(GL_R16F),
	NAME(GL_R32F),
	NAME(GL_RGBA16I_EXT),
	NAME(GL_RGBA16UI_EXT),
	NAME(GL_DEPTH_COMPONENT16),
	NAME(GL_DEPTH_COMPONENT24),
	NAME(GL_DEPTH_COMPONENT32),
	NAME(GL_DEPTH_COMPONENT32F),
	NAME(GL_DEPTH24_STENCIL8),
	NAME(GL_COMPRESSED_RGB_S3TC_DXT1_EXT),
	NAME(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
	NAME(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
	NAME(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
	NAME(GL_COMPRESSED_RED_RGTC1),
	// Types.
	NAME(GL_BYTE),
	NAME(GL_UNSIGNED_BYTE),
	NAME(GL_SHORT),
	NAME(GL_UNSIGNED_SHORT),
	NAME(GL_INT),
	NAME(GL_UNSIGNED_INT),
	NAME(GL_FLOAT),
	NAME(GL_HALF_FLOAT),
	NAME(GL_DOUBLE),
	NAME(GL_UNSIGNED_INT_8_8_8_8),
	NAME(GL_UNSIGNED_INT_8_8_8_8_REV),
	NAME(GL_UNSIGNED_SHORT_8_8_APPLE),
	NAME(GL_UNSIGNED_SHORT_8_8_REV_APPLE),
	// Wrap and filter values.
	NAME(GL_CLAMP),
	NAME(GL_CLAMP_TO_EDGE),
	NAME(GL_CLAMP_TO_BORDER),
	NAME(GL_REPEAT),
	NAME(GL_MIRRORED_REPEAT),
	NAME(GL_NEAREST),
	NAME(GL_LINEAR),
	NAME(GL_NEAREST_MIPMAP_NEAREST),
	NAME(GL_LINEAR_MIPMAP_NEAREST),
	NAME(GL_NEAREST_MIPMAP_LINEAR),
	NAME(GL_LINEAR_MIPMAP_LINEAR),
	// Primitives that are not zero or one.
	NAME(GL_LINE_STRIP),
	NAME(GL_TRIANGLES),
	NAME(GL_TRIANGLE_STRIP),
	NAME(GL_TRIANGLE_FAN),
};
#undef NAME
}

char *ZelGl_stringForConstant(GLenum constant)
{
	for (const ConstantName &entry : constantNames)
		if (entry.value == constant)
			return strdup(entry.name);
	char *text = nullptr;
	if (asprintf(&text, "unknown (0x%x)", constant) < 0)
		return nullptr;
	return text;
}

GLenum ZelGlTexture_getType(GLenum format)
{
	switch (format)
	{
		case GL_DEPTH_COMPONENT:
		case GL_DEPTH_COMPONENT16:
			return GL_UNSIGNED_SHORT;
		case GL_DEPTH_COMPONENT24:
		case GL_DEPTH_COMPONENT32:
			return GL_UNSIGNED_INT;
		case GL_YCBCR_422_APPLE:
			return GL_UNSIGNED_SHORT_8_8_APPLE;
		default:
			return GL_UNSIGNED_BYTE;
	}
}

unsigned int ZelGlTexture_getChannelCount(GLenum formatOrInternalFormat)
{
	switch (formatOrInternalFormat)
	{
		case GL_RED:
		case GL_GREEN:
		case GL_BLUE:
		case GL_ALPHA:
		case GL_ALPHA8:
		case GL_ALPHA16F_ARB:
		case GL_ALPHA32F_ARB:
		case GL_R8:
		case GL_R16:
		case GL_R16F:
		case GL_R32F:
		case GL_LUMINANCE:
		case GL_LUMINANCE8:
		case GL_LUMINANCE16:
		case GL_LUMINANCE16F_ARB:
		case GL_LUMINANCE32F_ARB:
		case GL_DEPTH_COMPONENT:
		case GL_DEPTH_COMPONENT16:
		case GL_DEPTH_COMPONENT24:
		case GL_DEPTH_COMPONENT32:
		case GL_DEPTH_COMPONENT32F:
		case GL_COMPRESSED_RED_RGTC1:
			return 1;
		case GL_RG:
		case GL_RG8:
		case GL_LUMINANCE_ALPHA:
		case GL_LUMINANCE8_ALPHA8:
		case GL_LUMINANCE_ALPHA16F_ARB:
		case GL_LUMINANCE_ALPHA32F_ARB:
		case GL_YCBCR_422_APPLE:  // two bytes per pixel, read as pairs
			return 2;
		case GL_RGB:
		case GL_BGR:
		case GL_RGB8:
		case GL_RGB16:
		case GL_RGB16F_ARB:
		case GL_RGB32F_ARB:
		case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
			return 3;
		case GL_RGBA:
		case GL_BGRA:
		case GL_RGBA8:
		case GL_RGBA16:
		case GL_RGBA16F_ARB:
		case GL_RGBA32F_ARB:
		case GL_RGBA16I_EXT:
		case GL_RGBA16UI_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
			return 4;
		default:
		{
			char *name = ZelGl_stringForConstant(formatOrInternalFormat);
			GL_FORMAT_LOG("Error: Unknown format %s; assuming 4 channels.", name);
			free(name);
			return 4;
		}
	}
}

unsigned int ZelGlTexture_getBytesPerChannelForInternalFormat(GLenum internalFormat)
{
	switch (internalFormat)
	{
		case GL_R16:
		case GL_R16F:
		case GL_LUMINANCE16:
		case GL_LUMINANCE16F_ARB:
		case GL_LUMINANCE_ALPHA16F_ARB:
		case GL_ALPHA16F_ARB:
		case GL_RGB16:
		case GL_RGBA16:
		case GL_RGB16F_ARB:
		case GL_RGBA16F_ARB:
		case GL_RGBA16I_EXT:
		case GL_RGBA16UI_EXT:
		case GL_DEPTH_COMPONENT:
		case GL_DEPTH_COMPONENT16:
			return 2;
		case GL_R32F:
		case GL_LUMINANCE32F_ARB:
		case GL_LUMINANCE_ALPHA32F_ARB:
		case GL_ALPHA32F_ARB:
		case GL_RGB32F_ARB:
		case GL_RGBA32F_ARB:
		case GL_DEPTH_COMPONENT24:  // stored in 32 bits
		case GL_DEPTH_COMPONENT32:
		case GL_DEPTH_COMPONENT32F:
			return 4;
		default:
			return 1;
	}
}

unsigned int ZelGlTexture_getBytesPerPixelForInternalFormat(GLenum internalFormat)
{
	switch (internalFormat)
	{
		case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
		case GL_COMPRESSED_RED_RGTC1:
			return 1;
		case GL_YCBCR_422_APPLE:
			return 2;
		case GL_RGB:
		case GL_RGB8:
		case GL_BGR:
			return 3;
		case GL_RGBA:
		case GL_RGBA8:
		case GL_BGRA:
			return 4;
		default:
			return ZelGlTexture_getChannelCount(internalFormat) * ZelGlTexture_getBytesPerChannelForInternalFormat(internalFormat);
	}
}

unsigned int ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format)
{
	return ZelGlTexture_getChannelCount(format) * ZelGlTexture_getBytesPerChannelForInternalFormat(internalFormat);
}

bool ZelGlTexture_formatHasAlphaChannel(GLenum internalFormat)
{
	switch (internalFormat)
	{
		case GL_ALPHA:
		case GL_ALPHA8:
		case GL_ALPHA16F_ARB:
		case GL_ALPHA32F_ARB:
		case GL_LUMINANCE_ALPHA:
		case GL_LUMINANCE8_ALPHA8:
		case GL_LUMINANCE_ALPHA16F_ARB:
		case GL_LUMINANCE_ALPHA32F_ARB:
		case GL_RGBA:
		case GL_BGRA:
		case GL_RGBA8:
		case GL_RGBA16:
		case GL_RGBA16F_ARB:
		case GL_RGBA32F_ARB:
		case GL_RGBA16I_EXT:
		case GL_RGBA16UI_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
		case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
			return true;
		default:
			return false;
	}
}

uint64_t ZelGlTexture_getMaximumTextureBytes(ZelGlContext)
{
	return 0;
}
