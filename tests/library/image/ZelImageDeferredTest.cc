// Deferred images: no texture until one is asked for, then the source's rows
// once, the source let go; the same pixels as an image made from rows;
// freeing one unfilled frees its source; a source that fails leaves no texture.

#include "ZelImageSource.h"

#include "ImagePixels.h"
#include "LogCapture.h"
#include "ZelGlPool.h"
#include "ZelImageRenderer.h"
#include "ZelShaderBuiltins.h"
#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstring>
#include <thread>
#include <vector>

using namespace imagetest;

namespace
{
/// A picture of `width` x `height` whose pixel (x, y) (y from the bottom) is BGRA (x, y, x + y, 255).
class Gradient : public ZelImageSource
{
public:
	Gradient(uint32_t width, uint32_t height, std::atomic<int> *alive, bool failing = false)
		: width(width), height(height), alive(alive), failing(failing)
	{
		++*alive;
	}
	~Gradient() override { --*alive; }
	uint32_t bandRows() const override { return 3; }
	bool fillRows(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) override
	{
		++fills;
		if (failing)
			return false;
		for (uint32_t r = 0; r < rowCount; ++r)
			for (uint32_t x = 0; x < width; ++x)
			{
				uint8_t *p = static_cast<uint8_t *>(pixels) + bytesPerRow * r + x * 4;
				uint32_t y = firstRow + r;
				p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = 255;
			}
		return true;
	}
	bool drawScaled(uint32_t, uint32_t, void *, size_t) override { return false; }
	bool isOpaque() const override { return true; }
	std::atomic<int> fills{0};

private:
	uint32_t width, height;
	std::atomic<int> *alive;
	bool failing;
};

class ZelImageDeferredTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_F(ZelImageDeferredTest, ItsTextureIsMadeOnceWhenFirstAskedForAndHoldsTheSourcesRows)
{
	std::atomic<int> alive{0};
	auto source = std::make_shared<Gradient>(13, 10, &alive);
	Gradient *gradient = source.get();
	Held image(ZelImage_makeDeferred(GL_BGRA, 13, 10, source));
	source.reset();
	ASSERT_NE(image.image, nullptr);
	EXPECT_EQ(image->glTextureName, 0u) << "no texture before one is asked for";
	EXPECT_EQ(ZelImage_getDeferredSource(image).get(), gradient);
	EXPECT_EQ(gradient->fills.load(), 0);

	// Many askers at once: one fill.
	std::vector<std::thread> threads;
	std::vector<GLuint> names(8);
	for (size_t i = 0; i < names.size(); ++i)
		threads.emplace_back([&, i] { names[i] = ZelImage_getTexture(image); });
	for (std::thread &thread : threads)
		thread.join();
	ASSERT_NE(names[0], 0u);
	for (GLuint name : names)
		EXPECT_EQ(name, names[0]);
	EXPECT_EQ(alive.load(), 0) << "the source goes with the fill";
	EXPECT_EQ(ZelImage_getDeferredSource(image), nullptr);
	EXPECT_EQ(ZelGlTexture_getUseCount(names[0]), 1);

