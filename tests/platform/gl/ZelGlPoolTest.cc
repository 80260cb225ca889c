// Texture and buffer pools, per-format facts, constant names and pixel-format texts.

#include "ZelCglPixelFormat.h"
#include "ZelGlContext.h"
#include "ZelGlFormat.h"
#include "ZelGlPool.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string takeText(char *text)
{
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

GLint textureParameter(GLenum target, GLuint texture, GLenum parameter)
{
	GLint value = 0;
	glBindTexture(target, texture);
	glGetTexParameteriv(target, parameter, &value);
	glBindTexture(target, 0);
	return value;
}

class ZelGlPoolTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		// Start each test from an empty idle set.
		ZelGlContext_perform([](ZelGlContext context) { ZelGlPool_purge(context, 0); });
	}
};
}

TEST_F(ZelGlPoolTest, TexturesRecycleByKeyAndComeBackReset)
{
	ZelGlContext_perform([](ZelGlContext context) {
		GLuint first = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_BGRA, nullptr);
		ASSERT_NE(first, 0u);
		GLint width = 0, height = 0;
		glBindTexture(GL_TEXTURE_2D, first);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
		glBindTexture(GL_TEXTURE_2D, 0);
		EXPECT_EQ(width, 16);
		EXPECT_EQ(height, 8);
		EXPECT_EQ(textureParameter(GL_TEXTURE_2D, first, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
		EXPECT_EQ(textureParameter(GL_TEXTURE_2D, first, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
		EXPECT_EQ(textureParameter(GL_TEXTURE_2D, first, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
		EXPECT_EQ(textureParameter(GL_TEXTURE_2D, first, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

		// A user changes the sampling, then the texture goes back.
		glBindTexture(GL_TEXTURE_2D, first);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
		glBindTexture(GL_TEXTURE_2D, 0);
		ZelGlTexture_retain(first, nullptr, nullptr);
		ZelGlTexture_retain(first, nullptr, nullptr);
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, first);
		EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 0u);
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, first);
		EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 1u);

		// Any part of the key differing gives another texture; so does, for an
		// unsized format, client data in the other channel order (it is stored in that order).
		struct { GLenum target, internalFormat; uint16_t width, height; ZelGlTexturePool_AllocationType mode; GLenum format; } others[] = {
			{GL_TEXTURE_RECTANGLE, GL_RGBA, 16, 8, ZelGlTexturePool_Allocate, GL_BGRA},
			{GL_TEXTURE_2D, GL_RGB, 16, 8, ZelGlTexturePool_Allocate, GL_BGRA},
			{GL_TEXTURE_2D, GL_RGBA, 8, 16, ZelGlTexturePool_Allocate, GL_BGRA},
			{GL_TEXTURE_2D, GL_RGBA, 16, 8, ZelGlTexturePool_NoAllocation, GL_BGRA},
			{GL_TEXTURE_2D, GL_RGBA, 16, 8, ZelGlTexturePool_Allocate, GL_RGBA},
		};
		GLuint madeFromRgba = 0;
		for (const auto &other : others)
		{
			GLuint texture = ZelGlTexturePool_use(context, other.mode, other.target, other.internalFormat, other.width, other.height, other.format, nullptr);
			EXPECT_NE(texture, 0u);
			EXPECT_NE(texture, first);
			ZelGlTexturePool_disuse(other.mode, other.target, other.internalFormat, other.width, other.height, texture);
			if (other.format == GL_RGBA)
				madeFromRgba = texture;
		}
		// The order stays with the texture while it is idle.
		GLuint rgba = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_RGBA, nullptr);
		EXPECT_EQ(rgba, madeFromRgba);
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, rgba);

		GLuint again = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_BGRA, nullptr);
		EXPECT_EQ(again, first);
		EXPECT_EQ(textureParameter(GL_TEXTURE_2D, again, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
		EXPECT_EQ(textureParameter(GL_TEXTURE_2D, again, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, again);
		ZGL(context);
	});
}

// A texture taken as a name only, given storage by its user and released as
// an image releases it (as allocated), is the one the next request for a name
// of its kind takes: playing a movie takes one per frame, and under the key of
// an allocated texture they would pile up idle, none ever taken again.
TEST_F(ZelGlPoolTest, NamesOnlyComeBackAsNamesHoweverTheyAreReleased)
{
	ZelGlContext_perform([](ZelGlContext context) {
		GLuint first = 0;
		for (int frame = 0; frame < 5; ++frame)
		{
			GLuint name = ZelGlTexturePool_use(context, ZelGlTexturePool_NoAllocation, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_RGBA, nullptr);
			ASSERT_NE(name, 0u);
			if (frame == 0)
				first = name;
			EXPECT_EQ(name, first) << "frame " << frame << " made another texture";
			glBindTexture(GL_TEXTURE_2D, name);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
			glBindTexture(GL_TEXTURE_2D, 0);
			ZelGlTexture_retain(name, nullptr, nullptr);
			ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, name);
			EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 1u);
		}
		// Nor does a request for an allocated texture of the same format and size take it.
		GLuint allocated = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, GL_RGBA, nullptr);
		EXPECT_NE(allocated, first);
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 16, 8, allocated);
		ZGL(context);
	});
}

