// Picture rows made by the scaler into buffers of exactly their size: every
// row as the scaler makes it into a roomy buffer, rows upwards as well as
// downwards, and not a byte written after the buffer's end (the scaler's
// vector code writes a row in whole 64-byte groups).

#include "ZelPictureRows.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr uint8_t untouched = 0xA5;
constexpr size_t guardBytes = 256;

/// A picture of `format` whose bytes are made up (each plane's padding included).
AVFrame *madeUpFrame(AVPixelFormat format, int width, int height)
{
	AVFrame *frame = av_frame_alloc();
	frame->format = format;
	frame->width = width;
	frame->height = height;
	if (av_frame_get_buffer(frame, 0) < 0)
	{
		av_frame_free(&frame);
		return nullptr;
	}
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
	uint32_t seed = 1;
	for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
	{
		int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
		for (int i = 0; i < frame->linesize[plane] * rows; ++i)
		{
			seed = seed * 1103515245 + 12345;
			frame->data[plane][i] = static_cast<uint8_t>(seed >> 16);
		}
	}
	return frame;
}

/// `rowCount` rows of `rowBytes` each as the scaler makes them, top down, into rows with room to spare.
std::vector<uint8_t> roomyRows(SwsContext *scaler, const AVFrame *frame, size_t rowBytes, int rowCount)
{
	size_t roomyBytes = (rowBytes + 63) / 64 * 64 + 64;
	std::vector<uint8_t> roomy(roomyBytes * static_cast<size_t>(rowCount + 1));
	uint8_t *out[4] = {roomy.data(), nullptr, nullptr, nullptr};
	int strides[4] = {static_cast<int>(roomyBytes), 0, 0, 0};
	EXPECT_EQ(sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out, strides), rowCount);
	std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(rowCount));
	for (int row = 0; row < rowCount; ++row)
		memcpy(rows.data() + rowBytes * static_cast<size_t>(row), roomy.data() + roomyBytes * static_cast<size_t>(row), rowBytes);
	return rows;
}

/// The index of the first byte after `bytes` that was written, or -1.
long firstWrittenAfter(const std::vector<uint8_t> &buffer, size_t bytes)
{
	for (size_t i = bytes; i < buffer.size(); ++i)
		if (buffer[i] != untouched)
			return static_cast<long>(i - bytes);
	return -1;
}

struct Size
{
	int width, height, outWidth, outHeight;
};

std::string nameOf(const testing::TestParamInfo<Size> &info)
{
	const Size &s = info.param;
	return std::to_string(s.width) + "x" + std::to_string(s.height) + "_to_" + std::to_string(s.outWidth) + "x" + std::to_string(s.outHeight);
}

class ZelPictureRowsScaleTest : public testing::TestWithParam<Size>
{
};

}

TEST_P(ZelPictureRowsScaleTest, RowsGoDownOrUpWhole)
{
	const Size &s = GetParam();
	AVFrame *frame = madeUpFrame(AV_PIX_FMT_YUV420P, s.width, s.height);
	ASSERT_NE(frame, nullptr);
	SwsContext *scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_YUV420P, s.outWidth, s.outHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
	ASSERT_NE(scaler, nullptr);
	size_t rowBytes = static_cast<size_t>(s.outWidth) * 4, bytes = rowBytes * static_cast<size_t>(s.outHeight);
	std::vector<uint8_t> expected = roomyRows(scaler, frame, rowBytes, s.outHeight);

	for (bool upwards : {false, true})
	{
		SCOPED_TRACE(upwards ? "upwards" : "downwards");
		std::vector<uint8_t> buffer(bytes + guardBytes, untouched);
		uint8_t *first = buffer.data() + (upwards ? rowBytes * static_cast<size_t>(s.outHeight - 1) : 0);
		ptrdiff_t stride = upwards ? -static_cast<ptrdiff_t>(rowBytes) : static_cast<ptrdiff_t>(rowBytes);
		ASSERT_EQ(zel::media::scaleRows(scaler, frame->data, frame->linesize, s.height, first, stride, rowBytes, s.outHeight), s.outHeight);
		EXPECT_EQ(firstWrittenAfter(buffer, bytes), -1);
		int wrongRows = 0;
		for (int row = 0; row < s.outHeight; ++row)
			wrongRows += memcmp(first + stride * row, expected.data() + rowBytes * static_cast<size_t>(row), rowBytes) != 0;
		EXPECT_EQ(wrongRows, 0);
	}
	sws_freeContext(scaler);
	av_frame_free(&frame);
}

// Rows of whole 64-byte groups (256 and 1920 wide) and of others, as they
// are and scaled.
INSTANTIATE_TEST_SUITE_P(Sizes, ZelPictureRowsScaleTest,
						 testing::Values(Size{256, 64, 256, 64}, Size{1000, 64, 1000, 64}, Size{998, 65, 998, 65}, Size{2, 4, 2, 4},
										 Size{1920, 66, 1920, 66}, Size{998, 64, 500, 33}, Size{999, 65, 17, 9}),
						 nameOf);

