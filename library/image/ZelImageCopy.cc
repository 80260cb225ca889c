// Copies and single-colour images: full-frame passes through the image renderer.

#include "ZelImage.h"

#include "ZelGlFormat.h"
#include "ZelGlPool.h"
#include "ZelImageRenderer.h"
#include "ZelModuleLog.h"
#include "ZelShaderBuiltins.h"

#include <cstdlib>

namespace
{
// The largest uint16_t, the type in which sizes are handed to the texture pool below.
constexpr uint64_t maximumSide = 65535;

/// The shader that draws `image` unchanged (its alpha as it is), upside down when `flip`.
ZelShader makeCopyShader(ZelImage image, bool flip, bool forceAlpha)
{
	// Rectangle textures are sampled in pixel coordinates rather than 0 to 1, so they need a
	// shader of their own.
	ZelShader shader = image->glTextureTarget == GL_TEXTURE_RECTANGLE ? ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, flip)
																	  : ZelShader_makeUnlitAlphaPassthruImageShader(image, flip);
	if (shader && forceAlpha)
		ZelShader_setTransparent(shader, true);
	// The caller owns this count and gives it back with one ZelShader_release after drawing.
	ZelShader_retain(shader);
	return shader;
}

bool hasKnownTarget(ZelImage image)
{
	if (image->glTextureTarget == GL_TEXTURE_2D || image->glTextureTarget == GL_TEXTURE_RECTANGLE)
		return true;
	char *name = ZelGl_stringForConstant((GLenum)image->glTextureTarget);
	ZEL_LOG_ERROR("Unknown glTextureTarget %s", name);
	free(name);
	return false;
}
}

extern "C" {

ZelImage ZelImage_makeCopy(ZelImage image, bool flip, int32_t forcedWidth, int32_t forcedHeight, bool forceAlpha)
{
	if (!image || !hasKnownTarget(image))
		return nullptr;
	if (forcedWidth < 0 || forcedHeight < 0)
	{
		ZEL_LOG_ERROR("Can't copy an image to %dx%d pixels.", forcedWidth, forcedHeight);
		return nullptr;
	}
	// Each side falls back on its own, without keeping proportions: forcing 100 x 0 on a 640 x 480
	// image gives 100 x 480.
	uint64_t width = forcedWidth ? (uint64_t)forcedWidth : image->pixelsWide;
	uint64_t height = forcedHeight ? (uint64_t)forcedHeight : image->pixelsHigh;
	// Compared in 64 bits, before the casts to uint32_t below could cut a large side down to a
	// small one.
	if (width > maximumSide || height > maximumSide)
	{
		ZEL_LOG_ERROR("Can't copy an image to %llux%llu pixels.", (unsigned long long)width, (unsigned long long)height);
		return nullptr;
	}
	ZelShader shader = makeCopyShader(image, flip, forceAlpha);
	ZelImage copy = ZelImageRenderer_render(shader, (uint32_t)width, (uint32_t)height, ZelImage_getColorDepth(image));
	ZelShader_release(shader);
	return copy;
}

ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image)
{
	if (!image || !hasKnownTarget(image))
		return nullptr;
	ZelShader shader = makeCopyShader(image, false, false);
	GLuint internalFormat = 0;
	uint32_t width = (uint32_t)image->pixelsWide, height = (uint32_t)image->pixelsHigh;
	// The draw yields a bare texture and reports its internal format, which is needed both to wrap
	// it in an image and to hand it back to the pool.
	GLuint texture = (GLuint)ZelImageRenderer_draw_internal(shader, width, height, ZelImage_getColorDepth(image), false, true, 0, &internalFormat);
	ZelShader_release(shader);
	if (!texture)
		return nullptr;
	ZelImage copy = ZelImage_make(texture, internalFormat, width, height);
	if (!copy)
	{
		// No image took the texture over, so it goes back here, under the target, format and size
		// that describe it.
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, internalFormat, (uint16_t)width, (uint16_t)height, texture);
		return nullptr;
	}
	// makeCopyShader and hasKnownTarget go by this field, so it has to name the texture's real
	// target before the copy is used as a source.
	copy->glTextureTarget = GL_TEXTURE_RECTANGLE;
	copy->scaleFactor = image->scaleFactor;
	return copy;
}

ZelImage ZelImage_makeColorImage(ZelColor color, uint32_t pixelsWide, uint32_t pixelsHigh)
{
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	if (pixelsWide > maximumSide || pixelsHigh > maximumSide)
	{
		ZEL_LOG_ERROR("Can't make an image of %ux%u pixels.", pixelsWide, pixelsHigh);
		return nullptr;
	}
	// NaN is the one value unequal to itself; it would slip through both range comparisons, so it
	// is turned into 0 first. Otherwise -0.2 gives 0 and 1.7 gives 1.
	auto clamp = [](float v) { return v != v ? 0.f : v < 0 ? 0.f : v > 1 ? 1.f : v; };
	ZelShader shader = ZelShader_makeUnlitColorShader(ZelColor{clamp(color.r), clamp(color.g), clamp(color.b), clamp(color.a)});
	ZelShader_retain(shader);
	ZelImage image = ZelImageRenderer_render(shader, pixelsWide, pixelsHigh, ZelImageColorDepth_8);
	ZelShader_release(shader);
	return image;
}
}
