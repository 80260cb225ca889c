// The receivers of the interprocess image form: the surface that
// {"ioSurface", "pixelsWide", "pixelsHigh"} names, copied into a texture or
// drawn onto the bound framebuffer; and the surface copies they share with
// the JSON reader.

#include "ZelImageJson.h"

#include "ZelGlPool.h"
#include "ZelGlProgram.h"
#include "ZelImageSurfaceTexture.h"
#include "ZelModuleLog.h"
#include "ZelMesh.h"
#include "ZelShader.h"

#include <cstring>
#include <mutex>
#include <string>

namespace
{
constexpr int64_t maximumSide = 65535;

/// Six vertices (position x, y; texture coordinate s, t): two triangles over the viewport.
const float receiverQuad[24] = {
	-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1,
	1, 1, 1, 1, -1, 1, 0, 1, 1, -1, 1, 0,
};

// The receiver's shaders. Each version line ends with a newline; the rest is one line.
// A surface is a GL_TEXTURE_2D of the share group, so they sample a 2D
// texture: the offset and size are in texture coordinates.
const char *const coreVertexSource =
	"#version 150\n"
	"in vec2 position; in vec2 textureCoordinate; out vec2 fragmentTextureCoordinate; void main() { "
	"fragmentTextureCoordinate = textureCoordinate; gl_Position = vec4(position.x, position.y, 0., 1.); }";
const char *const coreFragmentSource =
	"#version 150\n"
	"uniform sampler2D receiveTexture; uniform vec4 receiveTextureOffsetAndSize; in vec2 fragmentTextureCoordinate; out vec4 FragColor; "
	"void main() { FragColor = texture(receiveTexture, receiveTextureOffsetAndSize.xy + fragmentTextureCoordinate * "
	"receiveTextureOffsetAndSize.zw); }";
const char *const legacyVertexSource =
	"#version 120\n"
	"attribute vec2 position; attribute vec2 textureCoordinate; varying vec2 fragmentTextureCoordinate; void main() { "
	"fragmentTextureCoordinate = textureCoordinate; gl_Position = vec4(position.x, position.y, 0., 1.); }";
const char *const legacyFragmentSource =
	"#version 120\n"
	"uniform sampler2D receiveTexture; uniform vec4 receiveTextureOffsetAndSize; varying vec2 fragmentTextureCoordinate; "
	"void main() { gl_FragColor = texture2D(receiveTexture, receiveTextureOffsetAndSize.xy + fragmentTextureCoordinate * "
	"receiveTextureOffsetAndSize.zw); }";

/// What the internal draw uses, made by its first call and kept for the life
/// of the process. Buffers and programs are shared by the share group, so
/// they serve every context of it. Vertex array objects are not: each draw
/// uses the default vertex array of the context it runs in.
struct Receiver
{
	bool core = false;
	GLuint buffer = 0;
	GLuint program = 0;  ///< 0 when the shaders didn't compile or link
	GLint position = -1;
	GLint textureCoordinate = -1;
	GLint receiveTexture = -1;
	GLint receiveTextureOffsetAndSize = -1;
};

/// The three members of the surface form; false when one is missing or out of range.
bool readSurfaceForm(json_object *json, uint32_t *id, uint32_t *width, uint32_t *height)
{
	json_object *member = nullptr;
	if (!json || !json_object_object_get_ex(json, "ioSurface", &member) || !json_object_is_type(member, json_type_int))
		return false;
	int64_t value = json_object_get_int64(member);
	*id = value > 0 && value <= UINT32_MAX ? (uint32_t)value : 0;
	*width = zel::image::readImageSize(json, "pixelsWide");
	*height = zel::image::readImageSize(json, "pixelsHigh");
	return *id && *width && *height;
}

/// The receiver's framebuffer, attached to `texture`, with the viewport over
/// it; the caller's framebuffer and viewport come back when it goes.
struct TextureFramebuffer
{
	GLuint framebuffer = 0;
	GLint previousFramebuffer = 0;
	GLint previousViewport[4] = {};

	TextureFramebuffer(GLuint texture, GLsizei width, GLsizei height)
	{
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
		glGetIntegerv(GL_VIEWPORT, previousViewport);
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
		glViewport(0, 0, width, height);
	}
	~TextureFramebuffer()
	{
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, 0, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previousFramebuffer);
		glDeleteFramebuffers(1, &framebuffer);
		glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
	}
	bool complete(void) const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
};
}