// Filled textures come back filled, from several threads at once; a fill
// that fails gives its texture back; and the textures taken for later fills
// go back to the pool (and so are deleted with the idle ones) once fills of
// another kind come, or at a purge.
TEST_F(ZelGlPoolTest, FilledTexturesComeFilledAndTheOthersGoBack)
{
	const int64_t before = ZelGlPool_getVRAMAllocated();
	constexpr uint16_t width = 19, height = 7;
	auto pattern = [](int seed) {
		std::vector<uint8_t> pixels(width * height * 4);
		for (size_t i = 0; i < pixels.size(); ++i)
			pixels[i] = uint8_t(seed * 13 + i * 5);
		return pixels;
	};
	auto fillWith = [](const std::vector<uint8_t> &pixels, uint16_t w, uint16_t h) {
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
		return true;
	};
	std::atomic<int> wrong{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int round = 0; round < 12; ++round)
			{
				std::vector<uint8_t> pixels = pattern(t * 12 + round), readBack(pixels.size());
				GLuint texture = ZelGlTexturePool_useFilled(GL_RGBA, width, height, GL_RGBA, [&] { return fillWith(pixels, width, height); });
				ZelGlContext_perform([&](ZelGlContext) {
					glPixelStorei(GL_PACK_ALIGNMENT, 1);
					glBindTexture(GL_TEXTURE_2D, texture);
					glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, readBack.data());
					glBindTexture(GL_TEXTURE_2D, 0);
					glPixelStorei(GL_PACK_ALIGNMENT, 4);
				});
				if (!texture || readBack != pixels)
					++wrong;
				ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, texture);
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(wrong.load(), 0);

	{
		LogCapture log;
		EXPECT_EQ(ZelGlTexturePool_useFilled(GL_RGBA, width, height, GL_RGBA, [] { return false; }), 0u);
		// A GL error in the fill fails it too, logged.
		EXPECT_EQ(ZelGlTexturePool_useFilled(GL_RGBA, width, height, GL_RGBA, [] {
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width + 1, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
			return true;
		}), 0u);
		EXPECT_TRUE(log.contains("Couldn't fill a 19x7 texture from GL_RGBA: GL_INVALID_VALUE.")) << "no log of the failed fill";
	}
	// Fills of another kind send the first kind's textures back to the pool.
	const size_t idleBefore = ZelGlTexturePool_getIdleCount();
	std::vector<uint8_t> small(4 * 3 * 4, 7);
	GLuint other = ZelGlTexturePool_useFilled(GL_RGBA, 4, 3, GL_RGBA, [&] { return fillWith(small, 4, 3); });
	EXPECT_NE(other, 0u);
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 3, other);
	if (ZelGlContext_hasUploadContexts())
		EXPECT_GT(ZelGlTexturePool_getIdleCount(), idleBefore + 1) << "the textures kept for later fills stayed out of the pool";
	// A large texture (a 1280x720 picture: 3.7 MB) is taken alone, with none ahead of fills that may not come.
	ZelGlContext_perform([](ZelGlContext context) { ZelGlPool_purge(context, 0); });
	const int64_t beforeLarge = ZelGlPool_getVRAMAllocated();
	GLuint large = ZelGlTexturePool_useFilled(GL_RGBA, 1280, 720, GL_RGBA, [] { return true; });
	EXPECT_NE(large, 0u);
	EXPECT_EQ(ZelGlPool_getVRAMAllocated() - beforeLarge, int64_t(1280) * 720 * 4);
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 1280, 720, large);
	// A purge deletes every texture made here, kept ones included.
	ZelGlContext_perform([](ZelGlContext context) { ZelGlPool_purge(context, 0); });
	EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 0u);
	EXPECT_EQ(ZelGlPool_getVRAMAllocated(), before);
}

