// A picture made smaller by a whole factor in one pass: each block averaged
// and converted as the picture's matrix and range say, for each planar format
// it takes; and nothing written for what it doesn't take.

#include "ZelPictureReduce.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

/// A picture of `format` with smooth gradients and some noise in every plane.
AVFrame *picture(AVPixelFormat format, int width, int height, AVColorSpace space, AVColorRange range)
{
	AVFrame *frame = av_frame_alloc();
	frame->format = format;
	frame->width = width;
	frame->height = height;
	frame->colorspace = space;
	frame->color_range = range;
	// An alignment of 0 lets the library choose the row padding, so a row may be longer than its
	// width. Every access here therefore steps by `linesize`. Failure gives null, which each test
	// asserts against before using the frame.
	if (av_frame_get_buffer(frame, 0) < 0)
	{
		av_frame_free(&frame);
		return nullptr;
	}
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
	// A fixed seed makes the picture the same on every run, so a failure can be repeated.
	uint32_t seed = 7;
	// Three separate 8-bit planes are assumed. A format with fewer would leave `data[2]` null for
	// the writes below.
	for (int plane = 0; plane < 3; ++plane)
	{
		int rows = plane ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
		int columns = plane ? AV_CEIL_RSHIFT(width, descriptor->log2_chroma_w) : width;
		for (int y = 0; y < rows; ++y)
			for (int x = 0; x < columns; ++x)
			{
				seed = seed * 1103515245 + 12345;
				// Plane 0 rises to the right, plane 1 downwards and plane 2 along both. The top
				// four bits of the seed add noise from -8 to 7, so neighbouring samples differ and
				// an average can be told from a single picked sample. The sum can leave 0 to 255,
				// hence the clamp.
				int value = (plane == 0 ? x * 255 / columns : plane == 1 ? y * 255 / rows : (x + y) * 255 / (rows + columns)) + int(seed >> 28) - 8;
				frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(std::clamp(value, 0, 255));
			}
	}
	return frame;
}

/// What `frame` reduced by `factor` is, worked out in doubles: each block's
/// samples averaged, then the picture's matrix and range, BGRA rows top first.
std::vector<uint8_t> reference(const AVFrame *frame, int factor)
{
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
	int width = frame->width / factor, height = frame->height / factor;
	// The same block measured in chroma samples: factor 6 in 4:2:0 gives 3 by 3, factor 2 in 4:2:2
	// gives 1 by 2. The factor must be a multiple of the subsampling, or the shift drops a part
	// and the chroma blocks drift from the luma ones.
	int cx = factor >> descriptor->log2_chroma_w, cy = factor >> descriptor->log2_chroma_h;
	// Every other matrix, unspecified included, is worked out with the BT.601 weights.
	bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
	double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
	// The YUVJ formats are full range by themselves, even with the range unspecified. Other
	// formats without a stated range count as limited.
	bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P || frame->format == AV_PIX_FMT_YUVJ422P ||
		frame->format == AV_PIX_FMT_YUVJ444P;
	auto average = [&](int plane, int x, int y, int bx, int by) {
		double sum = 0;
		for (int r = 0; r < by; ++r)
			for (int j = 0; j < bx; ++j)
				sum += frame->data[plane][(y * by + r) * frame->linesize[plane] + x * bx + j];
		return sum / (bx * by);
	};
	std::vector<uint8_t> rows(size_t(width) * 4 * size_t(height));
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			double l = average(0, x, y, factor, factor), pb = average(1, x, y, cx, cy) - 128, pr = average(2, x, y, cx, cy) - 128;
			if (!full)
			{
				// Limited luma runs from 16 to 235, so 235 becomes 219 * 255 / 219 = 255. Chroma
				// spans 224 steps around its centre, already subtracted above. Nothing is rounded
				// or clamped until the bytes are stored.
				l = (l - 16) * 255 / 219;
				pb *= 255.0 / 224;
				pr *= 255.0 / 224;
			}
			// Blue, green, red, in the order of the bytes in memory.
			double rgb[3] = {l + 2 * (1 - kb) * pb, l - 2 * kb * (1 - kb) / kg * pb - 2 * kr * (1 - kr) / kg * pr, l + 2 * (1 - kr) * pr};
			uint8_t *pixel = rows.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
			for (int i = 0; i < 3; ++i)
				pixel[i] = uint8_t(std::clamp(std::lround(rgb[i]), 0L, 255L));
			pixel[3] = 255;
		}
	return rows;
}

struct Case
{
	AVPixelFormat format;
	int width, height, factor;
	AVColorSpace space;
	AVColorRange range;
};

