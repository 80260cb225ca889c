#include "ZelFfmpegFrameConverter.h"

#include "ZelFfmpegUtility.h"
#include "ZelImageYuv.h"
#include "ZelPictureRows.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelLog.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace zel::video
{

namespace
{
std::atomic<bool> warnedAboutSlowFlip{false};
std::atomic<YuvConversion> chosenYuvConversion{YuvConversion::Automatic};

/// BT.709 when the frame says so; BT.601 otherwise (unstated included).
ZelImageYuvMatrix matrixOf(const AVFrame *frame)
{
	return frame->colorspace == AVCOL_SPC_BT709 ? ZelImageYuvMatrix_BT709 : ZelImageYuvMatrix_BT601;
}

/// The frame's planes as the GL pass reads them; false for formats and layouts it does not take.
bool yuvPlanesOf(const AVFrame *frame, ZelImageYuvPlanes &picture)
{
	switch (frame->format)
	{
		case AV_PIX_FMT_YUV420P:
		case AV_PIX_FMT_YUVJ420P:
		case AV_PIX_FMT_YUVA420P:
		case AV_PIX_FMT_NV12:
			picture.chromaShiftX = picture.chromaShiftY = 1;
			break;
		case AV_PIX_FMT_YUV422P:
		case AV_PIX_FMT_YUVJ422P:
		case AV_PIX_FMT_YUVA422P:
			picture.chromaShiftX = 1;
			break;
		case AV_PIX_FMT_YUV444P:
		case AV_PIX_FMT_YUVJ444P:
		case AV_PIX_FMT_YUVA444P:
			break;
		default:
			return false;
	}
	picture.interleavedChroma = frame->format == AV_PIX_FMT_NV12;
	bool hasAlpha = frame->format == AV_PIX_FMT_YUVA420P || frame->format == AV_PIX_FMT_YUVA422P || frame->format == AV_PIX_FMT_YUVA444P;
	picture.pixelsWide = static_cast<uint32_t>(frame->width);
	picture.pixelsHigh = static_cast<uint32_t>(frame->height);
	for (int plane = 0; plane < (picture.interleavedChroma ? 2 : hasAlpha ? 4 : 3); ++plane)
	{
		// Rows stored bottom up are left to the scaler.
		if (!frame->data[plane] || frame->linesize[plane] <= 0)
			return false;
		picture.planes[plane] = frame->data[plane];
		picture.bytesPerRow[plane] = frame->linesize[plane];
	}
	picture.fullRange = zel::media::isFullRangePicture(frame);
	picture.matrix = matrixOf(frame);
	return true;
}

}

void FrameConverter::SetYuvConversion(YuvConversion conversion)
{
	chosenYuvConversion.store(conversion);
}

bool FrameConverter::ConvertsYuvOnGpu()
{
	switch (chosenYuvConversion.load())
	{
		case YuvConversion::Gpu:
			return true;
		case YuvConversion::Cpu:
			return false;
		case YuvConversion::Automatic:
			break;
	}
	static const bool softwareRenderer = ZelGlContext_isSoftwareRenderer();
	return !softwareRenderer;
}

Scalers::~Scalers()
{
	sws_freeContext(frame);
}

PixelBuffers::~PixelBuffers()
{
	for (void *buffer : spare)
		av_free(buffer);
}

void *PixelBuffers::Get(size_t bytes)
{
	{
		std::lock_guard<std::mutex> guard(mutex);
		if (bytes == spareBytes && !spare.empty())
		{
			void *buffer = spare.back();
			spare.pop_back();
			return buffer;
		}
	}
	return av_malloc(bytes);
}

void PixelBuffers::GiveBack(const std::weak_ptr<PixelBuffers> &pool, void *buffer, size_t bytes)
{
	if (std::shared_ptr<PixelBuffers> buffers = pool.lock())
	{
		std::vector<void *> unused;
		{
			std::lock_guard<std::mutex> guard(buffers->mutex);
			if (bytes != buffers->spareBytes)
			{
				// Frames of another size now: the old buffers won't be asked for again.
				unused.swap(buffers->spare);
				buffers->spareBytes = bytes;
			}
			if (buffers->spare.size() < maximumSpare)
			{
				buffers->spare.push_back(buffer);
				buffer = nullptr;
			}
		}
		for (void *old : unused)
			av_free(old);
	}
	av_free(buffer);
}

FrameConversion::~FrameConversion()
{
	av_frame_free(&source);
	ZelRelease(image);
}

std::shared_ptr<FrameConverter> FrameConverter::Make(unsigned concurrentConversions)
{
	return std::shared_ptr<FrameConverter>(new FrameConverter(concurrentConversions > 0 ? concurrentConversions : 1));
}

FrameConverter::~FrameConverter() = default;

std::shared_ptr<FrameConversion> FrameConverter::Submit(AVFrame *frame)
{
	auto conversion = std::make_shared<FrameConversion>(frame);
	std::lock_guard<std::mutex> guard(mutex);
	waiting.push_back(conversion);
	if (running < concurrentConversions)
	{
		++running;
		ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [self = shared_from_this()] { self->Run(); });
	}
	return conversion;
}

