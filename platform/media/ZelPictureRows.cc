#include "ZelPictureRows.h"

#include "ZelMediaInternal.h"
#include "ZelPictureReduce.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// About this much output per band: a band and its source rows stay in the cache.
constexpr size_t bandBytes = 256 * 1024;

/// Formats whose chroma comes in whole row pairs (or rows), so that a band of
/// an even number of rows converts exactly as that part of the whole picture.
bool convertsInBands(int format)
{
	switch (format)
	{
		case AV_PIX_FMT_YUV420P:
		case AV_PIX_FMT_YUVJ420P:
		case AV_PIX_FMT_YUV422P:
		case AV_PIX_FMT_YUVJ422P:
		case AV_PIX_FMT_YUVA420P:
			return true;
		default:
			return false;
	}
}

/// The calling thread's scalers: one for whole bands, one for a shorter last band, one for scaled pictures.
/// Kept for the thread's life (a pool thread's, which converts frame after frame: threadCached) and freed when it ends.
struct Scalers
{
	SwsContext *band = nullptr;
	SwsContext *lastBand = nullptr;
	SwsContext *scaled = nullptr;
	~Scalers()
	{
		sws_freeContext(band);
		sws_freeContext(lastBand);
		sws_freeContext(scaled);
	}
};


/// One of the calling thread's scalers, made again when the picture's size or
/// format changed: `rows` of `frame` into `width` x `height` of `output`.
SwsContext *cachedScaler(SwsContext *&cached, const AVFrame *frame, int rows, int width, int height, AVPixelFormat output, int filter)
{
	cached = sws_getCachedContext(cached, frame->width, rows, AVPixelFormat(frame->format), width, height, output, filter, nullptr, nullptr, nullptr);
	if (!cached)
		return nullptr;
	zel::media::matchPictureColors(cached, frame);
	return cached;
}

/// Makes the whole of `frame` into rows of its width × 4 bytes, `bytesPerRow`
/// apart from `pixels`, with `scaler`: upright (bottom first), read from the
/// source's last row up when `readingUpwards` and the format allows it, or
/// else written from the last row up; where the scaler can do neither, top
/// first, with `upright` false. Gives the rows made, or 0 or less.
int scaleUpright(SwsContext *scaler, const AVFrame *frame, uint8_t *pixels, size_t bytesPerRow, bool readingUpwards, bool *upright)
{
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
	int height = frame->height;
	size_t rowBytes = size_t(frame->width) * 4;
	auto stride = ptrdiff_t(bytesPerRow);
	*upright = true;
	int rows = 0;
	// The source read from its last row up, each plane with its own row count
	// (chroma planes of odd heights have the extra row); not at odd heights
	// of formats with fewer chroma rows: read upwards, each chroma row would
	// pair with the wrong luma rows.
	bool flippable = descriptor && !(descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
	if (readingUpwards && flippable && !(height % 2 && descriptor->log2_chroma_h))
	{
		const uint8_t *flipped[4] = {};
		int flippedStrides[4] = {};
		bool isRgb = descriptor->flags & AV_PIX_FMT_FLAG_RGB;
		for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
		{
			int planeRows = (plane == 1 || plane == 2) && !isRgb ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
			flipped[plane] = frame->data[plane] + ptrdiff_t(planeRows - 1) * frame->linesize[plane];
			flippedStrides[plane] = -frame->linesize[plane];
		}
		rows = zel::media::scaleRows(scaler, flipped, flippedStrides, height, pixels, stride, rowBytes, height);
	}
	// ...or the result written from its last row up...
	if (rows <= 0)
		rows = zel::media::scaleRows(scaler, frame->data, frame->linesize, height, pixels + bytesPerRow * size_t(height - 1), -stride, rowBytes, height);
	// ...or, failing both, top down.
	if (rows <= 0)
	{
		*upright = false;
		rows = zel::media::scaleRows(scaler, frame->data, frame->linesize, height, pixels, stride, rowBytes, height);
	}
	return rows;
}
}

