/*
 * Turns a YUV picture in CPU memory into an RGBA image by drawing it with a shader.
 * ZelImage_makeFromYuvPlanes checks the picture, takes a pooled texture inside a GL block and
 * passes it to draw, which uploads the planes, chooses a program by the plane layout and renders a
 * quad over the whole texture. Programs, framebuffer and plane textures are kept per context for
 * later pictures. A missing context, a program that can't be built or an incomplete framebuffer
 * sets a process-wide flag, after which conversions return NULL.
 */
#include "ZelImageYuv.h"

#include "ZelGlPool.h"
#include "ZelModuleLog.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
constexpr uint32_t maximumSide = 65535;

/// Interleaved chroma, an alpha plane: each combination has a program of its own (no branching per pixel).
constexpr int variantCount = 4;
// Bit 0 stands for interleaved chroma and bit 1 for an alpha plane, so interleaved chroma with
// alpha is variant 3. build decodes the same bits.
int variantOf(const ZelImageYuvPlanes &picture)
{
	return (picture.interleavedChroma ? 1 : 0) | (picture.planes[3] ? 2 : 0);
}

/// Texture coordinates run from the picture's top row (0) to its bottom (1),
/// so output row 0 (the image's bottom) shows the picture's last row. Chroma
/// coordinates are scaled so that chroma texel i spans luma texels i << shift
/// onwards, also where a row ends with a partial block.
const char *vertexSource = R"(#version 150 compatibility
uniform vec2 chromaScale;
out vec2 lumaPoint;
out vec2 chromaPoint;
void main()
{
	lumaPoint = vec2(gl_Vertex.x + 1.0, 1.0 - gl_Vertex.y) * 0.5;
	chromaPoint = lumaPoint * chromaScale;
	gl_Position = gl_Vertex;
}
)";

/// Nearest sampling at texel centres: each sample as it is.
const char *fragmentSource = R"(
uniform sampler2D luma;
uniform sampler2D chromaB;
uniform sampler2D chromaR;
uniform sampler2D alpha;
uniform vec3 offset;
uniform mat3 toRgb;
in vec2 lumaPoint;
in vec2 chromaPoint;
void main()
{
	vec3 yuv;
	yuv.x = texture(luma, lumaPoint).r;
#if INTERLEAVED
	yuv.yz = texture(chromaB, chromaPoint).rg;
#else
	yuv.y = texture(chromaB, chromaPoint).r;
	yuv.z = texture(chromaR, chromaPoint).r;
#endif
	vec3 rgb = clamp(toRgb * (yuv - offset), 0.0, 1.0);
#if ALPHA
	gl_FragColor = vec4(rgb, texture(alpha, lumaPoint).r);
#else
	gl_FragColor = vec4(rgb, 1.0);
#endif
}
)";

struct Program
{
	// Stays 0 until build has succeeded, which is how draw knows that the program is still to be
	// made.
	GLuint name = 0;
	GLint chromaScale = -1, offset = -1, toRgb = -1;
};

/// A plane's texture, kept from one picture to the next of the same size.
struct PlaneTexture
{
	GLuint name = 0;
	GLenum internalFormat = 0;
	// No accepted picture has a zero size, so the first upload always allocates storage.
	uint32_t width = 0, height = 0;
};

/// What the pass keeps in one context (programs and framebuffers are not
/// shared between contexts of a group, and a context runs one block at a time).
struct ContextState
{
	Program programs[variantCount];
	GLuint framebuffer = 0;
	PlaneTexture planes[4];
};

// Guards the map only. A state is used without it, since just the block running in that context
// touches it.
std::mutex statesMutex;
/// Never destroyed: contexts live for the process.
std::unordered_map<ZelGlContext, ContextState *> &states()
{
	static auto *map = new std::unordered_map<ZelGlContext, ContextState *>;
	return *map;
}

ContextState &stateOf(ZelGlContext context)
{
	std::lock_guard<std::mutex> guard(statesMutex);
	// A reference to the map's slot, so the new state is stored by the assignment. The state lives
	// on the heap and stays where it is when the map grows.
	ContextState *&state = states()[context];
	if (!state)
		state = new ContextState;
	return *state;
}

// Never cleared once set.
std::atomic<bool> unavailable{false};

