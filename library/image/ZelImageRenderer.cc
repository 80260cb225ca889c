/*
 * Draws a shader over a whole texture or pool surface and returns the texture's name, the
 * surface's id or an image made from the texture. Drawing goes through one function, which picks
 * the output, attaches it to a shared framebuffer, draws a quad and puts the caller's framebuffer,
 * viewport and blending back. The framebuffer, vertex array and quad buffer are made on first use
 * and serve later draws until they are torn down. GL work runs inside perform blocks, which is
 * what protects those shared objects. A failed draw gives its pooled output back and returns 0.
 */
#include "ZelImageRenderer.h"

#include "ZelGlPool.h"
#include "ZelIoSurfacePool.h"
#include "ZelModuleLog.h"

/// The objects every draw uses, made in the shared context by the first draw
/// and kept until ZelImageRenderer_fini. Touched only inside GL blocks, one at a time.
struct ZelImageRendererGlobal
{
	// Framebuffers and vertex arrays, unlike buffers, aren't shared between contexts, so these two
	// names are valid only in the context that made them.
	GLuint framebuffer = 0;
	GLuint vertexArray = 0;
	GLuint quadBuffer = 0;
};

namespace
{
// The pools take sides as uint16_t, so a larger one would wrap: 65536 would become 0.
constexpr uint32_t maximumSide = 65535;
// 32 floats of 4 bytes, 128 in all. The buffer is taken from the pool and released to it under
// this same size.
constexpr uint64_t quadBytes = 32 * sizeof(float);

ZelImageRendererGlobal rendererObjects;
/// Whether rendererObjects are made.
bool ZelImageRenderer_initialized = false;

/// Where the output texture came from, so that a failed draw can give it back.
struct Output
{
	ZelIoSurfacePoolHandle surface = nullptr;
	GLuint texture = 0;
	// Set only for a texture taken from the texture pool. A texture that the caller specified has
	// neither this nor a surface, so a failed draw leaves it alone.
	bool fromPool = false;
	GLenum target = GL_TEXTURE_2D;
	// Format and size, like the target, must be those the texture was taken with, as it goes back
	// to the pool under them.
	GLenum internalFormat = 0;
	uint32_t width = 0, height = 0;

	void giveBack(void)
	{
		// A surface brings its own texture, so giving back the surface covers both.
		if (surface)
			ZelIoSurfacePool_disuse(surface, false);
		else if (fromPool)
			ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, target, internalFormat, (uint16_t)width, (uint16_t)height, texture);
		surface = nullptr;
		texture = 0;
	}
};

void setIdentity(ZelGlProgram program, const char *name)
{
	// Sets the uniform of the program in use, so the shader must be active already. Shaders
	// without a uniform of this name are skipped.
	static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	GLint location = ZelGlProgram_getUniformLocation(program, name);
	if (location != -1)
		glUniformMatrix4fv(location, 1, GL_FALSE, identity);
}

/// The draw itself, inside a perform block with the output attached. False when the shader wouldn't draw.
bool drawQuad(ZelGlContext context, ZelShader shader, const ZelImageRendererGlobal &made, uint32_t width, uint32_t height)
{
	GLint position = -1, textureCoordinate = -1;
	// A location stays -1 when the shader doesn't use that attribute, and the quad's data for it
	// is then not bound. The null arguments are for attributes the quad has no data for.
	if (!ZelShader_getAttributeLocations(shader, ZelMesh_IndividualTriangles, context, &position, nullptr, &textureCoordinate, nullptr))
	{
		ZEL_LOG_DEBUG("Error: Failed to get attribute locations.");
		return false;
	}
	ZelGlProgram program{0, nullptr};
	if (!ZelShader_activate(shader, ZelMesh_IndividualTriangles, context, &program))
	{
		ZEL_LOG("Shader activation failed.");
		return false;
	}
	// Bound before the attribute calls below, which record their state in the current vertex
	// array.
	glBindVertexArray(made.vertexArray);
	setIdentity(program, "projectionMatrix");
	setIdentity(program, "cameraMatrixInverse");
	setIdentity(program, "modelviewMatrix");
	if (GLint location = ZelGlProgram_getUniformLocation(program, "useFisheyeProjection"); location != -1)
		glUniform1i(location, 0);
	if (GLint location = ZelGlProgram_getUniformLocation(program, "aspectRatio"); location != -1)
		glUniform1f(location, (float)width / (float)height);
	if (GLint location = ZelGlProgram_getUniformLocation(program, "viewportSize"); location != -1)
		glUniform2f(location, (float)width, (float)height);

	// glVertexAttribPointer takes the buffer bound at the time of the call, so this comes before
	// both pointers.
	glBindBuffer(GL_ARRAY_BUFFER, made.quadBuffer);
	if (position != -1)
	{
		glEnableVertexAttribArray((GLuint)position);
		glVertexAttribPointer((GLuint)position, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
	}
	if (textureCoordinate != -1)
	{
		glEnableVertexAttribArray((GLuint)textureCoordinate);
		// The texture coordinates start after four positions of four floats: 4 x 16 = 64 bytes.
		glVertexAttribPointer((GLuint)textureCoordinate, 4, GL_FLOAT, GL_FALSE, 16, (const void *)64);
	}
	glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
	if (textureCoordinate != -1)
		glDisableVertexAttribArray((GLuint)textureCoordinate);
	if (position != -1)
		glDisableVertexAttribArray((GLuint)position);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindVertexArray(0);
	ZelShader_deactivate(shader, ZelMesh_IndividualTriangles, context);
	return true;
}
}

