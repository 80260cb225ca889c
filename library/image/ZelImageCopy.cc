// Copies and single-colour images: full-frame passes into pooled textures.

#include "ZelImage.h"

#include "ZelGlFormat.h"
#include "ZelGlPool.h"
#include "ZelModuleLog.h"

#include <cstdlib>

namespace
{
/// The framebuffer every pass draws through; made once, lives in the shared context.
GLuint passFramebuffer(void)
{
	static GLuint framebuffer = 0;
	if (!framebuffer)
		glGenFramebuffers(1, &framebuffer);
	return framebuffer;
}

/// A pooled output texture attached to the pass framebuffer, with the state a
/// pass needs; puts everything back when it ends.
class Pass
{
public:
	Pass(ZelGlContext context, GLenum target, GLenum internalFormat, GLenum baseFormat, uint32_t width, uint32_t height)
		: target(target), internalFormat(internalFormat), width(width), height(height)
	{
		texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, target, internalFormat, width, height, baseFormat, nullptr);
		if (!texture)
			return;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
		glGetIntegerv(GL_VIEWPORT, previousViewport);
		glBindFramebuffer(GL_FRAMEBUFFER, passFramebuffer());
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		if (status != GL_FRAMEBUFFER_COMPLETE)
		{
			char *name = ZelGl_stringForConstant(internalFormat);
			ZEL_LOG_ERROR("Can't draw into a texture of %s (framebuffer status 0x%x).", name, status);
			free(name);
			finish();
			ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, target, internalFormat, width, height, texture);
			texture = 0;
			return;
		}
		glViewport(0, 0, width, height);
	}

	/// The drawn texture, or 0 when the pass failed.
	GLuint result(void)
	{
		if (!texture)
			return 0;
		finish();
		glFlush();
		GLenum error = glGetError();
		if (error != GL_NO_ERROR)
		{
			ZEL_LOG_ERROR("The image pass failed: %s.", ZelGlContext_glErrorText(error));
			ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, target, internalFormat, width, height, texture);
			return 0;
		}
		return texture;
	}

	GLuint texture = 0;

private:
	void finish(void)
	{
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
		glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
	}

	GLenum target, internalFormat;
	uint32_t width, height;
	GLint previousFramebuffer = 0;
	GLint previousViewport[4] = {};
};

/// Draws `source` over the whole viewport, replacing what is there (no blending).
void drawTexture(ZelImage source, bool flip)
{
	GLenum target = (GLenum)source->glTextureTarget;
	// Rectangle textures are addressed in pixels.
	float s = target == GL_TEXTURE_RECTANGLE ? (float)source->pixelsWide : 1.f;
	float t = target == GL_TEXTURE_RECTANGLE ? (float)source->pixelsHigh : 1.f;
	float bottom = flip ? t : 0, top = flip ? 0 : t;

	glUseProgram(0);
	glDisable(GL_BLEND);
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glLoadIdentity();
	glActiveTexture(GL_TEXTURE0);
	glEnable(target);
	glBindTexture(target, source->glTextureName);
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
	glColor4f(1, 1, 1, 1);
	glBegin(GL_TRIANGLE_STRIP);
	glTexCoord2f(0, bottom);
	glVertex2f(-1, -1);
	glTexCoord2f(s, bottom);
	glVertex2f(1, -1);
	glTexCoord2f(0, top);
	glVertex2f(-1, 1);
	glTexCoord2f(s, top);
	glVertex2f(1, 1);
	glEnd();
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	glBindTexture(target, 0);
	glDisable(target);
	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glMatrixMode(GL_MODELVIEW);
	glPopMatrix();
	glEnable(GL_BLEND);
}