/// Marks the pass as not to be made again, with one log line.
void giveUp(const std::string &why)
{
	// exchange returns the old value, so a single caller logs even when several threads fail at
	// once.
	if (!unavailable.exchange(true))
		ZEL_LOG_ERROR("YUV pictures can't be converted on the GPU (%s); they are converted on the CPU.", why.c_str());
}

GLuint compiled(GLenum stage, const std::string &source)
{
	GLuint shader = glCreateShader(stage);
	const char *text = source.c_str();
	glShaderSource(shader, 1, &text, nullptr);
	glCompileShader(shader);
	GLint ok = GL_FALSE;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if (!ok)
	{
		// Zeroed, so that it is a valid string even if the GL writes no log.
		char log[1024] = {};
		glGetShaderInfoLog(shader, sizeof log, nullptr, log);
		giveUp(std::string("the shader doesn't compile: ") + log);
		glDeleteShader(shader);
		return 0;
	}
	return shader;
}

bool build(Program &program, int variant)
{
	// The #version line must come first, so the switches are placed between it and the shared
	// body, which has no version line of its own.
	std::string fragment = std::string("#version 150 compatibility\n#define INTERLEAVED ") + (variant & 1 ? "1" : "0")
		+ "\n#define ALPHA " + (variant & 2 ? "1" : "0") + "\n" + fragmentSource;
	GLuint vertexShader = compiled(GL_VERTEX_SHADER, vertexSource);
	GLuint fragmentShader = vertexShader ? compiled(GL_FRAGMENT_SHADER, fragment) : 0;
	if (!fragmentShader)
	{
		// The name is 0 when the vertex shader failed; glDeleteShader ignores 0.
		glDeleteShader(vertexShader);
		return false;
	}
	GLuint name = glCreateProgram();
	glAttachShader(name, vertexShader);
	glAttachShader(name, fragmentShader);
	glLinkProgram(name);
	// Attached shaders are only marked here and go away with the program.
	glDeleteShader(vertexShader);
	glDeleteShader(fragmentShader);
	GLint ok = GL_FALSE;
	glGetProgramiv(name, GL_LINK_STATUS, &ok);
	if (!ok)
	{
		char log[1024] = {};
		glGetProgramInfoLog(name, sizeof log, nullptr, log);
		giveUp(std::string("the program doesn't link: ") + log);
		glDeleteProgram(name);
		return false;
	}
	// glUniform1i acts on the current program, so this one is made current for a moment and the
	// caller's is put back.
	GLint previous = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
	glUseProgram(name);
	// The order gives the texture units that draw uploads the planes to. A sampler the variant
	// doesn't use has location -1, which glUniform1i ignores.
	const char *samplers[] = {"luma", "chromaB", "chromaR", "alpha"};
	for (int unit = 0; unit < 4; ++unit)
		glUniform1i(glGetUniformLocation(name, samplers[unit]), unit);
	glUseProgram((GLuint)previous);
	program.name = name;
	program.chromaScale = glGetUniformLocation(name, "chromaScale");
	program.offset = glGetUniformLocation(name, "offset");
	program.toRgb = glGetUniformLocation(name, "toRgb");
	return true;
}

/// The column-major matrix and offsets that turn samples (0-1) into RGB (0-1).
void coefficients(const ZelImageYuvPlanes &picture, float toRgb[9], float offset[3])
{
	// Any matrix other than BT709 takes the second set of weights. Green gets the remainder, so
	// the three add up to 1.
	double kr = picture.matrix == ZelImageYuvMatrix_BT709 ? 0.2126 : 0.299;
	double kb = picture.matrix == ZelImageYuvMatrix_BT709 ? 0.0722 : 0.114;
	double kg = 1 - kr - kb;
	// Limited range spreads luma over 219 steps and chroma over 224. Luma 235 gives (235 - 16) /
	// 255 * 255 / 219 = 1, full white.
	double sy = picture.fullRange ? 1 : 255.0 / 219.0;
	double sc = picture.fullRange ? 1 : 255.0 / 224.0;
	const double columns[9] = {
		sy, sy, sy,                                          // Y
		0, -2 * (1 - kb) * kb / kg * sc, 2 * (1 - kb) * sc,  // Cb
		2 * (1 - kr) * sc, -2 * (1 - kr) * kr / kg * sc, 0,  // Cr
	};
	for (int i = 0; i < 9; ++i)
		toRgb[i] = (float)columns[i];
	offset[0] = picture.fullRange ? 0.f : 16.f / 255.f;
	// Chroma is centred on 128, so a grey pixel contributes 0 from both chroma columns.
	offset[1] = offset[2] = 128.f / 255.f;
}