namespace zel::media
{

bool isFullRangePicture(const AVFrame *frame)
{
	switch (frame->format)
	{
		case AV_PIX_FMT_YUVJ420P:
		case AV_PIX_FMT_YUVJ422P:
		case AV_PIX_FMT_YUVJ444P:
			return true;
		default:
		{
			int range;
			memcpy(&range, &frame->color_range, sizeof range);
			return range == AVCOL_RANGE_JPEG;
		}
	}
}

bool isBt709Picture(const AVFrame *frame)
{
	int space;
	memcpy(&space, &frame->colorspace, sizeof space);
	return space == AVCOL_SPC_BT709;
}

void matchPictureColors(SwsContext *scaler, const AVFrame *frame)
{
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
	if (!scaler || !descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_RGB) || descriptor->nb_components < 3)
		return;
	int *inverse = nullptr, *table = nullptr;
	int sourceRange = 0, destinationRange = 0, brightness = 0, contrast = 0, saturation = 0;
	if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &destinationRange, &brightness, &contrast, &saturation) < 0)
		return;
	const int *wanted = sws_getCoefficients(isBt709Picture(frame) ? SWS_CS_ITU709 : SWS_CS_ITU601);
	int range = isFullRangePicture(frame) ? 1 : 0;
	if (sourceRange == range && memcmp(inverse, wanted, 4 * sizeof(int)) == 0)
		return;
	sws_setColorspaceDetails(scaler, wanted, range, table, destinationRange, brightness, contrast, saturation);
}

