// Frames made from buffers on several threads (each upload in a context of its
// own) while another thread draws them in the shared context and lets them go
// at once: a texture given back is refilled by the next upload, possibly while
// the draw that sampled it is still in flight. Every draw must still show the
// pixels of the image it was given, and the process must survive.

#include "ImagePixels.h"

#include "ZelGlContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace imagetest;

namespace
{
/// A frame's colour from its producer and number, so that two frames in a row differ.
Bgra colourOf(int producer, int frame)
{
	return Bgra{(uint8_t)(40 + 50 * producer), (uint8_t)(frame * 37 % 256), (uint8_t)(255 - frame * 11 % 256), 255};
}

struct Sent
{
	ZelImage image;
	Bgra colour;
};

/// A small colour target of the shared context that images are drawn into.
struct DrawTarget
{
	static constexpr int side = 64;
	GLuint framebuffer = 0, texture = 0;

	DrawTarget()
	{
		ZelGlContext_perform([&](ZelGlContext) {
			glGenFramebuffers(1, &framebuffer);
			glGenTextures(1, &texture);
			glBindTexture(GL_TEXTURE_2D, texture);
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
			glBindTexture(GL_TEXTURE_2D, 0);
		});
	}
	~DrawTarget()
	{
		ZelGlContext_perform([&](ZelGlContext) {
			glDeleteFramebuffers(1, &framebuffer);
			glDeleteTextures(1, &texture);
		});
	}

	/// In one block of the shared context: draws `image` over the target as
	/// `cells` x `cells` quads (every other one of `others`' textures in turn,
	/// when given, leaving the middle to `image`), flushes, runs `afterFlush`
	/// (the draw may still be running) and, when `read`, gives the pixel in the middle.
	Bgra draw(ZelImage image, int cells, bool read, const std::function<void()> &afterFlush, const std::vector<GLuint> &others = {})
	{
		Bgra pixel{};
		ZelGlContext_perform([&](ZelGlContext) {
			glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
			glViewport(0, 0, side, side);
			// Fixed-function texturing that shows the texels as they are, whatever colour earlier tests left current.
			glUseProgram(0);
			glActiveTexture(GL_TEXTURE0);
			glEnable(GL_TEXTURE_2D);
			glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
			for (int q = 0; q < cells * cells; ++q)
			{
				int column = q % cells, row = q / cells;
				bool middle = column == cells / 2 && row == cells / 2;
				glBindTexture(GL_TEXTURE_2D, others.empty() || middle || q % 2 ? image->glTextureName : others[q / 2 % others.size()]);
				float d = 2.0f / cells, x = -1 + d * column, y = -1 + d * row;
				glBegin(GL_QUADS);
				glTexCoord2f(0, 0), glVertex2f(x, y);
				glTexCoord2f(1, 0), glVertex2f(x + d, y);
				glTexCoord2f(1, 1), glVertex2f(x + d, y + d);
				glTexCoord2f(0, 1), glVertex2f(x, y + d);
				glEnd();
			}
			glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
			glBindTexture(GL_TEXTURE_2D, 0);
			glDisable(GL_TEXTURE_2D);
			glFlush();
			if (afterFlush)
				afterFlush();
			if (read)
				glReadPixels(side / 2 + 1, side / 2 + 1, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
		});
		return pixel;
	}
};
}

TEST(ZelImageUploadConcurrencyTest, FramesRefilledWhileDrawsAreInFlightKeepTheirPixels)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	constexpr int producers = 4;
	constexpr int framesEach = 40;
	// Large frames: the upload and the draw take long enough to overlap.
	constexpr uint32_t width = 1280, height = 720;

	std::mutex mutex;
	std::condition_variable ready;
	std::deque<Sent> queue;
	int finished = 0;

	std::vector<std::thread> threads;
	for (int p = 0; p < producers; ++p)
		threads.emplace_back([&, p] {
			std::vector<Bgra> pixels(width * height);
			for (int f = 0; f < framesEach; ++f)
			{
				Bgra colour = colourOf(p, f);
				std::fill(pixels.begin(), pixels.end(), colour);
				ZelImage image = makeImage(width, height, pixels);
				std::lock_guard<std::mutex> guard(mutex);
				queue.push_back({image, colour});
				ready.notify_one();
			}
			std::lock_guard<std::mutex> guard(mutex);
			++finished;
			ready.notify_one();
		});

	DrawTarget target;
	int drawn = 0, wrong = 0, missing = 0;
	for (;;)
	{
		Sent sent;
		{
			std::unique_lock<std::mutex> lock(mutex);
			ready.wait(lock, [&] { return !queue.empty() || finished == producers; });
			if (queue.empty())
				break;
			sent = queue.front();
			queue.pop_front();
		}
		if (!sent.image)
		{
			++missing;
			continue;
		}
		ZelImage_retain(sent.image);
		Bgra read = target.draw(sent.image, 1, true, [&] {
			// The frame goes while its draw may still be running: its texture is
			// free to be refilled; let an upload reach it before the draw is read.
			ZelImage_release(sent.image);
			std::this_thread::yield();
		});
		++drawn;
		if (!near(read, sent.colour) && wrong++ < 3)
			ADD_FAILURE() << "drew " << read << " for a frame of " << sent.colour;
	}
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(missing, 0);
	EXPECT_EQ(drawn, producers * framesEach);
	EXPECT_EQ(wrong, 0);
}

