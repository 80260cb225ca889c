// The frame converter's images, read back from the GPU, against the colours
// the frame's YUV stands for (BT.601 or BT.709, studio or full swing, each
// pixel with the chroma sample of the block it is in), computed here. On the
// processor (band by band or whole, by the media facility's scaler) with
// smooth chroma; on the GPU with noisy chroma, which shows any sample out of
// place. Frames the GL pass does not take go to the scaler anyway.

#include "ZelFfmpegFrameConverter.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelMedia.h"

#include "PictureCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using zel::media::Frame;
using zel::media::PixelFormat;

namespace
{
using namespace picture_cases;

struct Layout
{
	int shiftX, shiftY;
	bool interleaved, alpha;
};

Layout layoutOf(PixelFormat format)
{
	switch (format)
	{
		case PixelFormat::Yuv420p:
		case PixelFormat::Yuvj420p:
			return {1, 1, false, false};
		case PixelFormat::Yuva420p:
			return {1, 1, false, true};
		case PixelFormat::Nv12:
			return {1, 1, true, false};
		case PixelFormat::Yuv422p:
		case PixelFormat::Yuvj422p:
			return {1, 0, false, false};
		default:
			return {0, 0, false, false};
	}
}

/// The colours of the frame, RGBA rows top first, each pixel with its block's chroma sample.
std::vector<uint8_t> expectedColors(const Frame &frame, const Case &c)
{
	Layout layout = layoutOf(c.format);
	bool bt709 = c.colors != Bt601, full = isFullRange(c);
	double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
	double yScale = full ? 1 : 255. / 219, cScale = full ? 1 : 255. / 224, yOffset = full ? 0 : 16;
	auto sample = [&frame](int plane, int x, int y) { return double(frame.plane(plane)[y * frame.bytesPerRow(plane) + x]); };
	auto channel = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
	std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height) * 4);
	for (int y = 0; y < c.height; ++y)
		for (int x = 0; x < c.width; ++x)
		{
			int cx = x >> layout.shiftX, cy = y >> layout.shiftY;
			double luma = (sample(0, x, y) - yOffset) * yScale;
			double cb = ((layout.interleaved ? sample(1, 2 * cx, cy) : sample(1, cx, cy)) - 128) * cScale;
			double cr = ((layout.interleaved ? sample(1, 2 * cx + 1, cy) : sample(2, cx, cy)) - 128) * cScale;
			uint8_t *pixel = &pixels[(size_t(y) * size_t(c.width) + size_t(x)) * 4];
			pixel[0] = channel(luma + 2 * (1 - kr) * cr);
			pixel[1] = channel(luma - 2 * kb * (1 - kb) / kg * cb - 2 * kr * (1 - kr) / kg * cr);
			pixel[2] = channel(luma + 2 * (1 - kb) * cb);
			pixel[3] = layout.alpha ? uint8_t(sample(3, x, y)) : 255;
		}
	return pixels;
}

/// The largest difference of a channel byte between the image (rows bottom first) and `expected` (rows top first).
int worstDifference(ZelImage image, const std::vector<uint8_t> &expected, int width, int height)
{
	auto *pixels = static_cast<const uint8_t *>(ZelImage_getBuffer(image, GL_RGBA));
	if (!pixels)
		return 256;
	size_t rowBytes = static_cast<size_t>(width) * 4;
	int worst = 0;
	for (int row = 0; row < height; ++row)
	{
		const uint8_t *got = pixels + static_cast<size_t>(height - 1 - row) * rowBytes;
		const uint8_t *want = expected.data() + static_cast<size_t>(row) * rowBytes;
		for (size_t i = 0; i < rowBytes; ++i)
			worst = std::max(worst, std::abs(got[i] - want[i]));
	}
	return worst;
}

/// Converts `frame` twice with the same scalers (the second frame reuses the
/// contexts of the first) and compares each image with `expected`.
void expectConvertedTwice(const Frame &frame, const Case &c, const std::vector<uint8_t> &expected, bool onGpu)
{
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	for (int pass = 0; pass < 2; ++pass)
	{
		ZelImage image = zel::video::FrameConverter::ImageOfFrame(frame, scalers, buffers);
		ASSERT_NE(image, nullptr);
		ZelRetain(image);
		EXPECT_EQ(image->pixelsWide, static_cast<unsigned long>(c.width));
		EXPECT_EQ(image->pixelsHigh, static_cast<unsigned long>(c.height));
		EXPECT_EQ(image->glInternalFormat, static_cast<GLuint>(GL_RGBA));
		// An image of the GPU's was never a CPU buffer: no scaler was made for it.
		if (onGpu)
			EXPECT_FALSE(scalers.frame.isMade());
		EXPECT_LE(worstDifference(image, expected, c.width, c.height), c.tolerance) << nameOf({c, 0});
		ZelRelease(image);
	}
}