extern "C" {

GLuint CompileShader(ZelGlContext, GLenum stage, const char *source)
{
	GLuint shader = glCreateShader(stage);
	GLint length = (GLint)strlen(source);
	glShaderSource(shader, 1, &source, &length);
	glCompileShader(shader);
	GLint logLength = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
	if (logLength > 1)
	{
		std::string log((size_t)logLength, '\0');
		glGetShaderInfoLog(shader, logLength, nullptr, log.data());
		ZEL_LOG("%s", log.c_str());
	}
	return shader;
}

}

namespace
{
const Receiver &receiver(ZelGlContext context)
{
	static Receiver *made = nullptr;
	static std::once_flag once;
	std::call_once(once, [&] {
		made = new Receiver;  // kept for the life of the process
		made->core = ZelGlContext_isOpenGL32Core(context);
		glGenBuffers(1, &made->buffer);
		GLint previousBuffer = 0;
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, made->buffer);
		glBufferData(GL_ARRAY_BUFFER, sizeof receiverQuad, receiverQuad, GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, (GLuint)previousBuffer);
		ZelGlPool_logVRAMAllocated(sizeof receiverQuad);

		// Linked by the program pool, which keys its programs by their
		// shaders: the two stay for the life of the process, as the program does.
		GLuint vertex = CompileShader(context, GL_VERTEX_SHADER, made->core ? coreVertexSource : legacyVertexSource);
		GLuint fragment = CompileShader(context, GL_FRAGMENT_SHADER, made->core ? coreFragmentSource : legacyFragmentSource);
		ZelGlProgram linked = ZelGlProgram_use(context, "interprocess image receiver", vertex, 0, fragment, ZelMesh_IndividualTriangles, 0, nullptr);
		GLuint program = linked.programName;
		if (!program)
			return;
		made->program = program;
		made->position = glGetAttribLocation(program, "position");
		made->textureCoordinate = glGetAttribLocation(program, "textureCoordinate");
		made->receiveTexture = ZelGlProgram_getUniformLocation(linked, "receiveTexture");
		made->receiveTextureOffsetAndSize = ZelGlProgram_getUniformLocation(linked, "receiveTextureOffsetAndSize");
		GLint previousProgram = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
		glUseProgram(program);
		glUniform1i(made->receiveTexture, 0);
		glUseProgram((GLuint)previousProgram);
		glFlush();
	});
	return *made;
}

/// Clears what the GL has queued up of errors, so that the next check sees only new ones.
void clearGlErrors(void)
{
	while (glGetError() != GL_NO_ERROR) {}
}

/// New level-0 storage of the rectangle texture, its contents undefined; the binding stays as it was.
void giveRectangleStorage(GLuint texture, GLenum internalFormat, GLsizei width, GLsizei height)
{
	GLint previous = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &previous);
	glBindTexture(GL_TEXTURE_RECTANGLE, texture);
	glTexImage2D(GL_TEXTURE_RECTANGLE, 0, internalFormat, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
	glBindTexture(GL_TEXTURE_RECTANGLE, (GLuint)previous);
}
}

uint32_t zel::image::readImageSize(json_object *json, const char *key)
{
	json_object *member = nullptr;
	if (!json || !json_object_object_get_ex(json, key, &member) || !json_object_is_type(member, json_type_int))
		return 0;
	int64_t value = json_object_get_int64(member);
	return value >= 1 && value <= maximumSide ? (uint32_t)value : 0;
}

ZelIoSurface zel::image::lookUpSurface(json_object *json, uint32_t *width, uint32_t *height)
{
	uint32_t id = 0;
	if (!readSurfaceForm(json, &id, width, height))
	{
		ZEL_LOG_ERROR("The surface form needs an \"ioSurface\" id, a \"pixelsWide\" and a \"pixelsHigh\" from 1 to 65535.");
		return nullptr;
	}
	ZelIoSurface surface = ZelIoSurfacePool_lookup(id, *width, *height);
	if (!surface)
		ZEL_LOG_ERROR("No surface %u of %ux%u pixels to read.", id, *width, *height);
	return surface;
}

