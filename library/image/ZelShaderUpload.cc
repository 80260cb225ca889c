// Compiling a shader's slots, binding its uniforms for a draw, and the image
// macros rewritten in its sources just before they compile.

#include "ZelShader.h"
#include "ZelShaderInternal.h"

#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelPoint3d.h"
#include "ZelList_ZelPoint4d.h"
#include "ZelList_ZelReal.h"
#include "ZelTime.h"

#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace
{
/// Guards the map from context to current program (contextMap); made by ZelShaderContext_init, never destroyed.
std::mutex *ZelShaderContext_semaphore = nullptr;
// Lets the mutex be made exactly once, whether the load-time initialiser below or an earlier
// caller of contextMapLock gets there first.
std::once_flag shaderContextMade;

void ZelShaderContext_init(void)
{
	std::call_once(shaderContextMade, [] { ZelShaderContext_semaphore = new std::mutex; });
}

/// Made at load; and on first use, should a static initialiser of another file ask first.
[[maybe_unused]] const bool shaderContextInitialized = (ZelShaderContext_init(), true);

std::mutex &contextMapLock(void)
{
	// Repeating the call costs little once the flag is set, and it guarantees that the pointer is
	// not null on the next line.
	ZelShaderContext_init();
	return *ZelShaderContext_semaphore;
}

// The map from context to the program this module last made current there.
std::map<ZelGlContext, GLuint> &contextMap(void)
{
	// Allocated on the heap and never deleted, so it stays usable while other statics are being
	// destroyed at exit. Callers hold contextMapLock for as long as they use the map or an
	// iterator into it.
	static auto *map = new std::map<ZelGlContext, GLuint>;
	return *map;
}

// Types are names compared by content, so the spelling must match exactly, as in "ZelPoint2d".
bool isType(const ZelShaderUniformEntry &entry, const char *type)
{
	return strcmp(entry.type, type) == 0;
}

// Gives null both for an entry of another type and for an image entry whose image is NULL. Code
// that must tell the two apart also asks isType.
ZelImage imageOf(const ZelShaderUniformEntry &entry)
{
	return isType(entry, "ZelImage") ? (ZelImage)entry.value.pointer : nullptr;
}

// Image macros.

bool isSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Adds to the caller's list when there is one and otherwise logs. The issue carries a stage but no
// line number.
void reportMacro(ZelShaderIssues *issues, int stage, const std::string &message, const char *function)
{
	if (issues)
		issues->addIssue(stage, ZelShaderIssues::NoLine, message);
	else
		ZelLog(ZelLog_moduleName(), "ZelShader", __LINE__, function, "%s", message.c_str());
}

// Turns each use of `macro` into a call of a sampling function and notes the image's texture
// target in `declared`. With a 2D image, IMG_PIXEL(photo, p) becomes VVSAMPLER_2DBYPIXEL(photo,
// _photo_imgRect, _photo_imgSize, _photo_flip, p), and IMG_THIS_PIXEL(photo) becomes
// texture2D(photo, isf_FragNormCoord). It writes compiledTarget into the shader's entries, so
// during a compile it relies on the shader's lock being held.
void replaceImageMacro(ZelShader shader, std::string &text, std::map<std::string, GLenum> &declared, const char *macro, bool fragmentCoordinate,
					   const char *function2D, const char *functionRect, int stage, ZelShaderIssues *issues)
{
	const size_t macroLength = strlen(macro);
	size_t search = 0;
	for (;;)
	{
		size_t found = text.find(macro, search);
		if (found == std::string::npos)
			return;
		size_t position = found + macroLength;
		while (position < text.size() && isSpace(text[position]))
			++position;
		if (position >= text.size() || text[position] != '(')
		{
			reportMacro(issues, stage, std::string("Syntax error in ") + macro + ": expected '('.", "ZelShader_replaceImageMacro");
			// Step past this occurrence: the text was left unchanged, so searching from `found`
			// again would hit the same macro forever.
			search = found + macroLength;
			continue;
		}
		size_t argumentStart = position + 1;
		// The image name is the first argument. It ends at the comma before the coordinate, or at
		// the closing parenthesis for the macros that take no coordinate.
		size_t terminator = text.find(fragmentCoordinate ? ')' : ',', argumentStart);
		if (terminator == std::string::npos)
		{
			// The argument runs to the end of the text: leave the macro as it is.
			reportMacro(issues, stage, std::string("Syntax error in ") + macro + ": expected '" + (fragmentCoordinate ? ")" : ",") + "'.",
						"ZelShader_replaceImageMacro");
			search = found + macroLength;
			continue;
		}
		std::string name = text.substr(argumentStart, terminator - argumentStart);
		// Inserting behind the macro name leaves `found` valid for the replacement below.
		// ZelShader_activate fills the uniforms named here, so the "_name_suffix" pattern must
		// agree with suffixed().
		text.insert(terminator, fragmentCoordinate ? ", isf_FragNormCoord" : ", _" + name + "_imgRect, _" + name + "_imgSize, _" + name + "_flip");

		// A name that matches no image entry, or one whose image is NULL, is compiled as a 2D
		// texture.
		GLenum target = GL_TEXTURE_2D;
		for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
		{
			ZelShaderUniformEntry &entry = shader->uniformEntries[i];
			if (isType(entry, "ZelImage") && name == entry.name && entry.value.pointer)
			{
				target = (GLenum)((ZelImage)entry.value.pointer)->glTextureTarget;
				// Remembered so that targetsChanged can notice when a later image has another
				// target than the one these sources were written for.
				entry.compiledTarget = target;
				break;
			}
		}
		text.replace(found, macroLength, target == GL_TEXTURE_RECTANGLE ? functionRect : function2D);
		declared.emplace(name, target);
		// Resume at the replaced name and not behind the call, so that a macro nested in the
		// coordinate argument is rewritten too. The loop still ends, because the function names
		// put in don't contain the macro.
		search = found;
	}
}

// Replaces the whole macro call by the name of a companion uniform: IMG_SIZE(photo) becomes
// _photo_imgSize and LIST_LENGTH(colors) becomes _colors_length. The parenthesis must follow the
// macro name directly, since it is part of the token searched for.
void replaceSizeMacro(std::string &text, const char *macro, const char *suffix)
{
	std::string token = std::string(macro) + "(";
	size_t search = 0;
	for (;;)
	{
		size_t found = text.find(token, search);
		if (found == std::string::npos)
			return;
		size_t nameStart = found + token.size();
		size_t close = text.find(')', nameStart);
		if (close == std::string::npos)
			return;  // no ")" before the end of the text: nothing more to rewrite
		std::string name = text.substr(nameStart, close - nameStart);
		text.replace(found, close + 1 - found, "_" + name + "_" + suffix);
		search = found;
	}
}

// Upload.

void resetSlot(ZelShaderProgramSlot &slot)
{
	// Clears the compiled results but keeps the sources, from which upload compiles again.
	// uploadAttempted has to be cleared with them, or upload would refuse the second attempt.
	slot.vertexShaderName = slot.geometryShaderName = slot.fragmentShaderName = 0;
	slot.program = ZelGlProgram{0, nullptr};
	slot.uploadAttempted = false;
}

bool targetsChanged(ZelShader shader)
{
	// Compares each image's present target with the one recorded by replaceImageMacro. An entry
	// that has no image now, or for which no target was recorded, doesn't count as changed.
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		ZelImage image = imageOf(entry);
		if (image && entry.compiledTarget && image->glTextureTarget != entry.compiledTarget)
			return true;
	}
	return false;
}