void FrameConverter::Run()
{
	std::unique_lock<std::mutex> guard(mutex);
	std::unique_ptr<Scalers> scaler;
	if (!scalers.empty())
	{
		scaler = std::move(scalers.back());
		scalers.pop_back();
	}
	else
		scaler = std::make_unique<Scalers>();
	while (!waiting.empty())
	{
		std::shared_ptr<FrameConversion> conversion = std::move(waiting.front());
		waiting.pop_front();
		guard.unlock();
		AVFrame *source = nullptr;
		{
			std::lock_guard<std::mutex> conversionGuard(conversion->mutex);
			if (!conversion->givenUp)
				std::swap(source, conversion->source);
		}
		ZelImage image = nullptr;
		if (source)
		{
			image = ImageOfFrame(source, *scaler, buffers);
			av_frame_free(&source);
			if (image)
				ZelRetain(image);
		}
		Finish(*conversion, image);
		conversion.reset();
		guard.lock();
	}
	// Checked and given up in one hold of the lock, so a conversion submitted
	// meanwhile either was seen above or starts a new run.
	scalers.push_back(std::move(scaler));
	--running;
	idle.notify_all();
}

void FrameConverter::Finish(FrameConversion &conversion, ZelImage image)
{
	{
		std::lock_guard<std::mutex> guard(conversion.mutex);
		if (!conversion.givenUp)
		{
			conversion.image = image;
			image = nullptr;
		}
		conversion.finished = true;
	}
	conversion.finishedChanged.notify_all();
	ZelRelease(image);
}

ZelImage FrameConverter::Take(FrameConversion &conversion)
{
	std::unique_lock<std::mutex> guard(conversion.mutex);
	conversion.finishedChanged.wait(guard, [&] { return conversion.finished; });
	ZelImage image = conversion.image;
	conversion.image = nullptr;
	return image;
}

void FrameConverter::GiveUp(FrameConversion &conversion)
{
	ZelImage image = nullptr;
	{
		std::lock_guard<std::mutex> guard(conversion.mutex);
		conversion.givenUp = true;
		std::swap(image, conversion.image);
	}
	ZelRelease(image);
}

void FrameConverter::Drain()
{
	std::deque<std::shared_ptr<FrameConversion>> skipped;
	std::unique_lock<std::mutex> guard(mutex);
	skipped.swap(waiting);
	for (auto &conversion : skipped)
		Finish(*conversion, nullptr);
	idle.wait(guard, [&] { return running == 0; });
}

