/*
 * Turns decoded frames into images on the dispatch pool, so that the submitting thread need not
 * wait for the conversion. Submit queues a conversion and starts a Run unless the limit is
 * reached; a Run keeps taking from the front of the queue until it is empty. Finish then publishes
 * the result, which Take waits for and GiveUp discards. The converter's mutex guards the queue,
 * the count of runs and the idle scalers, while each conversion has its own mutex for its source,
 * image and flags. Pixel buffers circulate separately, coming back through GiveBack when an image
 * frees them.
 */
#include "ZelFfmpegFrameConverter.h"

#include "ZelFfmpegUtility.h"
#include "ZelImageYuv.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelLog.h"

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

/// The GL pass's description of a frame's planes, as the frame stores them.
ZelImageYuvPlanes imagePlanesOf(const zel::media::YuvPlanes &planes)
{
	ZelImageYuvPlanes picture;
	picture.pixelsWide = planes.width;
	picture.pixelsHigh = planes.height;
	for (int plane = 0; plane < 4; ++plane)
	{
		picture.planes[plane] = planes.planes[plane];
		picture.bytesPerRow[plane] = planes.bytesPerRow[plane];
	}
	picture.chromaShiftX = planes.chromaShiftX;
	picture.chromaShiftY = planes.chromaShiftY;
	picture.interleavedChroma = planes.interleavedChroma;
	picture.fullRange = planes.fullRange;
	// Every matrix other than BT.709 is treated as BT.601.
	picture.matrix = planes.matrix == zel::media::YuvMatrix::Bt709 ? ZelImageYuvMatrix_BT709 : ZelImageYuvMatrix_BT601;
	return picture;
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
	// Asked once, at the first automatic choice, and kept for the life of the process.
	static const bool softwareRenderer = ZelGlContext_isSoftwareRenderer();
	return !softwareRenderer;
}

PixelBuffers::~PixelBuffers()
{
	for (void *buffer : spare)
		zel::media::freeBuffer(buffer);
}

void *PixelBuffers::Get(size_t bytes)
{
	{
		std::lock_guard<std::mutex> guard(mutex);
		// Only an exact size matches, as all spare buffers share the one size in spareBytes.
		if (bytes == spareBytes && !spare.empty())
		{
			void *buffer = spare.back();
			spare.pop_back();
			return buffer;
		}
	}
	return zel::media::allocateBuffer(bytes);
}

void PixelBuffers::GiveBack(const std::weak_ptr<PixelBuffers> &pool, void *buffer, size_t bytes)
{
	if (std::shared_ptr<PixelBuffers> buffers = pool.lock())
	{
		// Outdated buffers are moved here so that they are freed after the lock is released.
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
				// Cleared because the pool now owns the buffer, which the last line would
				// otherwise free.
				buffer = nullptr;
			}
		}
		for (void *old : unused)
			zel::media::freeBuffer(old);
	}
	zel::media::freeBuffer(buffer);
}

FrameConversion::~FrameConversion()
{
	ZelRelease(image);
}

std::shared_ptr<FrameConverter> FrameConverter::Make(unsigned concurrentConversions)
{
	// A limit of 0 is raised to 1: with 0, Submit would never start a run and Take would wait
	// forever.
	return std::shared_ptr<FrameConverter>(new FrameConverter(concurrentConversions > 0 ? concurrentConversions : 1));
}

FrameConverter::~FrameConverter() = default;