GLuint compileStage(ZelShader shader, ZelGlContext context, ZelText source, GLenum glStage, int stage, ZelShaderIssues *issues)
{
	// The macros are rewritten in a copy. The slot's own source keeps them, so it can be rewritten
	// again for another texture target.
	std::string text = source;
	ZelShader_replaceImageMacros(shader, text, stage, issues);
	return ZelGlShader_use(context, glStage, text.c_str(), issues);
}

/// Compiles and links the slot of `method` once; the caller holds the shader's lock.
bool upload(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, ZelShaderIssues *issues)
{
	ZelShaderProgramSlot &slot = zel::image::slotForMethod(shader, method);
	// The usual path once a slot is compiled: a linked program is reused unless an image's texture
	// target has changed.
	if (slot.program.programName)
	{
		if (!targetsChanged(shader))
			return true;
		// An image now has another texture target than the sources were rewritten for:
		// rewrite and compile again for the new one.
		resetSlot(slot);
	}
	// This comes before uploadAttempted is set, so a slot without a vertex source is not marked as
	// tried and can still compile once it has one.
	if (!slot.vertexSource)
		return false;
	// A failed compile or link is not repeated at every draw. Later calls return false at once,
	// and the messages go just to the `issues` of the attempt that failed.
	if (slot.uploadAttempted)
		return false;
	slot.uploadAttempted = true;
	slot.vertexShaderName = compileStage(shader, context, slot.vertexSource, GL_VERTEX_SHADER, ZelShaderFile::Vertex, issues);
	if (!slot.vertexShaderName)
		return false;
	// A null or empty source means that the program has no such stage; its name then stays 0 and
	// is passed on as 0 when linking. The fragment stage below is treated the same way.
	if (slot.geometrySource && *slot.geometrySource)
	{
		slot.geometryShaderName = compileStage(shader, context, slot.geometrySource, GL_GEOMETRY_SHADER, ZelShaderFile::Geometry, issues);
		if (!slot.geometryShaderName)
			return false;
	}
	if (slot.fragmentSource && *slot.fragmentSource)
	{
		slot.fragmentShaderName = compileStage(shader, context, slot.fragmentSource, GL_FRAGMENT_SHADER, ZelShaderFile::Fragment, issues);
		if (!slot.fragmentShaderName)
			return false;
	}
	// Linking also needs the element method and the slot's expected primitive count, so a program
	// belongs to its slot and not just to its sources.
	slot.program = ZelGlProgram_use(context, shader->name, slot.vertexShaderName, slot.geometryShaderName, slot.fragmentShaderName, (int)method,
									slot.expectedOutputPrimitiveCount, issues);
	return slot.program.programName != 0;
}