TEST_F(ZelGlPoolTest, TheFirstFreeCallbackGetsTheTextureInsteadOfThePool)
{
	int calls = 0;
	ZelGlTextureDescription seen{};
	int marker = 0;
	GLuint texture = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, 5, 3, GL_BGRA, nullptr);
	});
	ASSERT_NE(texture, 0u);
	ZelGlTexture_retain(texture, nullptr, nullptr);
	ZelGlTexture_retain(texture, [&](const ZelGlTextureDescription &d) { ++calls; seen = d; }, &marker);
	ZelGlTexture_retain(texture, [&](const ZelGlTextureDescription &) { calls += 100; }, nullptr);
	EXPECT_EQ(ZelGlTexture_getUseCount(texture), 3);
	for (int i = 0; i < 3; ++i)
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_RECTANGLE, GL_RGBA, 5, 3, texture);
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(seen.name, texture);
	EXPECT_EQ(seen.internalFormat, (GLenum)GL_RGBA);
	EXPECT_EQ(seen.target, (GLenum)GL_TEXTURE_RECTANGLE);
	EXPECT_EQ(seen.pixelsWide, 5u);
	EXPECT_EQ(seen.pixelsHigh, 3u);
	EXPECT_EQ(seen.freeCallbackContext, &marker);
	EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 0u);
	EXPECT_EQ(ZelGlTexture_getUseCount(texture), 0);
	ZelGlContext_perform([&](ZelGlContext) { glDeleteTextures(1, &texture); });
}

TEST_F(ZelGlPoolTest, RefusesWhatItCantMake)
{
	LogCapture log;
	ZelGlContext_perform([](ZelGlContext context) {
		GLint maximum = 0;
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
		EXPECT_EQ(ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 0, 8, GL_BGRA, nullptr), 0u);
		if (maximum < 65535)
		{
			EXPECT_EQ(ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, (uint16_t)(maximum + 1), 8, GL_BGRA, nullptr), 0u);
		}
		EXPECT_EQ(ZelGlTexturePool_use(context, ZelGlTexturePool_AllocateIOSurface, GL_TEXTURE_RECTANGLE, GL_RGBA, 8, 8, GL_BGRA, nullptr), 0u);
		// A format the GL refuses.
		EXPECT_EQ(ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, 0x1234, 8, 8, GL_BGRA, nullptr), 0u);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	});
	EXPECT_TRUE(log.contains("Error: Can't make a texture of 0x8 pixels."));
	EXPECT_TRUE(log.contains("is larger than this GL allows"));
	EXPECT_TRUE(log.contains("Error: Couldn't allocate a 8x8 texture"));

	ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 1, 1, 987654);
	EXPECT_TRUE(log.contains("Error: Texture 987654 was released more often than it was retained."));
	EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 0u);
}

TEST_F(ZelGlPoolTest, PurgeDeletesIdleTexturesOnly)
{
	ZelGlContext_perform([](ZelGlContext context) {
		GLuint idle = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 4, 4, GL_LUMINANCE, nullptr);
		GLuint busy = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 4, 4, GL_LUMINANCE, nullptr);
		ASSERT_NE(idle, busy);
		ZelGlTexture_retain(busy, nullptr, nullptr);
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 4, 4, idle);
		ZelGlPool_purge(context, 0);
		EXPECT_FALSE(glIsTexture(idle));
		EXPECT_TRUE(glIsTexture(busy));
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 4, 4, busy);
		EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 1u);
	});
}