std::shared_ptr<FrameConversion> FrameConverter::Submit(zel::media::Frame frame)
{
	auto conversion = std::make_shared<FrameConversion>(std::move(frame));
	std::lock_guard<std::mutex> guard(mutex);
	waiting.push_back(conversion);
	if (running < concurrentConversions)
	{
		++running;
		// The task holds a shared reference, so the converter outlives its run. At the limit no
		// task is needed, because a current run finds the new entry before it ends.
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
		// Converting without the lock lets Submit and the other runs go on meanwhile.
		guard.unlock();
		zel::media::Frame source;
		{
			// The source is claimed under the conversion's lock. A GiveUp before this point leaves
			// source empty and skips the work; a later one makes Finish release the image.
			std::lock_guard<std::mutex> conversionGuard(conversion->mutex);
			if (!conversion->givenUp)
				std::swap(source, conversion->source);
		}
		ZelImage image = nullptr;
		if (source)
		{
			image = ImageOfFrame(source, *scaler, buffers);
			source = zel::media::Frame();
			// ImageOfFrame returns an image that is not retained, so this takes the reference that
			// Finish passes on.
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

// Marks the conversion finished even when it was given up or has no image, since Take waits for
// that flag alone. An image that is not handed over keeps its reference in the local variable and
// is released after unlocking.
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

// The image's reference moves to the caller. The field is cleared so that the destructor does not
// release it again; a second call would return NULL.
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

// Finishes the skipped conversions with NULL, so that a thread waiting in Take wakes up. This
// locks each conversion while the converter's mutex is held; code holding a conversion's mutex
// must therefore never lock the converter's. The wait releases the mutex, which the runs need in
// order to end.
void FrameConverter::Drain()
{
	std::deque<std::shared_ptr<FrameConversion>> skipped;
	std::unique_lock<std::mutex> guard(mutex);
	skipped.swap(waiting);
	for (auto &conversion : skipped)
		Finish(*conversion, nullptr);
	idle.wait(guard, [&] { return running == 0; });
}

ZelImage FrameConverter::ImageOfFrame(const zel::media::Frame &frame, Scalers &scalers, const std::shared_ptr<PixelBuffers> &buffers)
{
	// Each frame's own size: a stream may change its size on the way.
	int width = frame.width(), height = frame.height();
	if (width <= 0 || height <= 0 || frame.planeCount() < 0)
		return nullptr;
	size_t bytesPerRow = static_cast<size_t>(width) * 4;

	// The routes are tried in order: planes to the GPU, then bands, then the whole picture through
	// the scaler. A GPU attempt that yields no image falls through to the next route.
	zel::media::YuvPlanes planes;
	if (ConvertsYuvOnGpu() && ZelImage_canMakeFromYuvPlanes() && frame.yuvPlanes(planes))
		if (ZelImage image = ZelImage_makeFromYuvPlanes(imagePlanesOf(planes)))
			return image;

	// Formats of whole chroma row pairs go up band by band, each band made just before.
	if (auto rows = zel::media::PictureRows::make(frame, zel::media::PictureRows::Order::Rgba); rows && rows->bandRows() < rows->height())
		return ZelImage_makeFromRows(GL_RGBA, rows->width(), rows->height(), ZelImageColorDepth_8, rows->bandRows(),
									 [&rows](uint32_t firstRow, uint32_t rowCount, void *pixels, size_t stride) { return rows->fill(firstRow, rowCount, pixels, stride); });

	// Images take their first row as the bottom one, so the picture is turned
	// over on the way, by the scaler where it can.
	if (!scalers.frame.prepare(frame))
		return nullptr;
	// Four bytes per pixel without row padding: 1920 by 1080 gives rows of 7680 bytes and 8294400
	// bytes in all.
	size_t bytes = bytesPerRow * static_cast<size_t>(height);
	auto *pixels = static_cast<uint8_t *>(buffers->Get(bytes));
	if (!pixels)
		return nullptr;
	bool upright = true;
	int rows = scalers.frame.scale(frame, pixels, &upright);
	// The scaler reports whether it could turn the picture over itself; if not, the rows are
	// swapped here. The exchange lets only the first such frame log.
	if (!upright)
	{
		if (!warnedAboutSlowFlip.exchange(true))
			ZelLog(ZelLog_moduleName(), "ZelFfmpegUtility", __LINE__, __func__, "Unknown pixelformat %s (%d planes); using slow flipper.",
				   frame.pixelFormatName(), frame.planeCount());
		if (rows > 0)
			ZelFfmpegUtility::FlipImageBytesVertical(pixels, static_cast<uint32_t>(bytesPerRow), static_cast<uint32_t>(height));
	}
	// An image may outlive the converter, so its release callback holds the pool weakly; once the
	// pool is gone, GiveBack simply frees the buffer.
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