// Noise textures.

const unsigned char permutation[256] = {
	151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,  37,  240,
	21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,
	237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111,
	229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,
	209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217,
	226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,
	223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,
	108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241,
	81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
	150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

/// The gradient vectors of `dimensions` coordinates: one coordinate 0, the
/// others ±1, by the position of the zero and then the signs counting (+…+) to (−…−).
std::vector<std::vector<int>> gradients(int dimensions)
{
	// For 3 dimensions this makes 3 zero positions × 4 sign patterns = 12 vectors, and for 4 it
	// makes 4 × 8 = 32. The first nonzero coordinate takes the highest sign bit: with dimensions
	// 3, zero 1 and signs 1, the result is (1, 0, −1).
	std::vector<std::vector<int>> list;
	for (int zero = 0; zero < dimensions; ++zero)
		for (int signs = 0; signs < (1 << (dimensions - 1)); ++signs)
		{
			// Four components whatever the dimension, so the texel code can index them uniformly;
			// the unused fourth stays 0.
			std::vector<int> g(4, 0);
			int bit = dimensions - 2;
			for (int k = 0; k < dimensions; ++k)
				if (k != zero)
					g[k] = (signs >> bit--) & 1 ? -1 : 1;
			list.push_back(g);
		}
	// Four of the twelve vectors are repeated to bring the list to 16, so that the mask `v & 15`
	// in noiseTexture can't index past its end.
	if (dimensions == 3)
		for (auto extra : {std::vector<int>{1, 0, -1, 0}, {-1, 0, -1, 0}, {0, -1, 1, 0}, {0, 1, 1, 0}})
			list.push_back(extra);
	return list;
}

// Atomic because ZelShader_getNoiseTexture reads them without a lock, perhaps while another thread
// is making the texture. The value is 0 until the texture is filled.
std::atomic<GLuint> noiseTextures[2];
std::once_flag noiseOnce[2];

// Gives noise texture 0 (gradients of 3 coordinates) or 1 (of 4), building it at the first
// request. Concurrent callers wait in call_once until the first has finished. A GL context must be
// current, since the work is done with GL calls.
GLuint noiseTexture(ZelGlContext context, int which)
{
	std::call_once(noiseOnce[which], [&] {
		GLuint texture = ZelGlTexturePool_use(context, ZelGlTexturePool_NoAllocation, GL_TEXTURE_2D, GL_RGBA, 256, 256, GL_BGRA, nullptr);
		if (!texture)
			return;
		ZelGlTexture_retain(texture, nullptr, nullptr);  // kept for the life of the process
		auto g = gradients(which == 0 ? 3 : 4);
		unsigned char *buffer = (unsigned char *)malloc(256 * 256 * 4);
		for (int i = 0; i < 256; ++i)
			for (int j = 0; j < 256; ++j)
			{
				unsigned char *texel = buffer + (i * 256 + j) * 4;
				// Row i shifts the permutation by its own entry and column j walks along it; the
				// mask wraps the sum, so that 200 + 100 = 300 reads entry 44.
				int v = permutation[(j + permutation[i]) & 255];
				const std::vector<int> &vector = g[which == 0 ? (v & 15) : (v & 31)];
				// Maps the components −1, 0 and 1 to the bytes 0, 64 and 128. The bytes lie in
				// BGRA order, so x goes to red, y to green and z to blue; alpha holds the
				// permutation value itself for texture 0 and the fourth component for texture 1.
				texel[2] = (unsigned char)(vector[0] * 64 + 64);
				texel[1] = (unsigned char)(vector[1] * 64 + 64);
				texel[0] = (unsigned char)(vector[2] * 64 + 64);
				texel[3] = which == 0 ? (unsigned char)v : (unsigned char)(vector[3] * 64 + 64);
			}
		glBindTexture(GL_TEXTURE_2D, texture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
		// Lookups wrap around with a period of 256 texels, as the permutation does. Filtering is
		// nearest because the texels are table entries: a blend of neighbours would be neither a
		// valid permutation value nor one of the gradients.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		free(buffer);
		// Stored last, so that a nonzero name seen by a reader stands for a texture that has
		// already been specified.
		noiseTextures[which] = texture;
	});
	return noiseTextures[which];
}

// Builds the names of the companion uniforms, as in suffixed("photo", "imgSize") giving
// "_photo_imgSize". They must match what the macro rewriting puts into the sources.
std::string suffixed(const char *name, const char *suffix)
{
	return std::string("_") + name + "_" + suffix;
}

void warnMissing(ZelShader shader, const char *name)
{
	// Just a debug message, since this is often harmless: GLSL compilers drop uniforms that don't
	// affect the result.
	ZEL_LOG_DEBUG("Warning: Shader '%s' has a value for '%s', but the linked program has no uniform by that name.", shader->name, name);
}

/// Sets a list uniform and gives its element count; false for a list type this module doesn't know.
bool setListUniform(const ZelShaderUniformEntry &entry, GLint location, uint64_t &count)
{
	const char *type = entry.type;
	void *list = entry.value.pointer;
	count = 0;
	if (strcmp(type, "ZelList_ZelBoolean") == 0 || strcmp(type, "ZelList_ZelInteger") == 0)
	{
		bool booleans = strcmp(type, "ZelList_ZelBoolean") == 0;
		count = booleans ? ZelListGetCount_ZelBoolean((ZelList_ZelBoolean)list) : ZelListGetCount_ZelInteger((ZelList_ZelInteger)list);
		// Elements are copied into GLint one by one because glUniform1iv reads 32-bit integers,
		// whatever the size of the list's own element type.
		std::vector<GLint> values(count);
		for (uint64_t i = 0; i < count; ++i)
			values[i] = booleans ? (GLint)ZelListGetData_ZelBoolean((ZelList_ZelBoolean)list)[i]
								 : (GLint)ZelListGetData_ZelInteger((ZelList_ZelInteger)list)[i];
		glUniform1iv(location, (GLsizei)count, values.data());
	}
	else if (strcmp(type, "ZelList_ZelReal") == 0)
	{
		count = ZelListGetCount_ZelReal((ZelList_ZelReal)list);
		// Narrowed to float, the type that glUniform1fv takes.
		std::vector<GLfloat> values(count);
		for (uint64_t i = 0; i < count; ++i)
			values[i] = (GLfloat)ZelListGetData_ZelReal((ZelList_ZelReal)list)[i];
		glUniform1fv(location, (GLsizei)count, values.data());
	}
	else if (strcmp(type, "ZelList_ZelPoint2d") == 0)
	{
		count = ZelListGetCount_ZelPoint2d((ZelList_ZelPoint2d)list);
		std::vector<GLfloat> values(count * 2);
		for (uint64_t i = 0; i < count; ++i)
		{
			ZelPoint2d p = ZelListGetData_ZelPoint2d((ZelList_ZelPoint2d)list)[i];
			values[i * 2] = p.x, values[i * 2 + 1] = p.y;
		}
		glUniform2fv(location, (GLsizei)count, values.data());
	}
	else if (strcmp(type, "ZelList_ZelPoint3d") == 0)
	{
		count = ZelListGetCount_ZelPoint3d((ZelList_ZelPoint3d)list);
		std::vector<GLfloat> values(count * 3);
		for (uint64_t i = 0; i < count; ++i)
		{
			ZelPoint3d p = ZelListGetData_ZelPoint3d((ZelList_ZelPoint3d)list)[i];
			values[i * 3] = p.x, values[i * 3 + 1] = p.y, values[i * 3 + 2] = p.z;
		}
		glUniform3fv(location, (GLsizei)count, values.data());
	}
	else if (strcmp(type, "ZelList_ZelPoint4d") == 0 || strcmp(type, "ZelList_ZelColor") == 0)
	{
		bool colors = strcmp(type, "ZelList_ZelColor") == 0;
		count = colors ? ZelListGetCount_ZelColor((ZelList_ZelColor)list) : ZelListGetCount_ZelPoint4d((ZelList_ZelPoint4d)list);
		std::vector<GLfloat> values(count * 4);
		// Both element types are read as four consecutive floats, 16 bytes per element. Colours go
		// out as the list holds them, with no premultiplying here.
		const float *data = colors ? (const float *)ZelListGetData_ZelColor((ZelList_ZelColor)list)
								   : (const float *)ZelListGetData_ZelPoint4d((ZelList_ZelPoint4d)list);
		// An empty list may have no data pointer, and memcpy must not be given a null one even for
		// 0 bytes.
		if (count)
			memcpy(values.data(), data, count * 16);
		glUniform4fv(location, (GLsizei)count, values.data());
	}
	else
		return false;
	return true;
}

/// A copy of the framebuffer being drawn (colour or depth) into a pooled texture, bound to the active unit.
ZelImage copyBuffer(ZelGlContext context, bool depth, GLint width, GLint height)
{
	// The pool takes the sizes as uint16_t, so a larger value would wrap in the casts below: 65536
	// would become 0.
	if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
		return nullptr;
	GLenum internalFormat = depth ? GL_DEPTH_COMPONENT16 : GL_RGBA;
	GLuint texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, (uint16_t)width, (uint16_t)height,
										  depth ? GL_DEPTH_COMPONENT : GL_BGRA, nullptr);
	if (!texture)
		return nullptr;
	glBindTexture(GL_TEXTURE_2D, texture);
	GLint sampleBuffers = 0, drawFramebuffer = 0;
	glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
	// Applies to colour in a framebuffer object. The default framebuffer, whose binding is 0,
	// takes the direct copy below.
	if (!depth && sampleBuffers && drawFramebuffer)
	{
		// A multisampled framebuffer can't be copied from directly: resolve it into the texture.
		GLuint resolve = 0;
		glGenFramebuffers(1, &resolve);
		// The texture becomes the blit's destination through a temporary framebuffer, and the
		// framebuffer being drawn becomes its source. Source and destination rectangles have the
		// same size, as a multisample resolve requires.
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)drawFramebuffer);
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glDrawBuffer(GL_COLOR_ATTACHMENT0);
		glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
		// Bind the original target again, or the draw that follows would not reach it.
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawFramebuffer);
		glDeleteFramebuffers(1, &resolve);
	}
	else
		glCopyTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 0, 0, width, height, 0);
	ZelImage image = ZelImage_make(texture, internalFormat, (unsigned long)width, (unsigned long)height);
	if (!image)
	{
		// Without an image nothing would own the texture, so it goes back to the pool here,
		// described by the same target, format and size it was taken with.
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, (uint16_t)width, (uint16_t)height, texture);
		return nullptr;
	}
	// This reference is held through the shader's colorBufferImage or depthBufferImage field and
	// given up in ZelShader_deactivate.
	ZelRetain(image);
	return image;
}
}