// Idle objects go once they have been idle longer than the purge allows, the
// older first, whatever their keys; the younger stay.
TEST_F(ZelGlPoolTest, PurgeByAgeDeletesOnlyWhatHasBeenIdleLongEnough)
{
	ZelGlContext_perform([](ZelGlContext context) {
		GLuint older = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 4, 4, GL_LUMINANCE, nullptr);
		GLuint buffer = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 64);
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 4, 4, older);
		ZelGlPool_retain(buffer);
		ZelGlPool_release(ZelGlPool_ArrayBuffer, 64, buffer);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		GLuint younger = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 8, 8, GL_LUMINANCE, nullptr);
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_LUMINANCE8, 8, 8, younger);

		ZelGlPool_purge(context, 60); // Nothing is that old.
		EXPECT_TRUE(glIsTexture(older));
		EXPECT_TRUE(glIsBuffer(buffer));
		EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 2u);

		ZelGlPool_purge(context, 0.2);
		EXPECT_FALSE(glIsTexture(older));
		EXPECT_FALSE(glIsBuffer(buffer));
		EXPECT_TRUE(glIsTexture(younger));
		EXPECT_EQ(ZelGlTexturePool_getIdleCount(), 1u);
	});
}

TEST_F(ZelGlPoolTest, BuffersRecycleByTypeAndSizeAndKeepBindings)
{
	LogCapture log;
	ZelGlContext_perform([](ZelGlContext context) {
		GLuint vertexArray = 0, elements = 0;
		glGenVertexArrays(1, &vertexArray);
		glBindVertexArray(vertexArray);
		glGenBuffers(1, &elements);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);

		GLuint array = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 128);
		GLuint element = ZelGlPool_use(context, ZelGlPool_ElementArrayBuffer, 128);
		GLuint empty = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 0);
		ASSERT_NE(array, 0u);
		ASSERT_NE(element, 0u);
		ASSERT_NE(empty, 0u);
		GLint binding = 0;
		glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &binding);
		EXPECT_EQ((GLuint)binding, elements);

		GLint size = -1;
		glBindBuffer(GL_ARRAY_BUFFER, array);
		glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		EXPECT_EQ(size, 128);

		for (GLuint name : {array, element, empty})
			ZelGlPool_retain(name);
		ZelGlPool_release(ZelGlPool_ArrayBuffer, 128, array);
		ZelGlPool_release(ZelGlPool_ElementArrayBuffer, 128, element);
		ZelGlPool_release(ZelGlPool_ArrayBuffer, 0, empty);

		EXPECT_EQ(ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 128), array);
		EXPECT_EQ(ZelGlPool_use(context, ZelGlPool_ElementArrayBuffer, 128), element);
		EXPECT_EQ(ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 0), empty);
		GLuint other = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, 64);
		EXPECT_NE(other, array);

		glBindVertexArray(0);
		glDeleteBuffers(1, &elements);
		glDeleteVertexArrays(1, &vertexArray);
		for (GLuint name : {array, element, empty, other})
			glDeleteBuffers(1, &name);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	});
	ZelGlPool_release(ZelGlPool_ArrayBuffer, 16, 424242);
	EXPECT_TRUE(log.contains("Error: Buffer 424242 was released more often than it was retained."));
}

TEST(ZelGlFormat, FactsPerFormat)
{
	struct Row
	{
		GLenum format;
		unsigned channels, bytesPerPixel;
		bool alpha;
	} rows[] = {
		{GL_RGBA, 4, 4, true},
		{GL_BGRA, 4, 4, true},
		{GL_RGB, 3, 3, false},
		{GL_BGR, 3, 3, false},
		{GL_LUMINANCE8, 1, 1, false},
		{GL_LUMINANCE8_ALPHA8, 2, 2, true},
		{GL_RGBA16F_ARB, 4, 8, true},
		{GL_RGB16F_ARB, 3, 6, false},
		{GL_RGBA32F_ARB, 4, 16, true},
		{GL_LUMINANCE32F_ARB, 1, 4, false},
		{GL_LUMINANCE_ALPHA16F_ARB, 2, 4, true},
		{GL_DEPTH_COMPONENT16, 1, 2, false},
		{GL_DEPTH_COMPONENT24, 1, 4, false},
		{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 1, true},
	};
	for (const Row &row : rows)
	{
		SCOPED_TRACE(row.format);
		EXPECT_EQ(ZelGlTexture_getChannelCount(row.format), row.channels);
		EXPECT_EQ(ZelGlTexture_getBytesPerPixelForInternalFormat(row.format), row.bytesPerPixel);
		EXPECT_EQ(ZelGlTexture_formatHasAlphaChannel(row.format), row.alpha);
	}
	EXPECT_EQ(ZelGlTexture_getBytesPerPixel(GL_RGBA16F_ARB, GL_BGRA), 8u);
	EXPECT_EQ(ZelGlTexture_getBytesPerPixel(GL_LUMINANCE32F_ARB, GL_LUMINANCE), 4u);
	EXPECT_EQ(ZelGlTexture_getBytesPerPixel(GL_RGB, GL_BGR), 3u);
	EXPECT_EQ(ZelGlTexture_getType(GL_BGRA), (GLenum)GL_UNSIGNED_BYTE);
	EXPECT_EQ(ZelGlTexture_getType(GL_DEPTH_COMPONENT), (GLenum)GL_UNSIGNED_SHORT);
	EXPECT_EQ(ZelGlTexture_getMaximumTextureBytes(nullptr), 0u);

	LogCapture log;
	EXPECT_EQ(ZelGlTexture_getChannelCount(0x1234), 4u);
	EXPECT_TRUE(log.contains("Error: Unknown format unknown (0x1234)"));
}

