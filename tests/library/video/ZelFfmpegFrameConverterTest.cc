// The frame converter's images against the scaler's own conversion of the
// whole frame, read back from the GPU. On the processor: frames converted band
// by band match it exactly, whatever the band split; other formats and odd
// heights, converted whole, match it within rounding (odd heights exactly). On the GPU: every
// planar YUV format matches it within rounding, chroma sample for chroma
// sample, with noisy chroma that shows any sample out of place.

#include "ZelFfmpegFrameConverter.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
enum Colors
{
	Bt601,
	Bt709,
	Bt709FullRange,  ///< stated by the frame's colour range (the format alone says studio swing)
};

struct Case
{
	AVPixelFormat format;
	int width, height;
	int tolerance;  ///< per channel byte
	Colors colors = Bt601;
};

bool isFullRange(const Case &c)
{
	return c.colors == Bt709FullRange || c.format == AV_PIX_FMT_YUVJ420P || c.format == AV_PIX_FMT_YUVJ422P || c.format == AV_PIX_FMT_YUVJ444P;
}

/// A frame of `format` with noisy luma (so that a row out of place shows) and
/// smooth chroma, or noisy chroma too.
AVFrame *makeFrame(const Case &c, bool noisyChroma = false)
{
	AVFrame *frame = av_frame_alloc();
	frame->format = c.format;
	frame->width = c.width;
	frame->height = c.height;
	frame->colorspace = c.colors == Bt601 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
	frame->color_range = c.colors == Bt709FullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_UNSPECIFIED;
	if (av_frame_get_buffer(frame, 0) < 0)
	{
		av_frame_free(&frame);
		return nullptr;
	}
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(c.format);
	unsigned seed = 7;
	for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
	{
		bool chroma = descriptor->nb_components > 2 && (plane == 1 || plane == 2);
		int rows = chroma ? AV_CEIL_RSHIFT(c.height, descriptor->log2_chroma_h) : c.height;
		for (int row = 0; row < rows; ++row)
			for (int x = 0; x < frame->linesize[plane]; ++x)
			{
				seed = seed * 1103515245u + 12345u;
				bool smooth = chroma && !noisyChroma;
				frame->data[plane][row * frame->linesize[plane] + x] = smooth ? (uint8_t)(60 + (row + x / 2) % 128) : (uint8_t)(16 + (seed >> 16) % 220);
			}
	}
	return frame;
}

/// The scaler's conversion of the whole frame, upright (rows top first),
/// tightly packed, with the case's coefficients and range. `fullChroma`: each
/// pixel with its own chroma (else the scaler shares one between two pixels of a row).
std::vector<uint8_t> reference(AVFrame *frame, const Case &c, bool fullChroma = false)
{
	// The scaler's vector code converts 8 pixels at a time, and writes up to
	// 32 bytes past the last row: it is given the room, a spare row included.
	size_t rowBytes = static_cast<size_t>(frame->width) * 4, paddedRowBytes = (rowBytes + 31) / 32 * 32;
	std::vector<uint8_t> padded(paddedRowBytes * (frame->height + 1)), pixels(rowBytes * frame->height);
	int flags = SWS_BICUBIC | (fullChroma ? SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND : 0);
	SwsContext *scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, AV_PIX_FMT_RGBA, flags, nullptr, nullptr, nullptr);
	const int *coefficients = sws_getCoefficients(c.colors == Bt601 ? SWS_CS_ITU601 : SWS_CS_ITU709);
	sws_setColorspaceDetails(scaler, coefficients, isFullRange(c) ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
	uint8_t *out[4] = {padded.data(), nullptr, nullptr, nullptr};
	int strides[4] = {static_cast<int>(paddedRowBytes), 0, 0, 0};
	sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, strides);
	sws_freeContext(scaler);
	for (int row = 0; row < frame->height; ++row)
		memcpy(pixels.data() + row * rowBytes, padded.data() + row * paddedRowBytes, rowBytes);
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

/// The picture of `frame` as 4:4:4 planes, each chroma sample given to every pixel it covers.
AVFrame *spreadTo444(const AVFrame *frame)
{
	AVFrame *spread = av_frame_alloc();
	spread->format = AV_PIX_FMT_YUV444P;
	spread->width = frame->width;
	spread->height = frame->height;
	if (av_frame_get_buffer(spread, 0) < 0)
	{
		av_frame_free(&spread);
		return nullptr;
	}
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
	bool interleaved = frame->format == AV_PIX_FMT_NV12;
	for (int row = 0; row < frame->height; ++row)
		for (int x = 0; x < frame->width; ++x)
		{
			int chromaRow = row >> descriptor->log2_chroma_h, chromaX = x >> descriptor->log2_chroma_w;
			spread->data[0][row * spread->linesize[0] + x] = frame->data[0][row * frame->linesize[0] + x];
			for (int plane = 1; plane <= 2; ++plane)
				spread->data[plane][row * spread->linesize[plane] + x] = interleaved
					? frame->data[1][chromaRow * frame->linesize[1] + 2 * chromaX + plane - 1]
					: frame->data[plane][chromaRow * frame->linesize[plane] + chromaX];
		}
	return spread;
}

std::string nameOf(const testing::TestParamInfo<Case> &info)
{
	const char *colors[] = {"", "_709", "_709full"};
	std::string name = av_get_pix_fmt_name(info.param.format);
	return name + "_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + colors[info.param.colors];
}

/// Converts `frame` twice with the same scalers (the second frame reuses the
/// contexts of the first) and compares each image with `expected`.
void expectConvertedTwice(AVFrame *frame, const Case &c, const std::vector<uint8_t> &expected, bool onGpu)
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
			EXPECT_EQ(scalers.frame, nullptr);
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