TEST(ZelPictureReduceTest, AveragesEachBlockThroughThePicturesMatrix)
{
	// Each size divides evenly by its factor, so the reference covers the picture with no
	// remainder.
	for (Case c : {Case{AV_PIX_FMT_YUV420P, 1920, 1080, 2, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
				   Case{AV_PIX_FMT_YUV420P, 640, 360, 2, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED},
				   Case{AV_PIX_FMT_YUVJ420P, 1000, 200, 2, AVCOL_SPC_BT709, AVCOL_RANGE_UNSPECIFIED},  // rows of 16 pixels and 4 more
				   Case{AV_PIX_FMT_YUV420P, 1280, 720, 4, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
				   Case{AV_PIX_FMT_YUVJ420P, 648, 360, 6, AVCOL_SPC_BT470BG, AVCOL_RANGE_UNSPECIFIED},
				   Case{AV_PIX_FMT_YUV422P, 720, 480, 2, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG},
				   Case{AV_PIX_FMT_YUV444P, 300, 200, 2, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
				   Case{AV_PIX_FMT_YUV444P, 330, 210, 3, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG}})
	{
		SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " by " +
			std::to_string(c.factor));
		AVFrame *frame = picture(c.format, c.width, c.height, c.space, c.range);
		ASSERT_NE(frame, nullptr);
		int width = c.width / c.factor, height = c.height / c.factor;
		EXPECT_EQ(zel::media::reductionFactor(frame, uint32_t(width), uint32_t(height)), uint32_t(c.factor));
		// A bar right of the picture in each row, which stays as it was.
		size_t bytesPerRow = size_t(width) * 4 + 16;
		// The fill is a value to look for afterwards: a write past a row's last pixel shows up in
		// the bar.
		std::vector<uint8_t> got(bytesPerRow * size_t(height), 0xA5);
		ASSERT_TRUE(zel::media::reducePicture(frame, uint32_t(width), uint32_t(height), got.data(), bytesPerRow));
		std::vector<uint8_t> want = reference(frame, c.factor);
		// Totals are kept for the whole picture, so a bad case reports once instead of once per
		// byte.
		int worst = 0, barBytes = 0, opaque = 0;
		for (int row = 0; row < height; ++row)
		{
			const uint8_t *g = got.data() + bytesPerRow * size_t(row), *w = want.data() + size_t(width) * 4 * size_t(row);
			for (int x = 0; x < width; ++x)
			{
				for (int i = 0; i < 3; ++i)
					worst = std::max(worst, std::abs(g[4 * x + i] - w[4 * x + i]));
				opaque += g[4 * x + 3] == 255;
			}
			for (size_t i = size_t(width) * 4; i < bytesPerRow; ++i)
				barBytes += g[i] != 0xA5;
		}
		// The reference rounds only once, from doubles; one level either way leaves room for
		// coarser arithmetic.
		EXPECT_LE(worst, 1);
		EXPECT_EQ(opaque, width * height);
		EXPECT_EQ(barBytes, 0);
		av_frame_free(&frame);
	}
}

TEST(ZelPictureReduceTest, StudioSwingBlackAndWhiteComeOutWhole)
{
	// Only the allocation matters here, as all three planes are overwritten. The edge at x = 32
	// falls between two blocks of 2, so no output pixel mixes black with white.
	AVFrame *frame = picture(AV_PIX_FMT_YUV420P, 64, 32, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG);
	ASSERT_NE(frame, nullptr);
	// The left half at Y 16, the right at 235, chroma neutral.
	for (int y = 0; y < 32; ++y)
		for (int x = 0; x < 64; ++x)
			frame->data[0][y * frame->linesize[0] + x] = x < 32 ? 16 : 235;
	for (int plane = 1; plane < 3; ++plane)
		for (int y = 0; y < 16; ++y)
			for (int x = 0; x < 32; ++x)
				frame->data[plane][y * frame->linesize[plane] + x] = 128;
	std::vector<uint32_t> pixels(32 * 16);
	ASSERT_TRUE(zel::media::reducePicture(frame, 32, 16, reinterpret_cast<uint8_t *>(pixels.data()), 32 * 4));
	// Exact, with no tolerance: 16 must give 0 and 235 must give 255. Read as a little-endian
	// word, alpha is the top byte.
	EXPECT_EQ(pixels[0], 0xFF000000u);
	EXPECT_EQ(pixels[31], 0xFFFFFFFFu);
	av_frame_free(&frame);
}

TEST(ZelPictureReduceTest, WritesNothingForWhatItDoesNotTake)
{
	struct Refused
	{
		AVPixelFormat format;
		int width, height, outWidth, outHeight;
		const char *why;
	};
	// The odd ones in numbers: 648 / 216 is 3, which spans one and a half chroma samples in 4:2:0,
	// and 640 / 20 is 32.
	for (Refused r : {Refused{AV_PIX_FMT_YUV420P, 640, 360, 640, 360, "the same size"},
					  Refused{AV_PIX_FMT_YUV420P, 640, 360, 320, 180 + 1, "not the same factor down"},
					  Refused{AV_PIX_FMT_YUV420P, 640, 360, 300, 169, "no whole factor"},
					  Refused{AV_PIX_FMT_YUV420P, 648, 360, 216, 120, "a block of half a chroma sample"},
					  Refused{AV_PIX_FMT_NV12, 640, 360, 320, 180, "chroma interleaved"},
					  Refused{AV_PIX_FMT_RGB24, 640, 360, 320, 180, "not YUV"},
					  Refused{AV_PIX_FMT_YUV420P, 640, 320, 20, 10, "a factor past 16"}})
	{
		SCOPED_TRACE(r.why);
		// `picture` fills three planes, so the NV12 and RGB24 frames are built as YUV420P and
		// relabelled afterwards. Their refusal has to come from the format field.
		AVFrame *frame = picture(r.format == AV_PIX_FMT_RGB24 || r.format == AV_PIX_FMT_NV12 ? AV_PIX_FMT_YUV420P : r.format, r.width, r.height,
			AVCOL_SPC_BT709, AVCOL_RANGE_MPEG);
		ASSERT_NE(frame, nullptr);
		frame->format = r.format;
		std::vector<uint8_t> pixels(size_t(r.outWidth) * 4 * size_t(r.outHeight), 0xA5);
		// A factor of 0 stands for a refusal, and `reducePicture` must agree with it by returning
		// false.
		EXPECT_EQ(zel::media::reductionFactor(frame, uint32_t(r.outWidth), uint32_t(r.outHeight)), 0u);
		EXPECT_FALSE(zel::media::reducePicture(frame, uint32_t(r.outWidth), uint32_t(r.outHeight), pixels.data(), size_t(r.outWidth) * 4));
		EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xA5), std::ptrdiff_t(pixels.size()));
		av_frame_free(&frame);
	}
}

}