void ZelShader_replaceImageMacros(ZelShader shader, std::string &text, int stage, ZelShaderIssues *issues)
{
	// Shared by the four passes below, so an image sampled through several macros is declared
	// once. Image names are gathered first, as the sampler type of each declaration depends on the
	// target found.
	std::map<std::string, GLenum> declared;
	replaceImageMacro(shader, text, declared, "IMG_PIXEL", false, "VVSAMPLER_2DBYPIXEL", "VVSAMPLER_2DRECTBYPIXEL", stage, issues);
	replaceImageMacro(shader, text, declared, "IMG_NORM_PIXEL", false, "VVSAMPLER_2DBYNORM", "VVSAMPLER_2DRECTBYNORM", stage, issues);
	replaceImageMacro(shader, text, declared, "IMG_THIS_PIXEL", true, "texture2D", "texture2DRect", stage, issues);
	replaceImageMacro(shader, text, declared, "IMG_THIS_NORM_PIXEL", true, "texture2D", "texture2DRect", stage, issues);
	replaceSizeMacro(text, "IMG_SIZE", "imgSize");
	replaceSizeMacro(text, "LIST_LENGTH", "length");
	for (auto &[name, target] : declared)
	{
		// Sources declare their images in a comment line, which is turned into a real declaration
		// here: "//uniform ZelImage photo" becomes "uniform sampler2D photo", or sampler2DRect for
		// a rectangle texture. The line of an image that no image macro samples in this stage
		// stays a comment.
		std::string declaration = "//uniform ZelImage " + name;
		size_t found = text.find(declaration);
		if (found == std::string::npos)
		{
			std::string message = "Unknown image \"" + name + "\".";
			if (issues)
				issues->addIssue(stage, ZelShaderIssues::NoLine, message);
			else
				ZelLog(ZelLog_moduleName(), "ZelShader", __LINE__, "ZelShader_replaceImageMacros", "%s", message.c_str());
			continue;
		}
		text.replace(found, declaration.size(), std::string("uniform ") + (target == GL_TEXTURE_RECTANGLE ? "sampler2DRect" : "sampler2D") + " " + name);
	}
}

