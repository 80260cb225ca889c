/*
 * Copies each shown frame on the GPU, then downloads it and appends it to a movie. saveImage waits
 * for the copy on the serial queue and posts readBack to the same queue, which hands the pixels to
 * appendBuffer. The queue keeps frames in order and appending apart from finishing. finish raises
 * the stopping flag, then closes the file behind whatever was already queued.
 */
#include "ZelWindowRecorder.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelImage.h"
#include "ZelImageResize.h"
#include "ZelLog.h"
#include "ZelModuleLog.h"

#include <cmath>
#include <cstring>

std::shared_ptr<ZelWindowRecorder> ZelWindowRecorder::make(ZelWindowRecorderSource *window, const std::string &path, Clock clock)
{
	// A shared pointer must own the recorder before the first saveImage, which takes a weak
	// pointer to it.
	std::shared_ptr<ZelWindowRecorder> recorder(new ZelWindowRecorder);
	recorder->clock = clock ? std::move(clock) : Clock(ZelLogGetTime);
	recorder->queue = ZelDispatch_createSerialQueue("org.qoba.ZelWindowRecorder");

	// The movie keeps the content's pixel size at the start, as it is (no rounding).
	window->getContentPixelSize(&recorder->originalWidth, &recorder->originalHeight);
	recorder->priorWidth = recorder->originalWidth;
	recorder->priorHeight = recorder->originalHeight;

	recorder->resize = ZelImageResize_make();
	ZelRetain(recorder->resize);

	ZelMovieWriterSettings settings;
	settings.path = path;
	settings.width = recorder->originalWidth;
	settings.height = recorder->originalHeight;
	// Must match the factor 60 in appendBuffer, which turns seconds into these units.
	settings.timeScale = 60;
	settings.fragmentSeconds = 10;
	std::string error;
	recorder->writer = ZelMovieWriter_make(settings, &error);
	if (!recorder->writer)
	{
		ZEL_LOG_ERROR("Couldn't start writing %s: %s", path.c_str(), error.c_str());
		return nullptr;
	}

	// The frame the window shows now; the window holds its surface until the copy is made.
	window->withShownSurface([&](ZelIoSurfacePoolHandle surface) { recorder->saveImage(surface); });
	return recorder;
}

ZelWindowRecorder::~ZelWindowRecorder()
{
	// Without a writer, as when make failed, there is no file to finish.
	if (!finished && writer)
		finish();
	ZelMovieWriter_destroy(writer);
	if (resize)
		ZelRelease(resize);
	if (queue)
		ZelDispatch_release(queue);
}

void ZelWindowRecorder::saveImage(ZelIoSurfacePoolHandle surface)
{
	if (!surface)
	{
		ZEL_LOG_ERROR("NULL IOSurface. Skipping frame.");
		return;
	}
	int w = ZelIoSurfacePool_getWidth(surface);
	int h = ZelIoSurfacePool_getHeight(surface);
	if (w == 0 || h == 0)
	{
		ZEL_LOG_ERROR("Invalid viewport size %dx%d. Skipping frame.", w, h);
		return;
	}
	double t0 = ZelLogGetElapsedTime();
	if (stopping)
		return;
	GLuint texture = ZelIoSurfacePool_getTexture(surface);
	ZelDispatch_sync(queue, [&] {
		// Checked again, as finish may have begun while this call waited for the queue.
		if (stopping)
			return;
		// The texture belongs to the surface; the wrapper's release callback does nothing, so
		// releasing the wrapper leaves the texture alone.
		ZelImage wrapper = ZelImage_makeClientOwned(texture, ZelIoSurfacePool_internalFormat, (unsigned long)w, (unsigned long)h, [](ZelImage) {}, nullptr);
		if (!wrapper)
			return;
		ZelRetain(wrapper);
		ZelImage image;
		if (w == originalWidth && h == originalHeight)
			image = ZelImage_makeCopy(wrapper, false, 0, 0, false);
		else
		{
			image = ZelImageResize_resize(wrapper, resize, ZelImageResize_Fit, originalWidth, originalHeight);
			if (!image)
			{
				ZEL_LOG_ERROR("Failed to resize image.");
				ZelRelease(wrapper);
				return;
			}
		}
		ZelRelease(wrapper);
		if (!image)
			return;
		ZelRetain(image);
		std::weak_ptr<ZelWindowRecorder> weak = weak_from_this();
		// The image retained above is released on both paths: by readBack, or here when the
		// recorder is gone.
		ZelDispatch_async(queue, [weak, image] {
			if (auto self = weak.lock())
				self->readBack(image);
			else
				ZelRelease(image);
		});
		priorWidth = w;
		priorHeight = h;
		// Counted from before the wait for the queue, so it includes time spent behind an earlier
		// readback.
		totalSyncTime += ZelLogGetElapsedTime() - t0;
	});
}

