// Fills of pooled textures in upload contexts: beside each other, never beside
// a block of the shared context's group, complete for the shared context once
// done; and aside, one at a time, where upload contexts are turned off. (Work
// outside the turn in a fill: ZelGlContextTest.)

#include "ZelGlContext.h"
#include "ZelGlPool.h"

#include "LogCapture.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
/// A pooled texture (GL_RGBA from GL_RGBA data) and a target for it, made in one block.
struct Taken
{
	GLuint texture = 0;
	ZelGlUploadTarget target = nullptr;
	uint16_t width = 0, height = 0;
};

Taken take(uint16_t width, uint16_t height)
{
	Taken taken;
	taken.width = width;
	taken.height = height;
	ZelGlContext_perform([&](ZelGlContext context) {
		taken.texture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, nullptr);
		if (taken.texture)
			taken.target = ZelGlContext_makeUploadTarget(taken.texture);
	});
	return taken;
}

void giveBack(const Taken &taken)
{
	ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, taken.width, taken.height, taken.texture);
}

std::vector<uint8_t> pattern(int seed, uint16_t width, uint16_t height)
{
	std::vector<uint8_t> pixels(size_t(width) * height * 4);
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = uint8_t(seed * 29 + i * 7 + i / 61);
	return pixels;
}

/// Uploads `pixels` into the bound texture (a fill's work).
void upload(const std::vector<uint8_t> &pixels, uint16_t width, uint16_t height)
{
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

/// The texture's pixels, read in a block of the shared context.
std::vector<uint8_t> readBack(GLuint texture, uint16_t width, uint16_t height)
{
	std::vector<uint8_t> pixels(size_t(width) * height * 4);
	ZelGlContext_perform([&](ZelGlContext) {
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glBindTexture(GL_TEXTURE_2D, texture);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		glBindTexture(GL_TEXTURE_2D, 0);
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
	});
	return pixels;
}

/// Upload contexts turned off for the scope.
struct UploadContextsOff
{
	UploadContextsOff() { ZelGlContext_setUploadContextsAllowed(false); }
	~UploadContextsOff() { ZelGlContext_setUploadContextsAllowed(true); }
};

class ZelGlUpload : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		if (!ZelGlContext_hasUploadContexts())
			GTEST_SKIP() << "this GL offers no upload contexts (" << ZelGlContext_getRendererText() << ")";
	}
};
}

TEST(ZelGlUploadExtensions, FirstMissingOneIsNamed)
{
	const char *egl = "EGL_KHR_fence_sync EGL_KHR_image_base EGL_KHR_gl_texture_2D_image EGL_KHR_surfaceless_context";
	const char *gl = "GL_ARB_sync GL_OES_EGL_image GL_EXT_EGL_image_storage";
	const struct
	{
		const char *egl, *gl, *missing;
	} cases[] = {
		{egl, gl, nullptr},
		{"EGL_KHR_gl_texture_2D_image", gl, "EGL_KHR_image_base"},
		{"EGL_KHR_image_base EGL_KHR_gl_texture_2D_image_extra", gl, "EGL_KHR_gl_texture_2D_image"},  // whole names only
		{egl, "GL_OES_EGL_image_external GL_EXT_EGL_image_storage", "GL_OES_EGL_image"},
		{nullptr, gl, "EGL_KHR_image_base"},
		{egl, nullptr, "GL_OES_EGL_image"},
		{"", "", "EGL_KHR_image_base"},
	};
	for (const auto &c : cases)
	{
		const char *missing = ZelGlContext_missingUploadExtension(c.egl, c.gl);
		EXPECT_STREQ(missing, c.missing) << (c.egl ? c.egl : "(null)") << " / " << (c.gl ? c.gl : "(null)");
	}
}

// Two fills meet outside the turn (where a fill may wait for another thread,
// and the second upload context is made meanwhile), then wait for each other
// inside it: with fills taking turns, the first would wait alone until it
// gives up.
TEST_F(ZelGlUpload, FillsRunBesideEachOtherAndLandInTheSharedContextsTextures)
{
	constexpr uint16_t width = 61, height = 17;
	std::mutex mutex;
	std::condition_variable changed;
	int arrived = 0, inside = 0;
	bool metOutside[2] = {false, false}, metInside[2] = {false, false}, filled[2] = {false, false};
	Taken taken[2] = {take(width, height), take(width, height)};
	ASSERT_TRUE(taken[0].target && taken[1].target);
	auto meet = [&](int &count) {
		std::unique_lock<std::mutex> guard(mutex);
		++count;
		changed.notify_all();
		return changed.wait_for(guard, std::chrono::seconds(10), [&] { return count == 2; });
	};
	std::vector<std::thread> threads;
	for (int t = 0; t < 2; ++t)
		threads.emplace_back([&, t] {
			filled[t] = ZelGlContext_fillUploadTarget(taken[t].target, [&] {
				ZelGlContext_outsideTurn([&] { metOutside[t] = meet(arrived); });
				upload(pattern(t, width, height), width, height);
				metInside[t] = meet(inside);
			});
		});
	for (std::thread &thread : threads)
		thread.join();
	for (int t = 0; t < 2; ++t)
	{
		EXPECT_TRUE(filled[t]);
		EXPECT_TRUE(metOutside[t]) << "fill " << t << " didn't meet the other outside the turn";
		EXPECT_TRUE(metInside[t]) << "fill " << t << " ran alone";
		EXPECT_EQ(readBack(taken[t].texture, width, height), pattern(t, width, height)) << "texture " << t;
		giveBack(taken[t]);
	}
}