/// Sends a plane into its kept texture (remade when its size or format changes), bound to `unit`.
void upload(PlaneTexture &texture, int unit, GLenum internalFormat, GLenum format, uint32_t width, uint32_t height, const uint8_t *rows, int32_t bytesPerRow)
{
	// The unit is selected before binding and the plane stays bound to it, ready for the draw.
	glActiveTexture(GL_TEXTURE0 + unit);
	if (!texture.name)
		glGenTextures(1, &texture.name);
	glBindTexture(GL_TEXTURE_2D, texture.name);
	if (texture.internalFormat != internalFormat || texture.width != width || texture.height != height)
	{
		// Allocates storage without pixels. The filters and the maximum level must be set as well:
		// the default minifying filter wants mipmaps, without which the texture would be
		// incomplete.
		glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internalFormat, (GLsizei)width, (GLsizei)height, 0, format, GL_UNSIGNED_BYTE, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
		texture = {texture.name, internalFormat, width, height};
	}
	// The row length counts pixels, not bytes: a 1920-byte row holds 960 two-byte GL_RG texels.
	// Padding at the end of a row is skipped this way.
	glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerRow / (format == GL_RG ? 2 : 1));
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)width, (GLsizei)height, format, GL_UNSIGNED_BYTE, rows);
}

/// Draws the picture into `texture` in the calling block's context. False (logged) when it can't.
bool draw(ZelGlContext context, const ZelImageYuvPlanes &picture, GLuint texture)
{
	ContextState &state = stateOf(context);
	Program &program = state.programs[variantOf(picture)];
	if (!program.name && !build(program, variantOf(picture)))
		return false;
	if (!state.framebuffer)
		glGenFramebuffers(1, &state.framebuffer);

	// The bindings, program, active unit and viewport saved here are put back at the end, on the
	// failure path too.
	GLint previousDraw = 0, previousRead = 0, previousProgram = 0, previousActive = 0, viewport[4] = {};
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
	glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
	glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &previousActive);
	glGetIntegerv(GL_VIEWPORT, viewport);

	uint32_t width = picture.pixelsWide, height = picture.pixelsHigh;
	// Rounds up, so that a partial block still has its chroma sample: a width of 5 with shift 1
	// gives (5 + 2 - 1) >> 1 = 3.
	uint32_t chromaWidth = (width + (1u << picture.chromaShiftX) - 1) >> picture.chromaShiftX;
	uint32_t chromaHeight = (height + (1u << picture.chromaShiftY) - 1) >> picture.chromaShiftY;
	// With the default alignment of 4, a 5-byte row would be read as 8 bytes and each following
	// row would start too late.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	upload(state.planes[0], 0, GL_R8, GL_RED, width, height, picture.planes[0], picture.bytesPerRow[0]);
	if (picture.interleavedChroma)
		upload(state.planes[1], 1, GL_RG8, GL_RG, chromaWidth, chromaHeight, picture.planes[1], picture.bytesPerRow[1]);
	else
	{
		upload(state.planes[1], 1, GL_R8, GL_RED, chromaWidth, chromaHeight, picture.planes[1], picture.bytesPerRow[1]);
		upload(state.planes[2], 2, GL_R8, GL_RED, chromaWidth, chromaHeight, picture.planes[2], picture.bytesPerRow[2]);
	}
	if (picture.planes[3])
		upload(state.planes[3], 3, GL_R8, GL_RED, width, height, picture.planes[3], picture.bytesPerRow[3]);
	// Back to the GL's default values.
	glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

	glBindFramebuffer(GL_FRAMEBUFFER, state.framebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	bool drawn = status == GL_FRAMEBUFFER_COMPLETE;
	if (drawn)
	{
		glViewport(0, 0, (GLsizei)width, (GLsizei)height);
		glUseProgram(program.name);
		float toRgb[9], offset[3];
		coefficients(picture, toRgb, offset);
		glUniformMatrix3fv(program.toRgb, 1, GL_FALSE, toRgb);
		glUniform3fv(program.offset, 1, offset);
		// For width 5 with 3 chroma texels the scale is 5/6. The centre of pixel 3 then falls at
		// 0.7 * 5/6 * 3 = 1.75, in texel 1 as it should; unscaled it would be 2.1, in texel 2.
		glUniform2f(program.chromaScale, (float)width / (float)(chromaWidth << picture.chromaShiftX), (float)height / (float)(chromaHeight << picture.chromaShiftY));
		// Every pixel is written as it is: no blending.
		glDisable(GL_BLEND);
		// The corners are already clip coordinates, which the vertex shader passes on unchanged.
		glBegin(GL_TRIANGLE_STRIP);
		glVertex2f(-1, -1);
		glVertex2f(1, -1);
		glVertex2f(-1, 1);
		glVertex2f(1, 1);
		glEnd();
		glEnable(GL_BLEND);
	}
	else
		giveUp("the GL can't draw into an RGBA texture: framebuffer status " + std::to_string(status));
	// Detached, so that the kept framebuffer doesn't refer to a texture that now belongs to the
	// image or the pool.
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);

	for (int unit = 3; unit >= 0; --unit)
	{
		glActiveTexture(GL_TEXTURE0 + unit);
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	glActiveTexture((GLenum)previousActive);
	glUseProgram((GLuint)previousProgram);
	// Binding GL_FRAMEBUFFER replaced both the draw and the read binding, which may have differed,
	// so each is restored by itself.
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)previousDraw);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)previousRead);
	glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
	return drawn;
}

