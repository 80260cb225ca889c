// Picture rows made by the scaler into buffers of exactly their size: every
// row as the scaler makes it into a roomy buffer, rows upwards as well as
// downwards, and not a byte written after the buffer's end (the scaler's
// vector code writes a row in whole 64-byte groups). Upright RGBA rows,
// band by band or of whole pictures, against the scaler's own conversion of
// the whole picture turned over.

#include "ZelMediaInternal.h"
#include "ZelPictureRows.h"

#include "PictureCases.h"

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
zel::media::Frame madeUpFrame(AVPixelFormat format, int width, int height)
{
	AVFrame *frame = av_frame_alloc();
	frame->format = format;
	frame->width = width;
	frame->height = height;
	if (av_frame_get_buffer(frame, 0) < 0)
	{
		av_frame_free(&frame);
		return zel::media::Frame();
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
	return zel::media::Access::adopt(frame);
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
	zel::media::Frame picture = madeUpFrame(AV_PIX_FMT_YUV420P, s.width, s.height);
	AVFrame *frame = zel::media::avFrame(picture);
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
		zel::media::Frame picture = madeUpFrame(c.format, c.width, c.height);
		AVFrame *frame = zel::media::avFrame(picture);
		ASSERT_NE(frame, nullptr);
		auto rows = zel::media::PictureRows::make(picture, zel::media::PictureRows::Order::Rgba);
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
	}
}

namespace
{
using picture_cases::Case;

/// The case's frame with smooth chroma, its rows read from the last up when the case says so.
zel::media::Frame caseFrame(const Case &c)
{
	zel::media::Frame frame = picture_cases::makeFrame(c, false);
	if (frame && c.bottomUp)
	{
		// The same buffers read from the last row up: the picture upside down.
		AVFrame *held = zel::media::avFrame(frame);
		for (int plane = 0; plane < frame.planeCount(); ++plane)
		{
			held->data[plane] += ptrdiff_t(frame.planeRows(plane) - 1) * held->linesize[plane];
			held->linesize[plane] = -held->linesize[plane];
		}
	}
	return frame;
}

/// The scaler's conversion of the whole frame, rows top first, tightly packed, with the case's coefficients and range.
std::vector<uint8_t> reference(const zel::media::Frame &picture, const Case &c)
{
	const AVFrame *frame = zel::media::avFrame(picture);
	size_t rowBytes = size_t(frame->width) * 4;
	SwsContext *scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC,
										nullptr, nullptr, nullptr);
	const int *coefficients = sws_getCoefficients(c.colors == picture_cases::Bt601 ? SWS_CS_ITU601 : SWS_CS_ITU709);
	sws_setColorspaceDetails(scaler, coefficients, picture_cases::isFullRange(c) ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
	std::vector<uint8_t> pixels = roomyRows(scaler, frame, rowBytes, frame->height);
	sws_freeContext(scaler);
	return pixels;
}

/// The largest difference of a channel byte between rows bottom first and `expected`, rows top first.
int worstDifference(const std::vector<uint8_t> &bottomFirst, const std::vector<uint8_t> &expected, int width, int height)
{
	size_t rowBytes = size_t(width) * 4;
	int worst = 0;
	for (int row = 0; row < height; ++row)
		for (size_t i = 0; i < rowBytes; ++i)
			worst = std::max(worst, std::abs(bottomFirst[size_t(height - 1 - row) * rowBytes + i] - expected[size_t(row) * rowBytes + i]));
	return worst;
}

class ZelPictureUprightTest : public testing::TestWithParam<Case>
{
};
}