	// The same pixels as the rows made straight into a texture.
	std::vector<Bgra> expected;
	for (uint32_t y = 0; y < 10; ++y)
		for (uint32_t x = 0; x < 13; ++x)
			expected.push_back(Bgra{uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
	std::vector<Bgra> pixels = pixelsOf(image);
	ASSERT_EQ(pixels.size(), expected.size());
	EXPECT_EQ(memcmp(pixels.data(), expected.data(), expected.size() * sizeof(Bgra)), 0);
}

// Drawn through the image renderer (a filter on a movie frame), a deferred
// image's rows are made before the renderer's GL block: GL work of other
// threads goes on meanwhile, and a thread that holds the GL turn while it
// waits for the image cannot deadlock with its fill.
TEST_F(ZelImageDeferredTest, DrawnByTheImageRendererItsRowsAreMadeOutsideTheGlBlock)
{
	class Probing : public Gradient
	{
	public:
		using Gradient::Gradient;
		bool fillRows(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) override
		{
			// Another thread's block, left to finish on its own when it can't
			// now (waiting for it would never end while this thread holds the turn).
			auto ran = std::make_shared<std::promise<void>>();
			std::future<void> done = ran->get_future();
			std::thread([ran] { ZelGlContext_perform([](ZelGlContext) {}); ran->set_value(); }).detach();
			if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
				++blocked;
			return Gradient::fillRows(firstRow, rowCount, pixels, bytesPerRow);
		}
		std::atomic<int> blocked{0};
	};
	std::atomic<int> alive{0};
	auto source = std::make_shared<Probing>(6, 4, &alive);
	Probing *probing = source.get();
	Held image(ZelImage_makeDeferred(GL_BGRA, 6, 4, source));
	ZelShader shader = ZelShader_makeUnlitImageShader(image, 1);
	ZelShader_retain(shader);
	Held drawn(ZelImageRenderer_render(shader, 6, 4, ZelImageColorDepth_8));
	ASSERT_NE(drawn.image, nullptr);
	EXPECT_GT(probing->fills.load(), 0);
	EXPECT_EQ(probing->blocked.load(), 0) << "rows made while the renderer held the GL turn";
	std::vector<Bgra> pixels = pixelsOf(drawn);
	ASSERT_EQ(pixels.size(), 24u);
	EXPECT_TRUE(near(pixels[6 * 1 + 2], Bgra{2, 1, 3, 255}, 0)) << "the source's pixel (2, 1) drawn";
	ZelShader_release(shader);
}

TEST_F(ZelImageDeferredTest, FreedUnfilledItLetsItsSourceGoAndHoldsNoTexture)
{
	std::atomic<int> alive{0};
	size_t registered = ZelHeap_getRegisteredCount();
	{
		Held image(ZelImage_makeDeferred(GL_RGBA, 4, 4, std::make_shared<Gradient>(4, 4, &alive)));
		ASSERT_NE(image.image, nullptr);
		EXPECT_EQ(alive.load(), 1);
	}
	EXPECT_EQ(alive.load(), 0);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

TEST_F(ZelImageDeferredTest, ASourceThatCantMakeItsRowsLeavesNoTexture)
{
	std::atomic<int> alive{0};
	LogCapture log;
	Held image(ZelImage_makeDeferred(GL_BGRA, 5, 5, std::make_shared<Gradient>(5, 5, &alive, true)));
	ASSERT_NE(image.image, nullptr);
	EXPECT_EQ(ZelImage_getTexture(image), 0u);
	EXPECT_EQ(ZelImage_getTexture(image), 0u) << "and doesn't try again";
	EXPECT_TRUE(log.contains("couldn't be made"));
	EXPECT_EQ(ZelImage_getBuffer(image, GL_BGRA), nullptr);
	EXPECT_EQ(alive.load(), 0);
}

TEST_F(ZelImageDeferredTest, WhatItCantBeMadeOfIsRefused)
{
	std::atomic<int> alive{0};
	LogCapture log;
	EXPECT_EQ(ZelImage_makeDeferred(GL_BGRA, 0, 4, std::make_shared<Gradient>(1, 4, &alive)), nullptr);
	EXPECT_EQ(ZelImage_makeDeferred(GL_BGRA, 4, 4, nullptr), nullptr);
	EXPECT_EQ(ZelImage_makeDeferred(GL_LUMINANCE, 4, 4, std::make_shared<Gradient>(4, 4, &alive)), nullptr);
	EXPECT_EQ(ZelImage_makeDeferred(GL_BGRA, 70000, 4, std::make_shared<Gradient>(4, 4, &alive)), nullptr);
	EXPECT_EQ(alive.load(), 0);
}