std::shared_ptr<PictureRows> PictureRows::make(const Frame &picture, Order order)
{
	const AVFrame *frame = avFrame(picture);
	if (!frame || frame->width <= 0 || frame->height <= 0 || !sws_isSupportedInput(AVPixelFormat(frame->format)))
		return nullptr;
	Frame held = picture.reference();
	if (!held)
		return nullptr;
	std::shared_ptr<PictureRows> rows(new PictureRows);
	rows->frame = std::move(held);
	rows->order = order;
	rows->pixelsWide = uint32_t(frame->width);
	rows->pixelsHigh = uint32_t(frame->height);
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
	bool flippable = descriptor && !(descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
	rows->inBands = flippable && convertsInBands(frame->format) && frame->height % 2 == 0;
	rows->opaque = !descriptor || !(descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
	size_t bytesPerRow = size_t(frame->width) * 4;
	rows->rowsPerBand = rows->inBands ? uint32_t(std::min<size_t>(rows->pixelsHigh, std::max<size_t>(2, bandBytes / bytesPerRow) & ~size_t(1)))
									  : rows->pixelsHigh;
	return rows;
}

PictureRows::~PictureRows() = default;

bool PictureRows::fill(uint32_t firstRow, uint32_t rowCount, void *pixels, size_t bytesPerRow) const
{
	const AVFrame *frame = avFrame(this->frame);
	AVPixelFormat output = order == Order::Bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
	if (!rowCount || firstRow % rowsPerBand || firstRow + rowCount > pixelsHigh || (rowCount != rowsPerBand && firstRow + rowCount != pixelsHigh))
		return false;
	if (!inBands)
	{
		// The whole picture in one band, written from its last row up (or,
		// where the scaler won't write upwards, top down and turned over).
		SwsContext *scaler = cachedScaler(threadCached<Scalers>().band, frame, frame->height, frame->width, frame->height, output, SWS_BILINEAR);
		if (!scaler)
			return false;
		auto *top = static_cast<uint8_t *>(pixels);
		bool upright = true;
		if (scaleUpright(scaler, frame, top, bytesPerRow, false, &upright) != frame->height)
			return false;
		if (!upright)
		{
			std::vector<uint8_t> row(size_t(pixelsWide) * 4);
			for (uint32_t first = 0, last = pixelsHigh - 1; first < last; ++first, --last)
			{
				uint8_t *a = top + bytesPerRow * first, *b = top + bytesPerRow * last;
				memcpy(row.data(), a, row.size());
				memcpy(a, b, row.size());
				memcpy(b, row.data(), row.size());
			}
		}
		return true;
	}
	// The source read from its last row up, each plane from where the band
	// starts (chroma planes of these formats have half the rows or all of them).
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
	const uint8_t *band[4] = {};
	int strides[4] = {};
	for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
	{
		bool chroma = plane == 1 || plane == 2;
		int planeRows = chroma ? AV_CEIL_RSHIFT(frame->height, descriptor->log2_chroma_h) : frame->height;
		int skipped = chroma ? int(firstRow) >> descriptor->log2_chroma_h : int(firstRow);
		band[plane] = frame->data[plane] + ptrdiff_t(planeRows - 1 - skipped) * frame->linesize[plane];
		strides[plane] = -frame->linesize[plane];
	}
	SwsContext *scaler = rowCount == rowsPerBand ? cachedScaler(threadCached<Scalers>().band, frame, int(rowCount), frame->width, int(rowCount), output, SWS_BILINEAR)
												 : cachedScaler(threadCached<Scalers>().lastBand, frame, int(rowCount), frame->width, int(rowCount), output, SWS_BILINEAR);
	return scaler && scaleRows(scaler, band, strides, int(rowCount), static_cast<uint8_t *>(pixels), ptrdiff_t(bytesPerRow), size_t(pixelsWide) * 4,
							   int(rowCount)) == int(rowCount);
}

bool PictureRows::drawScaled(uint32_t width, uint32_t height, void *pixels, size_t bytesPerRow) const
{
	const AVFrame *frame = avFrame(this->frame);
	if (!width || !height || width > 16384 || height > 16384 || bytesPerRow < size_t(width) * 4)
		return false;
	// Smaller by a whole factor (a window half or a quarter of the picture's size): averaged in one pass.
	if (reducePicture(frame, width, height, static_cast<uint8_t *>(pixels), bytesPerRow))
		return true;
	// Made smaller, each pixel averages the area it covers (and costs less than a bilinear filter); larger, bilinear.
	int filter = int(width) < frame->width && int(height) < frame->height ? SWS_AREA : SWS_BILINEAR;
	SwsContext *scaler = cachedScaler(threadCached<Scalers>().scaled, frame, frame->height, int(width), int(height), AV_PIX_FMT_BGRA, filter);
	if (!scaler)
		return false;
	return scaleRows(scaler, frame->data, frame->linesize, frame->height, static_cast<uint8_t *>(pixels), ptrdiff_t(bytesPerRow), size_t(width) * 4,
					 int(height)) == int(height);
}

PictureScaler::~PictureScaler()
{
	sws_freeContext(static_cast<SwsContext *>(scaler));
}

bool PictureScaler::prepare(const Frame &picture)
{
	const AVFrame *frame = avFrame(picture);
	auto *context = sws_getCachedContext(static_cast<SwsContext *>(scaler), frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
										 frame->height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
	scaler = context;
	if (!context)
		return false;
	matchPictureColors(context, frame);
	return true;
}

int PictureScaler::scale(const Frame &picture, uint8_t *pixels, bool *upright)
{
	const AVFrame *frame = avFrame(picture);
	*upright = true;
	if (!scaler || frame->width <= 0 || frame->height <= 0)
		return 0;
	return scaleUpright(static_cast<SwsContext *>(scaler), frame, pixels, size_t(frame->width) * 4, true, upright);
}

int scaleRows(SwsContext *scaler, const uint8_t *const source[4], const int sourceStrides[4], int sourceRows, uint8_t *pixels, ptrdiff_t stride,
			  size_t rowBytes, int rowCount)
{
	constexpr size_t group = 64;
	if (!scaler || rowCount <= 0 || std::abs(stride) < ptrdiff_t(rowBytes) || std::abs(stride) > INT_MAX)
		return 0;
	if (rowBytes % group == 0)
	{
		uint8_t *out[4] = {pixels, nullptr, nullptr, nullptr};
		int strides[4] = {int(stride), 0, 0, 0};
		return sws_scale(scaler, source, sourceStrides, 0, sourceRows, out, strides);
	}
	// Whole groups per row, and a group more after the last.
	size_t paddedBytes = (rowBytes + group - 1) / group * group;
	if (paddedBytes > INT_MAX || size_t(rowCount) > (SIZE_MAX - group) / paddedBytes)
		return 0;
	std::unique_ptr<uint8_t, decltype(&av_free)> made(static_cast<uint8_t *>(av_malloc(paddedBytes * size_t(rowCount) + group)), &av_free);
	if (!made)
		return 0;
	uint8_t *out[4] = {made.get(), nullptr, nullptr, nullptr};
	int strides[4] = {int(paddedBytes), 0, 0, 0};
	int rows = sws_scale(scaler, source, sourceStrides, 0, sourceRows, out, strides);
	for (int row = 0; row < std::min(rows, rowCount); ++row)
		memcpy(pixels + stride * row, made.get() + paddedBytes * size_t(row), rowBytes);
	return rows;
}

}