bool zel::image::readSurfaceOnce(json_object *json, const std::function<void(ZelIoSurface surface, uint32_t width, uint32_t height)> &read)
{
	uint32_t width = 0, height = 0;
	ZelIoSurface surface = lookUpSurface(json, &width, &height);
	if (!surface)
		return false;
	read(surface, width, height);
	ZelIoSurfacePool_signal(surface);
	return true;
}

bool zel::image::copySurfaceInto(GLuint texture, ZelIoSurface surface)
{
	GLsizei width = ZelIoSurfacePool_getWidth(surface), height = ZelIoSurfacePool_getHeight(surface);
	clearGlErrors();
	// The surface's own internal format: a copy needs the same on both sides.
	giveRectangleStorage(texture, ZelIoSurfacePool_internalFormat, width, height);
	ZelIoSurfacePool_waitForProducer(surface);
	glCopyImageSubData(ZelIoSurfacePool_getTexture(surface), ZelIoSurfacePool_textureTarget, 0, 0, 0, 0, texture, GL_TEXTURE_RECTANGLE, 0, 0, 0, 0,
		width, height, 1);
	if (GLenum error = glGetError(); error != GL_NO_ERROR)
	{
		ZEL_LOG_ERROR("Couldn't copy surface %u into texture %u (%s).", ZelIoSurfacePool_getId(surface), texture, ZelGlContext_glErrorText(error));
		return false;
	}
	return true;
}

GLuint zel::image::copySurfaceToPooledRectangle(ZelGlContext context, ZelIoSurface surface)
{
	uint16_t width = ZelIoSurfacePool_getWidth(surface), height = ZelIoSurfacePool_getHeight(surface);
	GLuint texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, ZelIoSurfacePool_internalFormat, width, height,
		ZelIoSurfacePool_format, nullptr);
	if (!texture)
	{
		ZEL_LOG_ERROR("No texture to receive surface %u.", ZelIoSurfacePool_getId(surface));
		return 0;
	}
	if (!copySurfaceInto(texture, surface))
	{
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, ZelIoSurfacePool_internalFormat, width, height, texture);
		return 0;
	}
	return texture;
}

extern "C" {

void ZelImage_IOSurfaceTextureFree(ZelImage record)
{
	if (!record)
		return;
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, (GLenum)record->glTextureTarget, record->glInternalFormat, (uint16_t)record->pixelsWide,
		(uint16_t)record->pixelsHigh, record->glTextureName);
}

bool ZelImage_resolveInterprocessJsonOntoFramebufferInternal(ZelIoSurface ioSurface, ZelGlContext context, uint32_t pixelsWide, uint32_t pixelsHigh,
	bool flip, bool stretch)
{
	const Receiver &made = receiver(context);
	if (!made.program || !ioSurface || !pixelsWide || !pixelsHigh)
		return false;
	GLint previousVertexArray = 0, previousBuffer = 0, previousActive = 0, previousTexture = 0;
	glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVertexArray);
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive);
	glBindVertexArray(0);

	ZelIoSurfacePool_waitForProducer(ioSurface);
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
	glBindTexture(ZelIoSurfacePool_textureTarget, ZelIoSurfacePool_getTexture(ioSurface));
	glUseProgram(made.program);

	// Offset and size of the part drawn, in texels, then in texture coordinates.
	float width = (float)pixelsWide, height = (float)pixelsHigh;
	float area[4];
	if (stretch)
	{
		area[0] = 0;
		area[1] = flip ? height : 0;
		area[2] = width;
		area[3] = flip ? -height : height;
	}
	else
	{
		GLint viewport[4] = {};
		glGetIntegerv(GL_VIEWPORT, viewport);
		float viewportWidth = (float)viewport[2], viewportHeight = (float)viewport[3];
		area[0] = (width - viewportWidth) / 2;
		area[1] = flip ? viewportHeight : 0;
		area[2] = viewportWidth;
		area[3] = flip ? -viewportHeight : viewportHeight;
	}
	glUniform4f(made.receiveTextureOffsetAndSize, area[0] / width, area[1] / height, area[2] / width, area[3] / height);

	glBindBuffer(GL_ARRAY_BUFFER, made.buffer);
	glEnableVertexAttribArray((GLuint)made.position);
	glVertexAttribPointer((GLuint)made.position, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
	glEnableVertexAttribArray((GLuint)made.textureCoordinate);
	glVertexAttribPointer((GLuint)made.textureCoordinate, 2, GL_FLOAT, GL_FALSE, 16, (const void *)8);
	glDrawArrays(GL_TRIANGLES, 0, 6);
	glDisableVertexAttribArray((GLuint)made.textureCoordinate);
	glDisableVertexAttribArray((GLuint)made.position);

	glBindTexture(ZelIoSurfacePool_textureTarget, (GLuint)previousTexture);
	glActiveTexture((GLenum)previousActive);
	glUseProgram(0);
	glBindVertexArray((GLuint)previousVertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, (GLuint)previousBuffer);
	return true;
}