void ZelWindowRecorder::readBack(ZelImage image)
{
	double t1 = ZelLogGetElapsedTime();
	const void *pixels = ZelImage_getBuffer(image, GL_BGRA);
	if (!pixels)
	{
		ZEL_LOG_ERROR("Couldn't download image.");
		ZelRelease(image);
		return;
	}
	appendBuffer(static_cast<const uint8_t *>(pixels), originalWidth, originalHeight);
	ZelRelease(image);
	totalAsyncTime += ZelLogGetElapsedTime() - t1;
	// Also counts frames that appendBuffer dropped.
	++frameCount;
}

void ZelWindowRecorder::appendBuffer(const uint8_t *pixels, int32_t width, int32_t height)
{
	double now = clock();
	int64_t time;
	if (first)
	{
		time = 0;
		// Cleared even if this frame is dropped below, so time runs from the first frame offered.
		first = false;
		startTime = clock();
	}
	else
	{
		// Saturated: a clock that jumps can't make the conversion undefined.
		double ticks = std::trunc((now - startTime) * 60);
		// 0.26 seconds after the start is 15.6 ticks, cut to 15. A non-finite value becomes 0 and
		// is moved up below.
		time = std::isfinite(ticks) ? int64_t(std::fmax(-9.2e18, std::fmin(9.2e18, ticks))) : 0;
	}
	if (stopping)
		return;
	if (!ZelMovieWriter_isReadyForMoreMediaData(writer))
	{
		ZEL_LOG_WARNING("Video encoder isn't keeping up. Dropping this frame.");
		return;
	}
	size_t stride = 0;
	std::string error;
	uint8_t *buffer = ZelMovieWriter_dequeueBuffer(writer, &stride, &error);
	if (!buffer)
	{
		ZEL_LOG_ERROR("Couldn't get buffer from pool: %s", error.c_str());
		return;
	}
	// GL rows come bottom first; the movie's rows top first.
	size_t rowBytes = size_t(width) * 4;
	// Goes row by row because the buffer's stride may differ from the packed source rows; with
	// height 3, source row 0 lands in row 2.
	for (int32_t i = 0; i < height; ++i)
		memcpy(buffer + stride * size_t(height - 1 - i), pixels + rowBytes * size_t(i), rowBytes);
	int64_t prior = priorFrameTime.load();
	// Two frames within one tick, or a clock that steps back, still give rising times: with 15
	// already appended, another 15 becomes 16.
	if (time <= prior)
		time = prior + 1;
	if (!ZelMovieWriter_appendBuffer(writer, buffer, time, &error))
	{
		if (!writeFailureLogged)
			ZEL_LOG_ERROR("Error appending buffer: %s", error.c_str());
		writeFailureLogged = true;
		return;
	}
	priorFrameTime = time;
}

void ZelWindowRecorder::finish(void)
{
	if (finished)
		return;
	finished = true;
	stopping = true;
	std::string error;
	bool completed = true;
	// Runs after the frames already queued, so the file isn't closed during an append and the
	// totals read below include those frames.
	ZelDispatch_sync(queue, [&] { completed = ZelMovieWriter_finish(writer, &error); });
	if (!completed)
		ZEL_LOG_ERROR("%s", error.c_str());
	int32_t frames = frameCount.load();
	// Before any frame there is nothing to average: say so rather than divide by zero.
	if (frames == 0)
		ZEL_LOG("No frames were recorded.");
	else
	{
		ZEL_LOG("Average render-blocking record time per frame: %g", totalSyncTime / double(frames));
		ZEL_LOG("Average background      record time per frame: %g", totalAsyncTime / double(frames));
	}
}