TEST(ZelGlFormat, ConstantNames)
{
	struct Row
	{
		GLenum constant;
		const char *name;
	} rows[] = {
		{GL_BGRA, "GL_BGRA"},
		{GL_RGBA, "GL_RGBA"},
		{GL_TEXTURE_2D, "GL_TEXTURE_2D"},
		{GL_TEXTURE_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
		{GL_RGBA16F_ARB, "GL_RGBA16F_ARB"},
		{GL_RGBA32F_ARB, "GL_RGBA32F_ARB"},
		{GL_LUMINANCE8, "GL_LUMINANCE8"},
		{GL_DEPTH_COMPONENT16, "GL_DEPTH_COMPONENT16"},
		{GL_RGBA16I_EXT, "GL_RGBA16I_EXT"},
		{GL_HALF_FLOAT, "GL_HALF_FLOAT"},
		{GL_YCBCR_422_APPLE, "GL_YCBCR_422_APPLE"},
		{0x1234, "unknown (0x1234)"},
	};
	for (const Row &row : rows)
		EXPECT_EQ(takeText(ZelGl_stringForConstant(row.constant)), row.name);
}

TEST(ZelCglPixelFormat, AttributeAndRendererTexts)
{
	EXPECT_EQ(takeText(ZelCglPixelFormat_getAttributeText(99)), "kCGLPFAOpenGLProfile");
	EXPECT_EQ(takeText(ZelCglPixelFormat_getAttributeText(128)), "kCGLPFAMultiScreen");
	EXPECT_EQ(takeText(ZelCglPixelFormat_getAttributeText(2)), "unknown (2)");
	int named = 0;
	for (int attribute = 0; attribute < 200; ++attribute)
		named += takeText(ZelCglPixelFormat_getAttributeText(attribute)).rfind("kCGLPFA", 0) == 0;
	EXPECT_EQ(named, 41);

	EXPECT_EQ(takeText(ZelCglRenderer_getText(0x24500)), "Intel HD 5000 (Iris)");
	EXPECT_EQ(takeText(ZelCglRenderer_getText(0x245ff)), "Intel HD 5000 (Iris)");
	EXPECT_EQ(takeText(ZelCglRenderer_getText(0x7f0245ff)), "Intel HD 5000 (Iris)");
	EXPECT_EQ(takeText(ZelCglRenderer_getText(0x24580)), "Intel HD 5000 (Iris)");
	EXPECT_EQ(takeText(ZelCglRenderer_getText(0x12345)), "unknown (0x2300)");
}

TEST(ZelCglPixelFormat, LogsDifferencesOfTwoFormats)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelGlPixelFormat plain = ZelGlContext_makePlatformPixelFormat(false, false, -1);
	ZelGlPixelFormat withDepth = ZelGlContext_makePlatformPixelFormat(true, false, -1);
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(withDepth, nullptr);
	{
		LogCapture log;
		ZelCglPixelFormat_logDiff(plain, plain);
		std::vector<ZelLogRecord> lines = log.lines();
		ASSERT_EQ(lines.size(), 2u);
		EXPECT_EQ(lines[0].message, "CGLPixelFormat differences:");
		EXPECT_EQ(lines[1].message, "\t(none)");
		EXPECT_EQ(lines[1].file, "ZelCglPixelFormat");
	}
	ASSERT_NE(plain, withDepth);
	LogCapture log;
	ZelCglPixelFormat_logDiff(plain, withDepth);
	EXPECT_TRUE(log.contains("kCGLPFADepthSize: 0 vs 24") || log.contains("kCGLPFADepthSize: 0 vs 32")) << log.lines().back().message;
	EXPECT_FALSE(log.contains("(none)"));
}