// Fills on four threads beside blocks of the shared context, aside blocks and
// turns on four others: no block issues commands while a fill does (outside
// the turn, a fill may), and every fill lands.
TEST_F(ZelGlUpload, BlocksOfTheGroupNeverRunBesideAFill)
{
	constexpr uint16_t width = 32, height = 24;
	constexpr int rounds = 60;
	std::atomic<int> fillsInside{0}, blocksInside{0}, overlaps{0}, wrongPixels{0}, unfilled{0}, fillsTogether{0};
	auto block = [&] {
		if (blocksInside.fetch_add(1) != 0 || fillsInside.load() != 0)
			++overlaps;
		std::this_thread::yield();
		if (fillsInside.load() != 0)
			++overlaps;
		blocksInside.fetch_sub(1);
	};
	auto inTurn = [&](const std::function<void(ZelGlContext)> &b) { ZelGlContext_takeTurn([&] { b(nullptr); }); };
	const std::function<void(const std::function<void(ZelGlContext)> &)> kinds[] = {ZelGlContext_perform, ZelGlContext_performAside, inTurn};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int round = 0; round < rounds; ++round)
			{
				Taken taken = take(width, height);
				if (!taken.target)
				{
					++unfilled;
					giveBack(taken);
					continue;
				}
				std::vector<uint8_t> pixels = pattern(t * rounds + round, width, height);
				bool filled = ZelGlContext_fillUploadTarget(taken.target, [&] {
					if (fillsInside.fetch_add(1) != 0)
						++fillsTogether;
					if (blocksInside.load() != 0)
						++overlaps;
					upload(pixels, width, height);
					// Work outside the turn: blocks may run meanwhile.
					fillsInside.fetch_sub(1);
					ZelGlContext_outsideTurn([] { std::this_thread::yield(); });
					fillsInside.fetch_add(1);
					if (blocksInside.load() != 0)
						++overlaps;
					fillsInside.fetch_sub(1);
				});
				if (!filled)
					++unfilled;
				else if (readBack(taken.texture, width, height) != pixels)
					++wrongPixels;
				giveBack(taken);
			}
		});
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int round = 0; round < rounds * 2; ++round)
				kinds[(t + round) % 3]([&](ZelGlContext) { block(); });
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(overlaps.load(), 0);
	EXPECT_EQ(unfilled.load(), 0);
	EXPECT_EQ(wrongPixels.load(), 0);
	RecordProperty("fillsTogether", fillsTogether.load());
}

// A block of the shared context inside a fill runs in the shared context and
// gives the fill its context back; what the fill uploads afterwards lands.
TEST_F(ZelGlUpload, ABlockInsideAFillRunsInTheSharedContext)
{
	constexpr uint16_t width = 8, height = 8;
	Taken taken = take(width, height);
	ASSERT_TRUE(taken.target);
	EGLContext shared = (EGLContext)ZelGlContext_getPlatformContext();
	EGLContext fillContext = EGL_NO_CONTEXT, nestedContext = EGL_NO_CONTEXT, afterNested = EGL_NO_CONTEXT;
	bool filled = ZelGlContext_fillUploadTarget(taken.target, [&] {
		fillContext = eglGetCurrentContext();
		ZelGlContext_perform([&](ZelGlContext) { nestedContext = eglGetCurrentContext(); });
		afterNested = eglGetCurrentContext();
		upload(pattern(5, width, height), width, height);
	});
	EXPECT_TRUE(filled);
	EXPECT_NE(fillContext, EGL_NO_CONTEXT);
	EXPECT_NE(fillContext, shared);
	EXPECT_EQ(nestedContext, shared);
	EXPECT_EQ(afterNested, fillContext);
	EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
	EXPECT_EQ(readBack(taken.texture, width, height), pattern(5, width, height));
	giveBack(taken);
}

// Where a fill can't run in an upload context (inside a block), it doesn't
// run and the target is let go; the caller fills the texture itself.
TEST_F(ZelGlUpload, InsideABlockAFillIsRefused)
{
	Taken taken = take(4, 4);
	ASSERT_TRUE(taken.target);
	bool ran = false, filled = true;
	ZelGlContext_perform([&](ZelGlContext) { filled = ZelGlContext_fillUploadTarget(taken.target, [&] { ran = true; }); });
	EXPECT_FALSE(filled);
	EXPECT_FALSE(ran);
	ZelGlContext_discardUploadTarget(nullptr);
	giveBack(taken);
}

// Turned off, upload contexts make no targets (logged once), and pooled
// fills still come right, aside, from several threads at once.
TEST_F(ZelGlUpload, TurnedOffFillsRunAsideAndSaySoOnce)
{
	constexpr uint16_t width = 23, height = 9;
	LogCapture log;
	UploadContextsOff off;
	EXPECT_FALSE(ZelGlContext_hasUploadContexts());
	Taken taken = take(width, height);
	EXPECT_NE(taken.texture, 0u);
	EXPECT_EQ(taken.target, nullptr);
	giveBack(taken);
	std::atomic<int> wrong{0}, targets{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int round = 0; round < 10; ++round)
			{
				Taken again = take(width, height);
				if (again.target)
					++targets;
				ZelGlContext_discardUploadTarget(again.target);
				giveBack(again);
				std::vector<uint8_t> pixels = pattern(t * 10 + round, width, height);
				GLuint texture = ZelGlTexturePool_useFilled(GL_RGBA, width, height, GL_RGBA, [&] {
					upload(pixels, width, height);
					return true;
				});
				if (!texture || readBack(texture, width, height) != pixels)
					++wrong;
				ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, GL_RGBA, width, height, texture);
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_EQ(targets.load(), 0);
	int said = 0;
	for (const ZelLogRecord &record : log.lines())
		if (record.message.find("Textures are filled one at a time, aside: upload contexts are turned off.") != std::string::npos)
			++said;
	EXPECT_EQ(said, 1);
}