TEST(ZelImageUploadConcurrencyTest, UploadsBesideARendererThatKeepsFlushingSurvive)
{
	// Many small uploads, each of which checks the textures in flight, while the
	// shared context queues and retires a render of many quads after another.
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	constexpr int producers = 6;
	constexpr int rounds = 300;
	std::mutex mutex;
	Sent latest{nullptr, {}};
	std::atomic<bool> done{false};
	std::atomic<int> failedUploads{0};

	std::vector<std::thread> threads;
	for (int p = 0; p < producers; ++p)
		threads.emplace_back([&, p] {
			for (int f = 0; !done.load(); ++f)
			{
				Bgra colour = colourOf(p, f);
				ZelImage image = makeImage(64, 64, std::vector<Bgra>(64 * 64, colour));
				if (!image)
				{
					++failedUploads;
					continue;
				}
				ZelImage_retain(image);
				std::lock_guard<std::mutex> guard(mutex);
				ZelImage_release(latest.image);
				latest = {image, colour};
			}
		});

	// Renders that reference many textures: an upload has more in-flight work to look through.
	std::vector<ZelImage> others;
	std::vector<GLuint> otherTextures;
	for (int i = 0; i < 64; ++i)
	{
		others.push_back(makeImage(4, 4, std::vector<Bgra>(16, Bgra{0, 0, 0, 255})));
		ZelImage_retain(others.back());
		otherTextures.push_back(others.back() ? others.back()->glTextureName : 0);
	}
	DrawTarget target;
	int wrong = 0;
	for (int round = 0; round < rounds;)
	{
		Sent sent{nullptr, {}};
		{
			std::lock_guard<std::mutex> guard(mutex);
			sent = latest;
			ZelImage_retain(sent.image);
		}
		if (!sent.image)
		{
			std::this_thread::yield();
			continue;
		}
		bool check = round % 25 == 24;
		Bgra read = target.draw(sent.image, 16, check, nullptr, otherTextures);
		ZelImage_release(sent.image);
		++round;
		if (check && !near(read, sent.colour) && wrong++ < 3)
			ADD_FAILURE() << "drew " << read << " for a frame of " << sent.colour;
	}
	done = true;
	for (std::thread &thread : threads)
		thread.join();
	ZelImage_release(latest.image);
	for (ZelImage other : others)
		ZelImage_release(other);
	EXPECT_EQ(wrong, 0);
	EXPECT_EQ(failedUploads.load(), 0);
}

// Images made by eight threads at once, row band by row band (as decoded
// frames are) and from whole buffers of RGBA and BGRA bytes, each of pixels of
// its own, read back pixel for pixel, with upload contexts and without (where
// the fills take turns aside). Frame-sized images, so that fills overlap.
class ZelImageUploadsFromManyThreads : public testing::TestWithParam<bool>
{
protected:
	void SetUp() override { ZelGlContext_setUploadContextsAllowed(GetParam()); }
	void TearDown() override { ZelGlContext_setUploadContextsAllowed(true); }
};

TEST_P(ZelImageUploadsFromManyThreads, ReadBackPixelForPixel)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	constexpr int threadCount = 8, imagesEach = 6;
	constexpr uint32_t width = 1280, height = 720, bandRows = 48;
	auto byte = [](int seed, size_t i) { return (uint8_t)(seed * 41 + i * 3 + i / 4093); };
	std::atomic<int> failed{0}, wrong{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < imagesEach; ++i)
			{
				int seed = t * imagesEach + i;
				const size_t bytes = (size_t)width * height * 4;
				std::vector<uint8_t> expected(bytes);
				for (size_t b = 0; b < bytes; ++b)
					expected[b] = byte(seed, b);
				ZelImage image = nullptr;
				GLenum format = i % 3 == 2 ? GL_BGRA : GL_RGBA;
				if (i % 3 == 0)
					image = ZelImage_makeFromRows(GL_RGBA, width, height, ZelImageColorDepth_8, bandRows, [&](uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) {
						for (uint32_t row = 0; row < rowCount; ++row)
							memcpy((uint8_t *)pixels + row * bytesPerRow, expected.data() + (size_t)(firstRow + row) * width * 4, (size_t)width * 4);
						return true;
					});
				else
				{
					void *buffer = malloc(bytes);
					memcpy(buffer, expected.data(), bytes);
					image = ZelImage_makeFromBuffer(buffer, format, width, height, ZelImageColorDepth_8, [](void *b) { free(b); });
					if (!image)
						free(buffer);
				}
				if (!image)
				{
					++failed;
					continue;
				}
				Held held(image);
				// Read back from the texture (the buffer images keep their bytes as the cache of their own format).
				const uint8_t *read = (const uint8_t *)ZelImage_getBuffer(image, format == GL_RGBA ? GL_BGRA : GL_RGBA);
				bool same = read != nullptr;
				for (size_t p = 0; same && p < (size_t)width * height; ++p)
					same = read[p * 4] == expected[p * 4 + 2] && read[p * 4 + 1] == expected[p * 4 + 1] && read[p * 4 + 2] == expected[p * 4] && read[p * 4 + 3] == expected[p * 4 + 3];
				if (!same)
					++wrong;
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(failed.load(), 0);
	EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(UploadContexts, ZelImageUploadsFromManyThreads, testing::Bool(),
						 [](const testing::TestParamInfo<bool> &info) { return info.param ? "On" : "Off"; });