namespace
{
uint32_t writtenTexel(uint32_t x, uint32_t y, uint32_t round)
{
	return (x * 0x010203u + y * 0x0a0b0cu + round * 0x313131u) | 0xff000000u;
}

/// Writes round `round`'s picture into rows `rowBytes` long (past the width too, as a fill of whole pixel groups does).
ZelGlTexturePool_Writer writerOf(uint32_t width, uint32_t height, size_t rowBytes, uint32_t round, int &calls)
{
	return [=, &calls](void *pixels, size_t bytesPerRow) {
		++calls;
		EXPECT_GE(bytesPerRow, rowBytes);
		for (uint32_t y = 0; y < height; ++y)
			for (uint32_t x = 0; x < rowBytes / 4; ++x)
			{
				uint32_t texel = x < width ? writtenTexel(x, y, round) : 0x12345678u;
				memcpy(static_cast<uint8_t *>(pixels) + y * bytesPerRow + x * 4, &texel, 4);
			}
		return true;
	};
}

/// The texture's level 0 as GL_RGBA texels, bottom row first; in a block.
std::vector<uint32_t> texelsOf(GLuint texture, uint32_t width, uint32_t height)
{
	std::vector<uint32_t> texels(width * height);
	glBindTexture(GL_TEXTURE_2D, texture);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	glBindTexture(GL_TEXTURE_2D, 0);
	return texels;
}

int wrongTexels(const std::vector<uint32_t> &texels, uint32_t width, uint32_t height, uint32_t round)
{
	int wrong = 0;
	for (uint32_t y = 0; y < height; ++y)
		for (uint32_t x = 0; x < width; ++x)
			wrong += texels[y * width + x] != writtenTexel(x, y, round);
	return wrong;
}
}

// Rasterizer threads of its own, so that a draw runs while the test goes on
// (the test scripts ask for none: each draw is then made at its flush). Only
// where this test makes the process's context, as under ctest.
class ZelGlWrittenTextureTest : public ZelGlPoolTest
{
protected:
	void SetUp() override
	{
		setenv("LP_NUM_THREADS", "2", 1);
		ZelGlPoolTest::SetUp();
	}
};

// On the software renderer, with its Vulkan device beside it, a texture's
// storage is written in place: the GL samples what was written, and a
// recycled texture is written again only after the readings issued before it
// went idle have finished (a draw issued in the last round still shows that round's picture).
TEST_F(ZelGlWrittenTextureTest, WrittenTexturesShowWhatWasWrittenAndAreRewrittenOnlyAfterTheirReadings)
{
	if (!ZelGlContext_isSoftwareRenderer())
		GTEST_SKIP() << "textures are written in place only where the GL draws on the processor";
	ASSERT_TRUE(ZelGlTexturePool_canWrite());
	constexpr uint32_t width = 637, height = 359;
	constexpr size_t rowBytes = 640 * 4;
	int calls = 0;
	GLuint copy = 0, framebuffer = 0;
	ZelGlContext_perform([&](ZelGlContext) {
		glGenTextures(1, &copy);
		glBindTexture(GL_TEXTURE_2D, copy);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glBindTexture(GL_TEXTURE_2D, 0);
		glGenFramebuffers(1, &framebuffer);
	});
	GLuint first = 0;
	for (uint32_t round = 0; round < 6; ++round)
	{
		SCOPED_TRACE(round);
		GLuint texture = ZelGlTexturePool_useWritten(width, height, rowBytes, writerOf(width, height, rowBytes, round, calls));
		ASSERT_NE(texture, 0u);
		EXPECT_EQ(calls, (int)round + 1);
		EXPECT_EQ(ZelGlTexture_getUseCount(texture), 1);
		// One texture, written again each round.
		if (round == 0)
			first = texture;
		EXPECT_EQ(texture, first);
		ZelGlContext_perform([&](ZelGlContext) {
			EXPECT_EQ(wrongTexels(texelsOf(texture, width, height), width, height, round), 0);
			// A draw sampling it, which the rasterizer may still be making when the texture goes idle and is taken again.
			GLint viewport[4];
			glGetIntegerv(GL_VIEWPORT, viewport);
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
			glViewport(0, 0, width, height);
			glEnable(GL_TEXTURE_2D);
			glBindTexture(GL_TEXTURE_2D, texture);
			glBegin(GL_QUADS);
			glTexCoord2f(0, 0), glVertex2f(-1, -1);
			glTexCoord2f(1, 0), glVertex2f(1, -1);
			glTexCoord2f(1, 1), glVertex2f(1, 1);
			glTexCoord2f(0, 1), glVertex2f(-1, 1);
			glEnd();
			glBindTexture(GL_TEXTURE_2D, 0);
			glDisable(GL_TEXTURE_2D);
			glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		});
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, texture);
		EXPECT_EQ(ZelGlTexturePool_getIdleWrittenCount(), 1u);
		GLuint next = ZelGlTexturePool_useWritten(width, height, rowBytes, writerOf(width, height, rowBytes, round + 100, calls));
		EXPECT_EQ(next, texture);
		ZelGlContext_perform([&](ZelGlContext) { EXPECT_EQ(wrongTexels(texelsOf(copy, width, height), width, height, round), 0); });
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, next);
		calls = (int)round + 1;
	}
	ZelGlContext_perform([&](ZelGlContext) {
		glDeleteFramebuffers(1, &framebuffer);
		glDeleteTextures(1, &copy);
	});
}