extern "C" {

bool ZelShader_upload(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, ZelShaderIssues *issues)
{
	if (!shader)
		return false;
	// The inner upload expects this lock and doesn't take it. The mutex isn't recursive, so this
	// must not be called by a thread that has the shader activated.
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	return upload(shader, method, context, issues);
}

bool ZelShader_isTransformFeedback(ZelShader shader)
{
	if (!shader)
		return false;
	// Judges by the compiled fragment stages and not by the sources, so the answer reflects what
	// upload has compiled so far.
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	return !shader->programForPoints.fragmentShaderName && !shader->programForLines.fragmentShaderName
		&& !shader->programForTriangles.fragmentShaderName;
}

bool ZelShader_getAttributeLocations(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, GLint *positionLocation, GLint *normalLocation, GLint *textureCoordinateLocation, GLint *colorLocation)
{
	if (!shader)
		return false;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	// May compile and link here, so the context has to be current. Errors are not returned to the
	// caller.
	if (!upload(shader, method, context, nullptr))
		return false;
	GLuint program = zel::image::slotForMethod(shader, method).program.programName;
	// Each output is optional. An attribute that the linked program doesn't use gives −1, as
	// glGetAttribLocation does.
	if (positionLocation)
		*positionLocation = glGetAttribLocation(program, "position");
	if (normalLocation)
		*normalLocation = glGetAttribLocation(program, "normal");
	if (textureCoordinateLocation)
		*textureCoordinateLocation = glGetAttribLocation(program, "textureCoordinate");
	if (colorLocation)
		*colorLocation = glGetAttribLocation(program, "vertexColor");
	return true;
}

bool ZelShader_activate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, ZelGlProgram *programOut)
{
	if (!shader)
		return false;
	// Locked by hand and not by a guard: on success the lock stays held until
	// ZelShader_deactivate, so that uniforms and slots can't change during the draw. Both calls
	// must come from the same thread, and calling a function that locks this shader in between
	// would deadlock. On failure it is released here.
	shader->accessSemaphore->lock();
	if (!upload(shader, method, context, nullptr))
	{
		ZEL_LOG_ERROR("'%s' doesn't have a program for inputPrimitiveMode '%s'.", shader->name, ZelMesh_cStringForElementAssemblyMethod(method));
		shader->accessSemaphore->unlock();
		return false;
	}
	ZelGlProgram program = zel::image::slotForMethod(shader, method).program;

	bool alreadyCurrent;
	{
		// The map's lock is taken while the shader's is held. Code that needs both must keep this
		// order.
		std::lock_guard<std::mutex> guard(contextMapLock());
		auto found = contextMap().find(context);
		// glUseProgram is skipped when the map says the program is already current. The map knows
		// just what this module did, so after other code changes the program in a context,
		// ZelShader_resetContext has to be called before the next activation.
		alreadyCurrent = found != contextMap().end() && found->second == program.programName;
		if (!alreadyCurrent)
			contextMap()[context] = program.programName;
	}
	if (!alreadyCurrent)
	{
		if (ZelIsDebugEnabled())
		{
			glValidateProgram(program.programName);
			GLint length = 0;
			glGetProgramiv(program.programName, GL_INFO_LOG_LENGTH, &length);
			if (length > 0)
			{
				// GL_INFO_LOG_LENGTH counts the terminating zero, so this size is enough for the
				// whole text.
				char *log = (char *)malloc((size_t)length);
				glGetProgramInfoLog(program.programName, length, nullptr, log);
				ZEL_LOG("%s", log);
				free(log);
			}
		}
		glUseProgram(program.programName);
	}

	// The next free texture unit. Image uniforms come first in entry order, then the noise
	// textures, then the buffer copies; ZelShader_deactivate counts through the same order to
	// unbind them.
	GLint unit = 0;
	bool colorBufferBound = false;
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		const ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		if (strncmp(entry.type, "ZelList_", 8) == 0)
		{
			// GL reports an array uniform under the name of its first element, hence the "[0]".
			GLint location = ZelGlProgram_getUniformLocation(program, (std::string(entry.name) + "[0]").c_str());
			if (location == -1)
			{
				warnMissing(shader, entry.name);
				continue;
			}
			uint64_t count = 0;
			if (!setListUniform(entry, location, count))
			{
				ZEL_LOG_DEBUG("Warning: Shader '%s' has unknown type '%s' for uniform '%s'.", shader->name, entry.type, entry.name);
				continue;
			}
			// Filled for sources that use LIST_LENGTH. An empty list sends no elements but still
			// sets its length to 0.
			GLint lengthLocation = ZelGlProgram_getUniformLocation(program, suffixed(entry.name, "length").c_str());
			if (lengthLocation != -1)
				glUniform1i(lengthLocation, (GLint)count);
			continue;
		}
		ZelImage image = imageOf(entry);
		if (image)
		{
			// The companion uniforms are set before the sampler's own location is looked up, so a
			// program that uses an image's size but never samples it still gets the size.
			GLint location = ZelGlProgram_getUniformLocation(program, suffixed(entry.name, "imgRect").c_str());
			if (location != -1)
			{
				// Describes the whole image in the target's own coordinates: for 640 × 480 pixels,
				// a 2D texture gets (0, 0, 1, 1) and any other target gets (0, 0, 640, 480).
				if (image->glTextureTarget == GL_TEXTURE_2D)
					glUniform4f(location, 0, 0, 1, 1);
				else
					glUniform4f(location, 0, 0, (GLfloat)image->pixelsWide, (GLfloat)image->pixelsHigh);
			}
			location = ZelGlProgram_getUniformLocation(program, suffixed(entry.name, "imgSize").c_str());
			if (location != -1)
				glUniform2f(location, (GLfloat)image->pixelsWide, (GLfloat)image->pixelsHigh);
			location = ZelGlProgram_getUniformLocation(program, suffixed(entry.name, "flip").c_str());
			if (location != -1)
				glUniform1i(location, 0);
		}
		GLint location = ZelGlProgram_getUniformLocation(program, entry.name);
		if (location == -1)
		{
			warnMissing(shader, entry.name);
			continue;
		}
		// The entry's type name decides which member is read and which GL call takes it. Integers
		// keep their low 32 bits, reals narrow to float, and matrices are read through the pointer
		// in column-major order, since the transpose argument is GL_FALSE.
		const auto &value = entry.value;
		if (isType(entry, "ZelImage"))
		{
			glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
			if (image)
				glBindTexture((GLenum)image->glTextureTarget, ZelImage_getTexture(image));
			else
			{
				// With no image, both targets are cleared so that a texture left on this unit by
				// an earlier draw isn't sampled. The unit is still used up, which keeps the
				// numbering equal to that of ZelShader_deactivate.
				glBindTexture(GL_TEXTURE_2D, 0);
				glBindTexture(GL_TEXTURE_RECTANGLE, 0);
			}
			glUniform1i(location, unit);
			++unit;
			// An image that the shader was given under this name takes precedence: the framebuffer
			// is then not copied below.
			if (strcmp(entry.name, "colorBuffer") == 0)
				colorBufferBound = true;
		}
		else if (isType(entry, "ZelBoolean") || isType(entry, "ZelInteger"))
			glUniform1i(location, (GLint)(uint32_t)value.integer);
		else if (isType(entry, "ZelReal"))
			glUniform1f(location, (GLfloat)value.real);
		else if (isType(entry, "ZelPoint2d"))
			glUniform2f(location, value.floats[0], value.floats[1]);
		else if (isType(entry, "ZelPoint3d"))
			glUniform3f(location, value.floats[0], value.floats[1], value.floats[2]);
		else if (isType(entry, "ZelPoint4d") || isType(entry, "ZelColor"))
			glUniform4f(location, value.floats[0], value.floats[1], value.floats[2], value.floats[3]);
		else if (isType(entry, "mat2"))
			glUniformMatrix2fv(location, 1, GL_FALSE, (const GLfloat *)value.pointer);
		else if (isType(entry, "mat3"))
			glUniformMatrix3fv(location, 1, GL_FALSE, (const GLfloat *)value.pointer);
		else if (isType(entry, "mat4"))
			glUniformMatrix4fv(location, 1, GL_FALSE, (const GLfloat *)value.pointer);
		else
			ZEL_LOG_ERROR("Unknown type %s for '%s'", entry.type, entry.name);
	}

	const char *noiseNames[2] = {"perlinTexture", "gradTexture"};
	for (int which = 0; which < 2; ++which)
	{
		GLint location = ZelGlProgram_getUniformLocation(program, noiseNames[which]);
		if (location == -1)
			continue;
		glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
		glBindTexture(GL_TEXTURE_2D, noiseTexture(context, which));
		glUniform1i(location, unit);
		++unit;
	}

	GLint colorBufferLocation = ZelGlProgram_getUniformLocation(program, "colorBuffer");
	GLint depthBufferLocation = ZelGlProgram_getUniformLocation(program, "depthBuffer");
	// The framebuffer is copied just for a program that really uses the uniform, as the copy is
	// repeated at every activation.
	bool wantsColor = colorBufferLocation != -1 && !colorBufferBound;
	GLint viewport[4] = {};
	if (wantsColor || depthBufferLocation != -1)
		glGetIntegerv(GL_VIEWPORT, viewport);
	if (wantsColor)
	{
		glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
		// copyBuffer binds its texture to the active unit, so the unit has to be selected first.
		// The image is kept in the shader until ZelShader_deactivate releases it.
		shader->colorBufferImage = copyBuffer(context, false, viewport[2], viewport[3]);
		glUniform1i(colorBufferLocation, unit);
		++unit;
	}
	if (depthBufferLocation != -1)
	{
		glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
		shader->depthBufferImage = copyBuffer(context, true, viewport[2], viewport[3]);
		glUniform1i(depthBufferLocation, unit);
		++unit;
	}

	double now = ZelLogGetElapsedTime();
	GLint location = ZelGlProgram_getUniformLocation(program, "TIMEDELTA");
	if (location != -1)
		glUniform1f(location, (GLfloat)(now - shader->previousActivationTime));
	// Updated even when the program has no TIMEDELTA, so the difference runs from the shader's
	// previous activation, whichever slot that used.
	shader->previousActivationTime = now;

	location = ZelGlProgram_getUniformLocation(program, "DATE");
	if (location != -1)
	{
		int64_t year, month, day, hour, minute;
		double second;
		// The fourth component is the seconds since midnight: 13:30:15 gives (13 × 60 + 30) × 60 +
		// 15 = 48615. If the time can't be split into components, the uniform keeps its former
		// value.
		if (ZelTime_getComponents(ZelTime_getCurrent(), &year, nullptr, &month, &day, nullptr, nullptr, &hour, &minute, &second))
			glUniform4f(location, (GLfloat)year, (GLfloat)month, (GLfloat)day, (GLfloat)((hour * 60 + minute) * 60 + second));
	}

	location = ZelGlProgram_getUniformLocation(program, "FRAMEINDEX");
	if (location != -1)
		glUniform1i(location, (GLint)(uint32_t)shader->frameIndex);
	// Counted after the uniform is set, so a draw sees the number of activations before it added
	// to the starting value. All slots share the counter.
	++shader->frameIndex;

	*programOut = program;
	return true;
}