TEST_P(ZelFfmpegFrameConverterTest, ImagesAreTheScalersConversionTurnedOver)
{
	const Case &c = GetParam();
	AVFrame *frame = makeFrame(c);
	ASSERT_NE(frame, nullptr);
	std::vector<uint8_t> expected = reference(frame, c);
	expectConvertedTwice(frame, c, expected, false);
	av_frame_free(&frame);
}

// Band by band (even heights of the row-pair formats): 1920 wide gives bands
// of 34 rows and a shorter last one; 1000 and 999 wide, bands of 64 rows.
// Whole: an odd height, and formats the scaler filters across rows. The
// frame's colour space and range reach the scaler.
INSTANTIATE_TEST_SUITE_P(Formats, ZelFfmpegFrameConverterTest,
						 testing::Values(Case{AV_PIX_FMT_YUV420P, 1920, 1080, 0}, Case{AV_PIX_FMT_YUVJ420P, 1000, 150, 0},
										 Case{AV_PIX_FMT_YUV420P, 999, 150, 0}, Case{AV_PIX_FMT_YUV422P, 1000, 130, 0},
										 Case{AV_PIX_FMT_YUVJ422P, 1000, 64, 0}, Case{AV_PIX_FMT_YUVA420P, 1000, 150, 0},
										 Case{AV_PIX_FMT_YUV420P, 999, 151, 0}, Case{AV_PIX_FMT_NV12, 640, 96, 8},
										 Case{AV_PIX_FMT_YUV444P, 640, 96, 0}, Case{AV_PIX_FMT_YUV420P, 1000, 150, 0, Bt709},
										 Case{AV_PIX_FMT_YUV420P, 1000, 150, 0, Bt709FullRange}, Case{AV_PIX_FMT_YUV444P, 640, 96, 8, Bt709}),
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

TEST_P(ZelFfmpegFrameConverterGpuTest, ImagesAreTheScalersConversionTurnedOver)
{
	const Case &c = GetParam();
	AVFrame *frame = makeFrame(c, true);
	ASSERT_NE(frame, nullptr);
	// At even heights the scaler gives each chroma sample to the block of
	// pixels it covers, as the GPU does; at odd heights it blends chroma rows,
	// and it shares a chroma sample between two pixels of a 4:4:4 row, and
	// it doesn't convert NV12 directly: those are compared with the picture
	// spread to 4:4:4 first, converted with a chroma sample for each pixel.
	bool spread = c.height % 2 || c.format == AV_PIX_FMT_NV12 || c.format == AV_PIX_FMT_YUV444P || c.format == AV_PIX_FMT_YUVJ444P;
	AVFrame *planar = spread ? spreadTo444(frame) : frame;
	ASSERT_NE(planar, nullptr);
	std::vector<uint8_t> expected = reference(planar, c, spread);
	expectConvertedTwice(frame, c, expected, true);
	if (planar != frame)
		av_frame_free(&planar);
	av_frame_free(&frame);
}

// Tolerance 3 per channel byte: the scaler's fixed-point tables against the GPU's floats.
INSTANTIATE_TEST_SUITE_P(Formats, ZelFfmpegFrameConverterGpuTest,
						 testing::Values(Case{AV_PIX_FMT_YUV420P, 1920, 1080, 3}, Case{AV_PIX_FMT_YUV420P, 999, 150, 3},
										 Case{AV_PIX_FMT_YUV420P, 1000, 151, 3}, Case{AV_PIX_FMT_YUV420P, 999, 151, 3},
										 Case{AV_PIX_FMT_YUVJ420P, 1000, 150, 3}, Case{AV_PIX_FMT_YUV422P, 1000, 130, 3},
										 Case{AV_PIX_FMT_YUVJ422P, 998, 65, 3}, Case{AV_PIX_FMT_YUV444P, 640, 96, 3},
										 Case{AV_PIX_FMT_YUVJ444P, 641, 97, 3}, Case{AV_PIX_FMT_NV12, 640, 96, 3},
										 Case{AV_PIX_FMT_YUVA420P, 1000, 150, 3}, Case{AV_PIX_FMT_YUV420P, 1000, 150, 3, Bt709},
										 Case{AV_PIX_FMT_YUV420P, 1000, 150, 3, Bt709FullRange}),
						 nameOf);


TEST(ZelFfmpegFrameConverterGpuFallbackTest, RowsStoredBottomUpGoToTheScaler)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Gpu);
	Case c{AV_PIX_FMT_YUV420P, 1000, 150, 0};
	AVFrame *frame = makeFrame(c);
	ASSERT_NE(frame, nullptr);
	// The same buffers read from the last row up: the picture upside down.
	AVFrame *mirrored = av_frame_alloc();
	mirrored->format = frame->format;
	mirrored->width = c.width;
	mirrored->height = c.height;
	for (int plane = 0; plane < 3; ++plane)
	{
		int rows = plane ? c.height / 2 : c.height;
		mirrored->data[plane] = frame->data[plane] + (rows - 1) * frame->linesize[plane];
		mirrored->linesize[plane] = -frame->linesize[plane];
	}
	std::vector<uint8_t> expected = reference(mirrored, c);
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	ZelImage image = zel::video::FrameConverter::ImageOfFrame(mirrored, scalers, buffers);
	ASSERT_NE(image, nullptr);
	ZelRetain(image);
	EXPECT_EQ(scalers.frame, nullptr) << "made band by band, not as a whole frame";
	EXPECT_LE(worstDifference(image, expected, c.width, c.height), 0);
	ZelRelease(image);
	av_frame_free(&mirrored);  // holds no buffers of its own
	av_frame_free(&frame);
	zel::video::FrameConverter::SetYuvConversion(zel::video::YuvConversion::Automatic);
}