ZelImage FrameConverter::ImageOfFrame(AVFrame *frame, Scalers &scalers, const std::shared_ptr<PixelBuffers> &buffers)
{
	// Each frame's own size: a stream may change its size on the way.
	int width = frame->width, height = frame->height;
	auto format = static_cast<AVPixelFormat>(frame->format);
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
	if (width <= 0 || height <= 0 || !descriptor)
		return nullptr;
	size_t bytesPerRow = static_cast<size_t>(width) * 4;

	ZelImageYuvPlanes picture;
	if (ConvertsYuvOnGpu() && ZelImage_canMakeFromYuvPlanes() && yuvPlanesOf(frame, picture))
		if (ZelImage image = ZelImage_makeFromYuvPlanes(picture))
			return image;

	// Images take their first row as the bottom one, so the picture is turned
	// over on the way: the source is read from its last row up (each plane
	// with its own row count: chroma planes of odd heights have the extra row).
	const uint8_t *flipped[4] = {};
	int flippedStrides[4] = {};
	bool flippable = !(descriptor->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
	auto isChroma = [descriptor](int plane) { return (plane == 1 || plane == 2) && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB); };
	if (flippable)
		for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
		{
			int planeRows = isChroma(plane) ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
			flipped[plane] = frame->data[plane] + static_cast<ptrdiff_t>(planeRows - 1) * frame->linesize[plane];
			flippedStrides[plane] = -frame->linesize[plane];
		}

	// Formats of whole chroma row pairs go up band by band, each band made just before.
	if (auto rows = zel::media::PictureRows::make(frame, zel::media::PictureRows::Order::Rgba); rows && rows->bandRows() < rows->height())
		return ZelImage_makeFromRows(GL_RGBA, rows->width(), rows->height(), ZelImageColorDepth_8, rows->bandRows(),
									 [&rows](uint32_t firstRow, uint32_t rowCount, void *pixels, size_t stride) { return rows->fill(firstRow, rowCount, pixels, stride); });

	scalers.frame = sws_getCachedContext(scalers.frame, width, height, format, width, height, AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
	if (!scalers.frame)
		return nullptr;
	zel::media::matchPictureColors(scalers.frame, frame);
	SwsContext *scaler = scalers.frame;
	size_t bytes = bytesPerRow * static_cast<size_t>(height);
	auto *pixels = static_cast<uint8_t *>(buffers->Get(bytes));
	if (!pixels)
		return nullptr;
	auto stride = static_cast<ptrdiff_t>(bytesPerRow);

	// The source read from its last row up (not at odd heights of formats
	// with fewer chroma rows: read upwards, each chroma row would pair with
	// the wrong luma rows)...
	int rows = 0;
	if (flippable && !(height % 2 && descriptor->log2_chroma_h))
		rows = zel::media::scaleRows(scaler, flipped, flippedStrides, height, pixels, stride, bytesPerRow, height);
	// ...or, for other formats and those, the result written from its last row up.
	if (rows <= 0)
		rows = zel::media::scaleRows(scaler, frame->data, frame->linesize, height, pixels + bytesPerRow * static_cast<size_t>(height - 1), -stride,
									 bytesPerRow, height);
	if (rows <= 0)
	{
		if (!warnedAboutSlowFlip.exchange(true))
			ZelLog(ZelLog_moduleName(), "ZelFfmpegUtility", __LINE__, __func__, "Unknown pixelformat %s (%d planes); using slow flipper.",
				   av_get_pix_fmt_name(format), av_pix_fmt_count_planes(format));
		rows = zel::media::scaleRows(scaler, frame->data, frame->linesize, height, pixels, stride, bytesPerRow, height);
		if (rows > 0)
			ZelFfmpegUtility::FlipImageBytesVertical(pixels, static_cast<uint32_t>(bytesPerRow), static_cast<uint32_t>(height));
	}
	std::weak_ptr<PixelBuffers> pool = buffers;
	if (rows <= 0)
	{
		PixelBuffers::GiveBack(pool, pixels, bytes);
		return nullptr;
	}
	// The converted buffer goes to the GPU as it is: no copy in between. The
	// image keeps it (as its CPU copy) until it is freed.
	ZelImage image = ZelImage_makeFromBuffer(pixels, GL_RGBA, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
											 ZelImageColorDepth_8, [pool, bytes](void *buffer) { PixelBuffers::GiveBack(pool, buffer, bytes); });
	if (!image)
		PixelBuffers::GiveBack(pool, pixels, bytes);
	return image;
}

}