GLuint ZelImage_resolveInterprocessJsonUsingTextureProvider(json_object *json, const ZelImage_TextureProvider &provider, uint32_t *pixelsWide,
	uint32_t *pixelsHigh, ZelIoSurface *ioSurface)
{
	if (ioSurface)
		*ioSurface = nullptr;
	uint32_t id = 0, width = 0, height = 0;
	if (!readSurfaceForm(json, &id, &width, &height))
		return 0;
	if (pixelsWide)
		*pixelsWide = width;
	if (pixelsHigh)
		*pixelsHigh = height;
	GLuint texture = provider ? provider(width, height) : 0;
	if (!texture)
		return 0;
	bool copied = false;
	ZelGlContext_perform([&](ZelGlContext) {
		ZelIoSurface surface = zel::image::lookUpSurface(json, &width, &height);
		if (!surface)
			return;
		if (ioSurface)
			*ioSurface = surface;
		copied = zel::image::copySurfaceInto(texture, surface);
		glFlush();
	});
	return copied ? texture : 0;
}

bool ZelImage_resolveInterprocessJsonUsingClientTexture(json_object *json, GLuint texture, int32_t pixelsWide, int32_t pixelsHigh,
	ZelIoSurface *ioSurface)
{
	if (ioSurface)
		*ioSurface = nullptr;
	uint32_t id = 0, width = 0, height = 0;
	if (!texture || !readSurfaceForm(json, &id, &width, &height) || pixelsWide < 1 || pixelsHigh < 1 || pixelsWide > maximumSide
		|| pixelsHigh > maximumSide)
		return false;
	bool result = false;
	ZelGlContext_perform([&](ZelGlContext context) {
		ZelIoSurface surface = zel::image::lookUpSurface(json, &width, &height);
		if (!surface)
			return;
		if (ioSurface)
			*ioSurface = surface;
		if (width == (uint32_t)pixelsWide && height == (uint32_t)pixelsHigh)
			result = zel::image::copySurfaceInto(texture, surface);
		else
		{
			// A copy of another size: the surface drawn stretched over the texture.
			ZelShader_resetContext(context);
			clearGlErrors();
			giveRectangleStorage(texture, GL_RGBA8, pixelsWide, pixelsHigh);
			TextureFramebuffer target(texture, pixelsWide, pixelsHigh);
			if (target.complete())
			{
				GLfloat clear[4];
				glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
				glClearColor(0, 0, 0, 0);
				glClear(GL_COLOR_BUFFER_BIT);
				glClearColor(clear[0], clear[1], clear[2], clear[3]);
				result = ZelImage_resolveInterprocessJsonOntoFramebufferInternal(surface, context, width, height, false, true);
			}
			if (GLenum error = glGetError(); error != GL_NO_ERROR)
			{
				ZEL_LOG_ERROR("Couldn't draw surface %u into texture %u (%s).", id, texture, ZelGlContext_glErrorText(error));
				result = false;
			}
		}
		glFlush();
	});
	return result;
}

bool ZelImage_resolveInterprocessJsonOntoFramebuffer(json_object *json, ZelGlContext context, bool flip, bool stretch)
{
	bool result = false;
	zel::image::readSurfaceOnce(json, [&](ZelIoSurface surface, uint32_t width, uint32_t height) {
		ZelShader_resetContext(context);
		result = ZelImage_resolveInterprocessJsonOntoFramebufferInternal(surface, context, width, height, flip, stretch);
	});
	return result;
}

}