// Formats of whole chroma row pairs at even heights go band by band and match
// the scaler's conversion exactly, whatever the band split; the others, whole,
// through a PictureScaler, within rounding (odd heights exactly). Twice each:
// the second picture reuses the scalers of the first.
TEST_P(ZelPictureUprightTest, RowsAreTheScalersConversionTurnedOver)
{
	const Case &c = GetParam();
	zel::media::Frame frame = caseFrame(c);
	ASSERT_TRUE(frame);
	zel::media::YuvPlanes planes;
	EXPECT_EQ(frame.yuvPlanes(planes), !c.bottomUp) << "planes stored bottom up are not described";
	std::vector<uint8_t> expected = reference(frame, c);
	size_t rowBytes = size_t(c.width) * 4;
	zel::media::PictureScaler scaler;
	for (int pass = 0; pass < 2; ++pass)
	{
		std::vector<uint8_t> rows(rowBytes * size_t(c.height) + guardBytes, untouched);
		auto bands = zel::media::PictureRows::make(frame, zel::media::PictureRows::Order::Rgba);
		ASSERT_NE(bands, nullptr);
		// As the frame converter does: in bands when there is more than one.
		if (bands->bandRows() < bands->height())
			for (uint32_t first = 0; first < bands->height(); first += bands->bandRows())
				ASSERT_TRUE(bands->fill(first, std::min(bands->bandRows(), bands->height() - first), rows.data() + rowBytes * first, rowBytes));
		else
		{
			ASSERT_TRUE(scaler.prepare(frame));
			bool upright = false;
			ASSERT_EQ(scaler.scale(frame, rows.data(), &upright), c.height);
			EXPECT_TRUE(upright) << "turned over by the scaler";
		}
		EXPECT_EQ(firstWrittenAfter(rows, rowBytes * size_t(c.height)), -1);
		EXPECT_LE(worstDifference(rows, expected, c.width, c.height), c.tolerance);
	}
}

using zel::media::PixelFormat;
using namespace picture_cases;
// Band by band: 1920 wide gives bands of 34 rows and a shorter last one; 1000
// and 999 wide, bands of 64 rows. Whole: odd heights, and formats the scaler
// filters across rows. The frame's colour space and range reach the scaler.
INSTANTIATE_TEST_SUITE_P(Formats, ZelPictureUprightTest,
						 testing::Values(Case{PixelFormat::Yuv420p, 1920, 1080, 0}, Case{PixelFormat::Yuvj420p, 1000, 150, 0},
										 Case{PixelFormat::Yuv420p, 999, 150, 0}, Case{PixelFormat::Yuv422p, 1000, 130, 0},
										 Case{PixelFormat::Yuvj422p, 1000, 64, 0}, Case{PixelFormat::Yuva420p, 1000, 150, 0},
										 Case{PixelFormat::Yuv420p, 999, 151, 0}, Case{PixelFormat::Nv12, 640, 96, 8},
										 Case{PixelFormat::Yuv444p, 640, 96, 0}, Case{PixelFormat::Yuv420p, 1000, 150, 0, Bt709},
										 Case{PixelFormat::Yuv420p, 1000, 150, 0, Bt709FullRange}, Case{PixelFormat::Yuv444p, 640, 96, 8, Bt709},
										 Case{PixelFormat::Yuv420p, 1000, 150, 0, Bt601, true}),
						 picture_cases::nameOf);

// A damaged stream can give its frames colour fields outside their lists (a
// matrix of 248, say): they read as the defaults (BT.601, limited range),
// in rows, in a scaled window and in a whole-factor reduction.
TEST(ZelPictureRowsTest, ColourFieldsOutsideTheirListsReadAsTheDefaults)
{
	zel::media::Frame picture = madeUpFrame(AV_PIX_FMT_YUV420P, 64, 32);
	zel::media::Frame plain = madeUpFrame(AV_PIX_FMT_YUV420P, 64, 32);
	AVFrame *frame = zel::media::avFrame(picture);
	ASSERT_NE(frame, nullptr);
	const int outside = 248;
	memcpy(&frame->colorspace, &outside, sizeof outside);
	memcpy(&frame->color_range, &outside, sizeof outside);
	EXPECT_FALSE(zel::media::isBt709Picture(frame));
	EXPECT_FALSE(zel::media::isFullRangePicture(frame));

	auto rows = zel::media::PictureRows::make(picture, zel::media::PictureRows::Order::Rgba);
	auto plainRows = zel::media::PictureRows::make(plain, zel::media::PictureRows::Order::Rgba);
	ASSERT_TRUE(rows && plainRows);
	for (uint32_t width : {64u, 32u, 20u})
	{
		uint32_t height = width / 2;
		std::vector<uint8_t> drawn(size_t(width) * height * 4), expected(drawn.size());
		ASSERT_TRUE(rows->drawScaled(width, height, drawn.data(), size_t(width) * 4)) << width;
		ASSERT_TRUE(plainRows->drawScaled(width, height, expected.data(), size_t(width) * 4)) << width;
		EXPECT_EQ(drawn, expected) << width;
	}
}
