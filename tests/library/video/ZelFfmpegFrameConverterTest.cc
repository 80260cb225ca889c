// The frame converter's images against the scaler's own conversion of the
// whole frame, read back from the GPU: frames converted band by band match it
// exactly, whatever the band split; other formats and odd heights, converted
// whole, match it within rounding.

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
struct Case
{
	AVPixelFormat format;
	int width, height;
	int tolerance;  ///< per channel byte
};

/// A frame of `format` with noisy luma (so that a row out of place shows) and smooth chroma.
AVFrame *makeFrame(const Case &c)
{
	AVFrame *frame = av_frame_alloc();
	frame->format = c.format;
	frame->width = c.width;
	frame->height = c.height;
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
				frame->data[plane][row * frame->linesize[plane] + x] = chroma ? (uint8_t)(60 + (row + x / 2) % 128) : (uint8_t)(16 + (seed >> 16) % 220);
			}
	}
	return frame;
}

/// The scaler's conversion of the whole frame, upright (rows top first), tightly packed.
std::vector<uint8_t> reference(AVFrame *frame)
{
	// The scaler's vector code converts 8 pixels at a time; it is given the room.
	size_t rowBytes = static_cast<size_t>(frame->width) * 4, paddedRowBytes = (rowBytes + 31) / 32 * 32;
	std::vector<uint8_t> padded(paddedRowBytes * frame->height), pixels(rowBytes * frame->height);
	SwsContext *scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
	uint8_t *out[4] = {padded.data(), nullptr, nullptr, nullptr};
	int strides[4] = {static_cast<int>(paddedRowBytes), 0, 0, 0};
	sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, strides);
	sws_freeContext(scaler);
	for (int row = 0; row < frame->height; ++row)
		memcpy(pixels.data() + row * rowBytes, padded.data() + row * paddedRowBytes, rowBytes);
	return pixels;
}

class ZelFfmpegFrameConverterTest : public testing::TestWithParam<Case>
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_P(ZelFfmpegFrameConverterTest, ImagesAreTheScalersConversionTurnedOver)
{
	const Case &c = GetParam();
	AVFrame *frame = makeFrame(c);
	ASSERT_NE(frame, nullptr);
	std::vector<uint8_t> expected = reference(frame);
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	// Twice with the same scalers: the second frame reuses the contexts of the first.
	for (int pass = 0; pass < 2; ++pass)
	{
		ZelImage image = zel::video::FrameConverter::ImageOfFrame(frame, scalers, buffers);
		ASSERT_NE(image, nullptr);
		ZelRetain(image);
		EXPECT_EQ(image->pixelsWide, static_cast<unsigned long>(c.width));
		EXPECT_EQ(image->pixelsHigh, static_cast<unsigned long>(c.height));
		auto *pixels = static_cast<const uint8_t *>(ZelImage_getBuffer(image, GL_RGBA));
		ASSERT_NE(pixels, nullptr);
		size_t rowBytes = static_cast<size_t>(c.width) * 4;
		int worst = 0;
		for (int row = 0; row < c.height; ++row)
		{
			// Image rows are bottom first.
			const uint8_t *got = pixels + static_cast<size_t>(c.height - 1 - row) * rowBytes;
			const uint8_t *want = expected.data() + static_cast<size_t>(row) * rowBytes;
			for (size_t i = 0; i < rowBytes; ++i)
				worst = std::max(worst, std::abs(got[i] - want[i]));
		}
		EXPECT_LE(worst, c.tolerance) << av_get_pix_fmt_name(c.format) << " " << c.width << "x" << c.height;
		ZelRelease(image);
	}
	av_frame_free(&frame);
}

// Band by band (even heights of the row-pair formats): 1920 wide gives bands
// of 34 rows and a shorter last one; 1000 and 999 wide, bands of 64 rows.
// Whole: an odd height, and formats the scaler filters across rows.
INSTANTIATE_TEST_SUITE_P(Formats, ZelFfmpegFrameConverterTest,
						 testing::Values(Case{AV_PIX_FMT_YUV420P, 1920, 1080, 0}, Case{AV_PIX_FMT_YUVJ420P, 1000, 150, 0},
										 Case{AV_PIX_FMT_YUV420P, 999, 150, 0}, Case{AV_PIX_FMT_YUV422P, 1000, 130, 0},
										 Case{AV_PIX_FMT_YUVJ422P, 1000, 64, 0}, Case{AV_PIX_FMT_YUVA420P, 1000, 150, 0},
										 Case{AV_PIX_FMT_YUV420P, 999, 151, 8}, Case{AV_PIX_FMT_NV12, 640, 96, 8},
										 Case{AV_PIX_FMT_YUV444P, 640, 96, 0}),
						 [](const testing::TestParamInfo<Case> &info) {
							 std::string name = av_get_pix_fmt_name(info.param.format);
							 return name + "_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
						 });