extern "C" {

void ZelImageRenderer_init(void)
{
	ZelGlContext_perform([](ZelGlContext context) {
		// Tested inside the block, where only one thread runs at a time, so two first draws can't
		// both make the objects. Later calls return here.
		if (ZelImageRenderer_initialized)
			return;
		ZelImageRenderer_initialized = true;
		// Four positions (x, y, z, w), then their texture coordinates: a strip over the viewport, (0, 0) bottom left.
		static const float quad[32] = {
			-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1,
			0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0,
		};
		ZelImageRendererGlobal &made = rendererObjects;
		glGenVertexArrays(1, &made.vertexArray);
		glBindVertexArray(made.vertexArray);
		// The pool's buffer already has storage of this size, so the quad is written into it with
		// glBufferSubData.
		made.quadBuffer = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, quadBytes);
		ZelGlPool_retain(made.quadBuffer);
		GLint previousBuffer = 0;
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, made.quadBuffer);
		glBufferSubData(GL_ARRAY_BUFFER, 0, quadBytes, quad);
		glBindBuffer(GL_ARRAY_BUFFER, (GLuint)previousBuffer);
		glBindVertexArray(0);
		glFlush();
		glGenFramebuffers(1, &made.framebuffer);
	});
}

void ZelImageRenderer_fini(void)
{
	ZelGlContext_perform([](ZelGlContext) {
		if (!ZelImageRenderer_initialized)
			return;
		ZelImageRendererGlobal &made = rendererObjects;
		// Unbound first, so that the buffer isn't still the current one when it goes back to the
		// pool for others to use.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		ZelGlPool_release(ZelGlPool_ArrayBuffer, quadBytes, made.quadBuffer);
		glDeleteVertexArrays(1, &made.vertexArray);
		glDeleteFramebuffers(1, &made.framebuffer);
		made = ZelImageRendererGlobal{};
		// A draw after this makes them again, rather than using names that are gone.
		ZelImageRenderer_initialized = false;
	});
}

