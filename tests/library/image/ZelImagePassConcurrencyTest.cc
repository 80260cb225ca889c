// Image passes from several threads at once: one shared resizer and blur
// object, the renderer's objects made once, surfaces sent and read, and every
// result read back with its own pixels.

#include "ImagePixels.h"

#include "ZelHeap.h"
#include "ZelImageBlur.h"
#include "ZelImageJson.h"
#include "ZelImageResize.h"
#include "ZelImageYuv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace imagetest;

TEST(ZelImagePassConcurrencyTest, SharedResizerAndBlurFromManyThreads)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	ZelImageResize resizer = ZelImageResize_make();
	ZelRetain(resizer);
	ZelImageBlur blur = ZelImageBlur_make();
	ZelRetain(blur);
	std::atomic<int> wrong{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			// Each thread its own colour, so that a pass drawing another thread's image shows.
			Bgra colour{(uint8_t)(60 * t), (uint8_t)(255 - 60 * t), 40, 255};
			Held image(makeImage(4, 4, std::vector<Bgra>(16, colour)));
			for (int i = 0; i < 10; ++i)
			{
				Held resized(ZelImageResize_resize(image, resizer, ZelImageResize_Stretch, 8, 2));
				Held blurred(ZelImageBlur_blur(blur, image, nullptr, ZelImageBlur_Box, 1, 1, false));
				json_object *json = ZelImage_getInterprocessJson(image);
				Held received(ZelImage_makeFromJson(json));
				json_object_put(json);
				for (ZelImage result : {resized.image, blurred.image, received.image})
				{
					std::vector<Bgra> p = pixelsOf(result);
					if (p.empty() || !near(p[0], colour) || !near(p.back(), colour))
						++wrong;
				}
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(wrong.load(), 0);
	ZelRelease(blur);
	ZelRelease(resizer);
}

TEST(ZelImagePassConcurrencyTest, YuvPicturesFromManyThreads)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	std::atomic<int> wrong{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 6; ++t)
		threads.emplace_back([&, t] {
			// Each thread its own grey, size and layout: passes that shared their
			// planes, programs or framebuffers between contexts would mix them up.
			uint32_t width = 16 + 2 * t, height = 8 + t;
			uint8_t grey = (uint8_t)(20 + 40 * t);
			bool interleaved = t % 2;
			std::vector<uint8_t> luma(width * height, grey), chroma(width * height, 128);
			ZelImageYuvPlanes picture;
			picture.pixelsWide = width;
			picture.pixelsHigh = height;
			picture.planes[0] = luma.data();
			picture.bytesPerRow[0] = (int32_t)width;
			picture.planes[1] = chroma.data();
			picture.bytesPerRow[1] = (int32_t)width;
			picture.planes[2] = interleaved ? nullptr : chroma.data();
			picture.bytesPerRow[2] = (int32_t)width;
			picture.chromaShiftX = 1;
			picture.chromaShiftY = t % 3 ? 1 : 0;
			picture.interleavedChroma = interleaved;
			picture.fullRange = true;
			Bgra expected{grey, grey, grey, 255};
			for (int i = 0; i < 10; ++i)
			{
				Held image(ZelImage_makeFromYuvPlanes(picture));
				std::vector<Bgra> p = pixelsOf(image);
				if (!image.image || image->pixelsWide != width || p.empty() || !near(p[0], expected) || !near(p.back(), expected))
					++wrong;
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(wrong.load(), 0);
}