/// Whether the GL can read the picture's planes as they are laid out.
bool readable(const ZelImageYuvPlanes &picture)
{
	int planes = picture.interleavedChroma ? 2 : 3;
	for (int plane = 0; plane < 4; ++plane)
	{
		// Interleaved chroma has no plane 2, so that slot is ignored. Plane 3, alpha, is looked at
		// in either layout but may be absent.
		if (plane >= planes && plane != 3)
			continue;
		if (!picture.planes[plane])
		{
			if (plane == 3)
				continue;
			return false;
		}
		// Rows stored bottom up (a negative stride) can't be expressed as a row length, and an odd
		// stride can't be halved into two-byte texels.
		if (picture.bytesPerRow[plane] <= 0 || (plane == 1 && picture.interleavedChroma && picture.bytesPerRow[plane] % 2))
			return false;
	}
	return picture.chromaShiftX <= 2 && picture.chromaShiftY <= 2;
}
}

// True is no promise: programs are built at the first draw, which can still fail and set the flag.
bool ZelImage_canMakeFromYuvPlanes(void)
{
	return !unavailable.load() && ZelGlContext_getShared();
}

ZelImage ZelImage_makeFromYuvPlanes(const ZelImageYuvPlanes &picture)
{
	uint32_t width = picture.pixelsWide, height = picture.pixelsHigh;
	if (!width || !height)
		return nullptr;
	// This limit also keeps the uint16_t casts for the texture pool from cutting the size.
	if (width > maximumSide || height > maximumSide)
	{
		ZEL_LOG_ERROR("A picture of %ux%u pixels is larger than textures can be (%u).", width, height, maximumSide);
		return nullptr;
	}
	if (!readable(picture))
	{
		ZEL_LOG_ERROR("The planes of a %ux%u picture can't be read as they are laid out.", width, height);
		return nullptr;
	}
	if (unavailable.load())
		return nullptr;
	if (!ZelGlContext_getShared())
	{
		giveUp("there is no OpenGL context");
		return nullptr;
	}

	GLuint texture = 0;
	ZelGlContext_performAside([&](ZelGlContext context) {
		// Clears errors left by earlier GL work, which would otherwise be taken for a failure of
		// this conversion.
		while (glGetError() != GL_NO_ERROR) {}
		texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, (uint16_t)width, (uint16_t)height, GL_RGBA, nullptr);
		if (!texture)
			return;
		bool drawn = draw(context, picture, texture);
		GLenum error = glGetError();
		// Submits the commands, so that other contexts of the share group can come to see the
		// drawn texture.
		glFlush();
		if (!drawn || error != GL_NO_ERROR)
		{
			if (error != GL_NO_ERROR)
				ZEL_LOG_ERROR("Couldn't convert a %ux%u YUV picture: %s.", width, height, ZelGlContext_glErrorText(error));
			// The texture goes back under the same target, format and size it was taken with.
			// Setting the name to 0 then makes the function return NULL.
			ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, (uint16_t)width, (uint16_t)height, texture);
			texture = 0;
		}
	});
	return texture ? ZelImage_make(texture, GL_RGBA, width, height) : nullptr;
}