uint64_t ZelImageRenderer_draw_internal(ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth imageColorDepth,
	bool outputToIOSurface, bool outputToGlTextureRectangle, GLuint outputToSpecifiedTexture, GLuint *outputInternalFormat)
{
	if (!shader || !pixelsWide || !pixelsHigh)
		return 0;
	if (pixelsWide > maximumSide || pixelsHigh > maximumSide)
	{
		ZEL_LOG_ERROR("Can't render an image of %ux%u pixels (at most %u on a side).", pixelsWide, pixelsHigh, maximumSide);
		return 0;
	}
	// Opacity decides two things: an output format without alpha, and below whether the output is
	// cleared before the draw.
	bool opaque = ZelShader_isOpaque(shader);
	GLenum baseFormat = opaque ? GL_BGR : GL_BGRA;
	Output output;
	// A surface takes precedence over the rectangle flag. A specified texture must be of the
	// target chosen here, since it is attached as such.
	output.target = outputToIOSurface ? ZelIoSurfacePool_textureTarget : outputToGlTextureRectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
	output.internalFormat = outputToIOSurface ? ZelIoSurfacePool_internalFormat : ZelImageColorDepth_getGlInternalFormat(baseFormat, imageColorDepth);
	output.width = pixelsWide;
	output.height = pixelsHigh;
	// Written before the draw, so it is set even when the draw then fails. It is the format worked
	// out here, not one queried from a specified texture.
	if (outputInternalFormat)
		*outputInternalFormat = output.internalFormat;

	// A deferred image's texture is made here, outside the block: inside it the
	// fill would hold the GL turn while it makes the picture's rows.
	ZelShader_makeImageTextures(shader);
	uint64_t result = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		// Called in this block rather than before it, so that no teardown can come between making
		// the objects and drawing with them.
		ZelImageRenderer_init();
		const ZelImageRendererGlobal &made = rendererObjects;
		if (outputToIOSurface)
			output.surface = ZelIoSurfacePool_use(context, (uint16_t)pixelsWide, (uint16_t)pixelsHigh, &output.texture);
		else if (outputToSpecifiedTexture)
			output.texture = outputToSpecifiedTexture;
		else
		{
			output.texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, output.target, output.internalFormat,
				(uint16_t)pixelsWide, (uint16_t)pixelsHigh, baseFormat, nullptr);
			output.fromPool = true;
		}
		// Nothing was obtained and no framebuffer state has been touched yet, so there is nothing
		// to undo; `result` stays 0.
		if (!output.texture)
			return;

		while (glGetError() != GL_NO_ERROR)
			;  // errors of earlier work aren't this draw's
		GLint previousFramebuffer = 0, previousViewport[4] = {};
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
		glGetIntegerv(GL_VIEWPORT, previousViewport);
		GLboolean blending = glIsEnabled(GL_BLEND);
		glBindFramebuffer(GL_FRAMEBUFFER, made.framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, output.target, output.texture, 0);
		glViewport(0, 0, (GLsizei)pixelsWide, (GLsizei)pixelsHigh);
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		bool drawn = false;
		if (status != GL_FRAMEBUFFER_COMPLETE)
			ZEL_LOG_ERROR("Can't draw into the output texture (framebuffer status 0x%x).", status);
		else
		{
			// Pixels that a shader with transparency leaves unwritten would otherwise show what a
			// recycled texture held. The clear colour is context state, so it is saved and put
			// back.
			if (!opaque)
			{
				GLfloat previousClear[4];
				glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
				glClearColor(0, 0, 0, 0);
				glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
				glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
			}
			// The pass replaces the output's pixels: no blending with what a recycled texture held.
			glDisable(GL_BLEND);
			drawn = drawQuad(context, shader, made, pixelsWide, pixelsHigh);
			if (blending)
				glEnable(GL_BLEND);
		}
		// Detached while the framebuffer is still bound, so that the shared framebuffer doesn't
		// keep a reference to a texture that now belongs to someone else.
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, output.target, 0, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previousFramebuffer);
		glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
		// Read after the state is restored, so an error in any call since the queue was emptied
		// fails the draw.
		GLenum error = glGetError();
		if (drawn && error != GL_NO_ERROR)
		{
			ZEL_LOG_ERROR("The image draw failed: %s.", ZelGlContext_glErrorText(error));
			drawn = false;
		}
		if (!drawn)
		{
			output.giveBack();
			return;
		}
		if (output.surface)
		{
			// The fence follows the draw commands so that a reader waiting on it gets finished
			// pixels. The id is read while the surface is still held, and `true` hands it over for
			// a reader, where a failed draw passes `false`.
			ZelIoSurfacePool_fence(output.surface);
			result = ZelIoSurfacePool_getId(output.surface);
			ZelIoSurfacePool_disuse(output.surface, true);
		}
		else
		{
			// The use of a pooled texture passes to the caller, who must give it back. The flush
			// submits the draw so that other contexts can come to see it.
			result = output.texture;
			glFlush();
		}
	});
	return result;
}

ZelImage ZelImageRenderer_render(ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth imageColorDepth)
{
	if (!shader || !pixelsWide || !pixelsHigh)
		return nullptr;
	GLuint internalFormat = 0;
	// No surface is asked for, so the result is a texture name and fits a GLuint.
	GLuint texture = (GLuint)ZelImageRenderer_draw_internal(shader, pixelsWide, pixelsHigh, imageColorDepth, false, false, 0, &internalFormat);
	if (!texture)
		return nullptr;
	ZelImage image = ZelImage_make(texture, internalFormat, pixelsWide, pixelsHigh);
	if (!image)
	{
		// No image took the texture over, so it returns to the pool here, under the GL_TEXTURE_2D
		// target that the draw uses when both output flags are false.
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, (uint16_t)pixelsWide, (uint16_t)pixelsHigh, texture);
		return nullptr;
	}
	// The result keeps the scale of the shader's first image; a shader without images leaves the
	// value that the new image came with.
	if (ZelImage first = ZelShader_getFirstImage(shader))
		image->scaleFactor = first->scaleFactor;
	return image;
}

void *ZelImageRenderer_make(void *)
{
	// There is no state per renderer: the handle is always null, and the draw function below
	// ignores the one it is given.
	return nullptr;
}

ZelImage ZelImageRenderer_draw(void *, ZelShader shader, uint32_t pixelsWide, uint32_t pixelsHigh, ZelImageColorDepth imageColorDepth)
{
	return ZelImageRenderer_render(shader, pixelsWide, pixelsHigh, imageColorDepth);
}
}