TEST(ZelPictureRowsTest, AFailedScalerOrBadRowsMakeNothing)
{
	std::vector<uint8_t> buffer(64 * 4, untouched);
	const uint8_t *source[4] = {};
	int strides[4] = {};
	EXPECT_EQ(zel::media::scaleRows(nullptr, source, strides, 4, buffer.data(), 64, 64, 4), 0);
	// A stride shorter than a row.
	SwsContext *scaler = sws_getContext(16, 4, AV_PIX_FMT_YUV420P, 16, 4, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
	ASSERT_NE(scaler, nullptr);
	EXPECT_EQ(zel::media::scaleRows(scaler, source, strides, 4, buffer.data(), 32, 64, 4), 0);
	sws_freeContext(scaler);
	EXPECT_EQ(firstWrittenAfter(buffer, 0), -1);
}

// The picture's own ways to its rows, each into a buffer of exactly its size.
TEST(ZelPictureRowsTest, BandsWholePicturesAndScaledOnesStayInTheirBuffer)
{
	struct Case
	{
		AVPixelFormat format;
		int width, height;
	};
	// In bands (even heights of 4:2:0 and 4:2:2) and whole (an odd height, 4:4:4, NV12).
	for (Case c : {Case{AV_PIX_FMT_YUV420P, 998, 200}, Case{AV_PIX_FMT_YUVJ422P, 1000, 64}, Case{AV_PIX_FMT_YUV420P, 998, 65},
				   Case{AV_PIX_FMT_YUV444P, 1002, 40}, Case{AV_PIX_FMT_NV12, 998, 40}})
	{
		SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
		AVFrame *frame = madeUpFrame(c.format, c.width, c.height);
		ASSERT_NE(frame, nullptr);
		auto rows = zel::media::PictureRows::make(frame, zel::media::PictureRows::Order::Rgba);
		ASSERT_NE(rows, nullptr);
		size_t rowBytes = static_cast<size_t>(c.width) * 4;

		// Each band into a buffer of its own size; the bands' rows then make the whole picture, bottom first.
		SwsContext *scaler = sws_getContext(c.width, c.height, c.format, c.width, c.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
		ASSERT_NE(scaler, nullptr);
		std::vector<uint8_t> topDown = roomyRows(scaler, frame, rowBytes, c.height);
		sws_freeContext(scaler);
		int wrongRows = 0;
		for (uint32_t firstRow = 0; firstRow < rows->height(); firstRow += rows->bandRows())
		{
			uint32_t rowCount = std::min(rows->bandRows(), rows->height() - firstRow);
			size_t bytes = rowBytes * rowCount;
			std::vector<uint8_t> band(bytes + guardBytes, untouched);
			ASSERT_TRUE(rows->fill(firstRow, rowCount, band.data(), rowBytes));
			EXPECT_EQ(firstWrittenAfter(band, bytes), -1) << "band from row " << firstRow;
			for (uint32_t row = 0; row < rowCount; ++row)
			{
				size_t fromTop = static_cast<size_t>(c.height) - 1 - (firstRow + row);
				// Bands convert as that part of the whole picture; rows stay within a step of the whole conversion.
				const uint8_t *got = band.data() + rowBytes * row, *want = topDown.data() + rowBytes * fromTop;
				bool close = true;
				for (size_t i = 0; i < rowBytes && close; ++i)
					close = std::abs(got[i] - want[i]) <= 2;
				wrongRows += !close;
			}
		}
		EXPECT_EQ(wrongRows, 0);

		// Scaled (smaller and larger) into a window's rows: of exactly the
		// picture's width, and with a bar of 20 pixels right of the picture,
		// which stays as it was.
		for (auto [width, height] : {std::pair{500u, 33u}, std::pair{uint32_t(c.width) + 3, uint32_t(c.height) + 1}})
			for (size_t bar : {0, 20 * 4})
			{
				size_t pictureBytes = size_t(width) * 4, bytesPerRow = pictureBytes + bar, bytes = bytesPerRow * height;
				std::vector<uint8_t> window(bytes + guardBytes, untouched);
				ASSERT_TRUE(rows->drawScaled(width, height, window.data(), bytesPerRow));
				EXPECT_EQ(firstWrittenAfter(window, bytes), -1) << width << "x" << height;
				int barsWritten = 0;
				for (uint32_t row = 0; row < height; ++row)
					for (size_t i = pictureBytes; i < bytesPerRow; ++i)
						barsWritten += window[bytesPerRow * row + i] != untouched;
				EXPECT_EQ(barsWritten, 0) << width << "x" << height << " with a bar";
			}
		av_frame_free(&frame);
	}
}