class ZelFfmpegFrameConverterTest : public testing::TestWithParam<Case>
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Cpu);
	}
	void TearDown() override { zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Automatic); }
};
}

TEST_P(ZelFfmpegFrameConverterTest, ImagesShowTheFramesColoursUpright)
{
	const Case &c = GetParam();
	Frame frame = makeFrame(c, false);
	ASSERT_TRUE(frame);
	expectConvertedTwice(frame, c, expectedColors(frame, c), false);
}

// Band by band (even heights of 4:2:0 and 4:2:2) and whole (odd heights, 4:4:4,
// NV12). At odd heights the scaler blends chroma rows: 4 per channel byte.
INSTANTIATE_TEST_SUITE_P(Formats, ZelFfmpegFrameConverterTest,
						 testing::Values(Case{PixelFormat::Yuv420p, 1920, 1080, 3}, Case{PixelFormat::Yuvj420p, 1000, 150, 3},
										 Case{PixelFormat::Yuv420p, 999, 151, 4}, Case{PixelFormat::Yuv422p, 1000, 130, 3},
										 Case{PixelFormat::Yuva420p, 1000, 150, 3}, Case{PixelFormat::Nv12, 640, 96, 3},
										 Case{PixelFormat::Yuv444p, 640, 96, 3, Bt709}, Case{PixelFormat::Yuv420p, 1000, 150, 3, Bt709FullRange}),
						 nameOf);

namespace
{
class ZelFfmpegFrameConverterGpuTest : public ZelFfmpegFrameConverterTest
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Gpu);
	}
};
}

TEST_P(ZelFfmpegFrameConverterGpuTest, ImagesShowTheFramesColoursUpright)
{
	const Case &c = GetParam();
	Frame frame = makeFrame(c, true);
	ASSERT_TRUE(frame);
	expectConvertedTwice(frame, c, expectedColors(frame, c), true);
}

// Tolerance 3 per channel byte: the GPU's floats.
INSTANTIATE_TEST_SUITE_P(Formats, ZelFfmpegFrameConverterGpuTest,
						 testing::Values(Case{PixelFormat::Yuv420p, 1920, 1080, 3}, Case{PixelFormat::Yuv420p, 999, 150, 3},
										 Case{PixelFormat::Yuv420p, 1000, 151, 3}, Case{PixelFormat::Yuv420p, 999, 151, 3},
										 Case{PixelFormat::Yuvj420p, 1000, 150, 3}, Case{PixelFormat::Yuv422p, 1000, 130, 3},
										 Case{PixelFormat::Yuvj422p, 998, 65, 3}, Case{PixelFormat::Yuv444p, 640, 96, 3},
										 Case{PixelFormat::Yuvj444p, 641, 97, 3}, Case{PixelFormat::Nv12, 640, 96, 3},
										 Case{PixelFormat::Yuva420p, 1000, 150, 3}, Case{PixelFormat::Yuv420p, 1000, 150, 3, Bt709},
										 Case{PixelFormat::Yuv420p, 1000, 150, 3, Bt709FullRange}),
						 nameOf);

TEST(ZelFfmpegFrameConverterGpuFallbackTest, FramesThePassDoesNotTakeGoToTheScaler)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Gpu);
	const int width = 99, height = 31;
	Frame frame = Frame::makePicture(PixelFormat::Bgra, width, height);
	ASSERT_TRUE(frame);
	std::vector<uint8_t> expected(size_t(width) * height * 4);
	unsigned seed = 3;
	for (int row = 0; row < height; ++row)
		for (int x = 0; x < width; ++x)
		{
			uint8_t *bgra = frame.plane(0) + row * frame.bytesPerRow(0) + x * 4, *rgba = &expected[(size_t(row) * width + size_t(x)) * 4];
			for (int i = 0; i < 4; ++i)
				bgra[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
			rgba[0] = bgra[2], rgba[1] = bgra[1], rgba[2] = bgra[0], rgba[3] = bgra[3];
		}
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	ZelImage image = zel::video::FrameConverter::ImageOfFrame(frame, scalers, buffers);
	ASSERT_NE(image, nullptr);
	ZelRetain(image);
	EXPECT_TRUE(scalers.frame.isMade()) << "converted by the scaler, as a whole frame";
	EXPECT_EQ(worstDifference(image, expected, width, height), 0);
	ZelRelease(image);
	zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Automatic);
}

TEST(ZelFfmpegFrameConverterTest, FramesWithoutAPictureMakeNoImage)
{
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	Frame empty = Frame::make();
	ASSERT_TRUE(empty);
	EXPECT_EQ(zel::video::FrameConverter::ImageOfFrame(empty, scalers, buffers), nullptr);
	EXPECT_FALSE(scalers.frame.isMade());
}