/// A pass copy of `image` into a new texture of `target`; the record's internal
/// format is the texture's own, so it goes back to the pool under its real key.
ZelImage copyInto(ZelImage image, GLenum outputTarget, bool flip, uint32_t width, uint32_t height, bool withAlpha)
{
	GLenum baseFormat = withAlpha ? GL_BGRA : GL_BGR;
	GLenum internalFormat = ZelImageColorDepth_getGlInternalFormat(baseFormat, ZelImage_getColorDepth(image));
	GLuint texture = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		Pass pass(context, outputTarget, internalFormat, baseFormat, width, height);
		if (!pass.texture)
			return;
		drawTexture(image, flip);
		texture = pass.result();
	});
	if (!texture)
		return nullptr;
	ZelImage copy = ZelImage_make(texture, internalFormat, width, height);
	if (!copy)
		return nullptr;
	copy->glTextureTarget = outputTarget;
	copy->scaleFactor = image->scaleFactor;
	return copy;
}
}

ZelImage ZelImage_makeCopy(ZelImage image, bool flip, int32_t forcedWidth, int32_t forcedHeight, bool forceAlpha)
{
	if (!image)
		return nullptr;
	if (image->glTextureTarget != GL_TEXTURE_2D && image->glTextureTarget != GL_TEXTURE_RECTANGLE)
	{
		char *name = ZelGl_stringForConstant((GLenum)image->glTextureTarget);
		ZEL_LOG_ERROR("Unknown glTextureTarget %s", name);
		free(name);
		return nullptr;
	}
	if (forcedWidth < 0 || forcedHeight < 0)
	{
		ZEL_LOG_ERROR("Can't copy an image to %dx%d pixels.", forcedWidth, forcedHeight);
		return nullptr;
	}
	uint64_t width = forcedWidth ? (uint64_t)forcedWidth : image->pixelsWide;
	uint64_t height = forcedHeight ? (uint64_t)forcedHeight : image->pixelsHigh;
	if (width > 65535 || height > 65535)
	{
		ZEL_LOG_ERROR("Can't copy an image to %llux%llu pixels.", (unsigned long long)width, (unsigned long long)height);
		return nullptr;
	}
	bool withAlpha = forceAlpha || ZelGlTexture_formatHasAlphaChannel(image->glInternalFormat);
	return copyInto(image, GL_TEXTURE_2D, flip, (uint32_t)width, (uint32_t)height, withAlpha);
}

ZelImage ZelImage_makeGlTextureRectangleCopy(ZelImage image)
{
	if (!image)
		return nullptr;
	bool withAlpha = ZelGlTexture_formatHasAlphaChannel(image->glInternalFormat);
	return copyInto(image, GL_TEXTURE_RECTANGLE, false, (uint32_t)image->pixelsWide, (uint32_t)image->pixelsHigh, withAlpha);
}

extern "C" ZelImage ZelImage_makeColorImage(ZelColor color, uint32_t pixelsWide, uint32_t pixelsHigh)
{
	const float red = color.r, green = color.g, blue = color.b, alpha = color.a;
	if (!pixelsWide || !pixelsHigh)
		return nullptr;
	if (pixelsWide > 65535 || pixelsHigh > 65535)
	{
		ZEL_LOG_ERROR("Can't make an image of %ux%u pixels.", pixelsWide, pixelsHigh);
		return nullptr;
	}
	auto clamp = [](float v) { return v != v ? 0.f : v < 0 ? 0.f : v > 1 ? 1.f : v; };
	float a = clamp(alpha);
	bool opaque = a >= 1;
	GLenum baseFormat = opaque ? GL_BGR : GL_BGRA;
	GLenum internalFormat = ZelImageColorDepth_getGlInternalFormat(baseFormat, ZelImageColorDepth_8);
	GLuint texture = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		Pass pass(context, GL_TEXTURE_2D, internalFormat, baseFormat, pixelsWide, pixelsHigh);
		if (!pass.texture)
			return;
		GLfloat previous[4];
		glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
		glClearColor(clamp(red) * a, clamp(green) * a, clamp(blue) * a, a);
		glClear(GL_COLOR_BUFFER_BIT);
		glClearColor(previous[0], previous[1], previous[2], previous[3]);
		texture = pass.result();
	});
	if (!texture)
		return nullptr;
	return ZelImage_make(texture, internalFormat, pixelsWide, pixelsHigh);
}