void ZelShader_deactivate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context)
{
	if (!shader)
		return;
	// Called with the activation's lock held.
	if (!upload(shader, method, context, nullptr))
		return;
	ZelGlProgram program = zel::image::slotForMethod(shader, method).program;
	// Counts units as ZelShader_activate did, skipping entries whose uniform the program lacks and
	// counting those whose image is NULL.
	GLint unit = 0;
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		const ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		if (!isType(entry, "ZelImage") || ZelGlProgram_getUniformLocation(program, entry.name) == -1)
			continue;
		glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
		if (ZelImage image = imageOf(entry))
			glBindTexture((GLenum)image->glTextureTarget, 0);
		++unit;
	}
	for (const char *noise : {"perlinTexture", "gradTexture"})
		if (ZelGlProgram_getUniformLocation(program, noise) != -1)
		{
			glActiveTexture(GL_TEXTURE0 + (GLenum)unit++);
			glBindTexture(GL_TEXTURE_2D, 0);
		}
	// The pointers are kept aside because the fields must be cleared under the lock, while the
	// references are given up after it.
	ZelImage copies[2] = {shader->colorBufferImage, shader->depthBufferImage};
	for (ZelImage copy : copies)
		if (copy)
		{
			glActiveTexture(GL_TEXTURE0 + (GLenum)unit++);
			glBindTexture(GL_TEXTURE_2D, 0);
		}
	shader->colorBufferImage = shader->depthBufferImage = nullptr;
	shader->accessSemaphore->unlock();
	// Released after the shader's lock is given back.
	for (ZelImage copy : copies)
		ZelRelease(copy);
}

void ZelShader_resetContext(ZelGlContext context)
{
	std::lock_guard<std::mutex> guard(contextMapLock());
	auto found = contextMap().find(context);
	if (found == contextMap().end())
		return;
	// The entry stays with program 0, which no linked program has, so the next activation in this
	// context calls glUseProgram again. A context without an entry is left alone, its current
	// program included. `context` must be the current one, as glUseProgram acts on that.
	found->second = 0;
	glUseProgram(0);
}

GLuint ZelShader_getCurrentProgramOfContext(ZelGlContext context)
{
	std::lock_guard<std::mutex> guard(contextMapLock());
	auto found = contextMap().find(context);
	// Answers from the map without asking GL: 0 means that this module has made no program current
	// there, or that the context was reset since.
	return found == contextMap().end() ? 0 : found->second;
}

GLuint ZelShader_getNoiseTexture(int which)
{
	// Never creates a texture: the result is 0 until an activation has needed that one, and also
	// for an index other than 0 or 1.
	return which == 0 || which == 1 ? noiseTextures[which].load() : 0;
}
}