// What it refuses: a writer that fails (its texture goes back idle), rows
// longer than the storage's or shorter than the width, a zero size, and
// everything while writing in place is turned off, without calling the writer.
TEST_F(ZelGlPoolTest, WrittenTexturesRefuseWhatTheyCantHold)
{
	if (!ZelGlContext_isSoftwareRenderer())
		GTEST_SKIP() << "textures are written in place only where the GL draws on the processor";
	ASSERT_TRUE(ZelGlTexturePool_canWrite());
	int calls = 0;
	EXPECT_EQ(ZelGlTexturePool_useWritten(8, 2, 32, [&](void *, size_t) { return ++calls < 0; }), 0u);
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(ZelGlTexturePool_getIdleWrittenCount(), 1u);
	auto counting = [&](void *, size_t) { return ++calls > 0; };
	EXPECT_EQ(ZelGlTexturePool_useWritten(8, 2, 8 * 4 - 1, counting), 0u);
	EXPECT_EQ(ZelGlTexturePool_useWritten(0, 2, 32, counting), 0u);
	{
		LogCapture log;
		EXPECT_EQ(ZelGlTexturePool_useWritten(8, 2, 1 << 20, counting), 0u);
	}
	EXPECT_EQ(calls, 1);
	ZelGlTexturePool_setWritingAllowed(false);
	EXPECT_FALSE(ZelGlTexturePool_canWrite());
	EXPECT_EQ(ZelGlTexturePool_useWritten(8, 2, 32, counting), 0u);
	EXPECT_EQ(calls, 1);
	ZelGlTexturePool_setWritingAllowed(true);
	GLuint texture = ZelGlTexturePool_useWritten(8, 2, 32, counting);
	EXPECT_NE(texture, 0u);
	EXPECT_EQ(calls, 2);
	ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 8, 2, texture);

	// At most so many at once (each holds a descriptor): the idle one of another size makes way, and one given back makes room again.
	std::vector<GLuint> held;
	for (size_t i = 0; i < ZelGlTexturePool_maximumWrittenTextures; ++i)
		held.push_back(ZelGlTexturePool_useWritten(4, 4, 16, counting));
	EXPECT_EQ(std::count(held.begin(), held.end(), 0u), 0);
	{
		LogCapture log;
		EXPECT_EQ(ZelGlTexturePool_useWritten(4, 4, 16, counting), 0u);
		EXPECT_TRUE(log.contains("textures written in place are in use; more are uploaded."));
	}
	EXPECT_EQ(calls, 2 + (int)ZelGlTexturePool_maximumWrittenTextures);
	ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, held.back());
	held.back() = ZelGlTexturePool_useWritten(4, 4, 16, counting);
	EXPECT_NE(held.back(), 0u);
	for (GLuint name : held)
		ZelGlTexture_release(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, 4, 4, name);
	ZelGlContext_perform([](ZelGlContext context) { ZelGlPool_purge(context, 0); });
	EXPECT_EQ(ZelGlTexturePool_getIdleWrittenCount(), 0u);
}
