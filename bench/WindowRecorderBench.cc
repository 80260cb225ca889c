// Recording 300 frames of a 1920x1080 window through ZelWindowRecorder (GPU
// copy, read-back, flip, encode, write), beside the movie writer alone on the
// same frames already in memory, in the same run. Each frame is handed over
// once the encoder can take it, so both figures are sustained rates.
//
// Counters: fps (recorder), encoder_fps (writer alone), ratio (fps / encoder_fps).

#include "ZelWindowRecorder.h"

#include "ZelDispatch.h"
#include "ZelGlContext.h"
#include "ZelIoSurfacePool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Ten distinct frames are made once, kept in memory for the writer and uploaded to pooled surfaces
// for the recorder, and each run cycles through them 30 times to reach 300. Every iteration first
// runs encoderAlone with the timer paused, then times the recorder from creation to finish. Frames
// are paced by waitUntilReady on both paths, and the counters are worked out from the totals after
// the loop.
constexpr int width = 1920, height = 1080, frameCount = 300, distinctFrames = 10;

/// Frame `n`: a diagonal gradient that moves, so the encoder has real work.
std::vector<uint32_t> framePixels(int n)
{
	std::vector<uint32_t> pixels(size_t(width) * height);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			uint32_t v = uint32_t((x + y + n * 37) & 0xFF);
			// Packs alpha, red, green and blue from the high byte down; each gradient wraps at
			// 256. For n = 1 the pixel at x = 0, y = 0 has v = 37 and becomes 0xFF25010B.
			pixels[size_t(y) * width + x] = 0xFF000000u | (v << 16) | (uint32_t((x * 3 + n) & 0xFF) << 8) | ((y + n * 11) & 0xFF);
		}
	return pixels;
}

class BenchWindow : public ZelWindowRecorderSource
{
public:
	void getContentPixelSize(int32_t *w, int32_t *h) override
	{
		*w = width;
		*h = height;
	}
	// Hands over no surface; the benchmark supplies its frames through saveImage.
	void withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block) override { block(nullptr); }
};

void waitUntilReady(ZelMovieWriter writer)
{
	while (!ZelMovieWriter_isReadyForMoreMediaData(writer))
		std::this_thread::sleep_for(std::chrono::microseconds(200));
}

double encoderAlone(const std::vector<std::vector<uint32_t>> &frames, const std::string &path)
{
	ZelMovieWriterSettings settings;
	settings.path = path;
	settings.width = width;
	settings.height = height;
	std::string error;
	// The clock covers making, finishing and destroying the writer as well as the frames.
	auto start = std::chrono::steady_clock::now();
	ZelMovieWriter writer = ZelMovieWriter_make(settings, &error);
	if (!writer)
		return 0;
	for (int i = 0; i < frameCount; ++i)
	{
		waitUntilReady(writer);
		size_t stride = 0;
		uint8_t *buffer = ZelMovieWriter_dequeueBuffer(writer, &stride, &error);
		const std::vector<uint32_t> &frame = frames[size_t(i % distinctFrames)];
		// Rows go in reverse order, so buffer row 0 takes frame row 1079. Copying row by row
		// allows a stride larger than the 7680 bytes of pixels.
		for (int y = 0; y < height; ++y)
			memcpy(buffer + stride * size_t(y), &frame[size_t(height - 1 - y) * width], size_t(width) * 4);
		ZelMovieWriter_appendBuffer(writer, buffer, i, &error);
	}
	ZelMovieWriter_finish(writer, &error);
	ZelMovieWriter_destroy(writer);
	return frameCount / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

static void BM_WindowRecorder1080p(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	std::string folder = std::filesystem::temp_directory_path() / ("qoba-recorder-bench-" + std::to_string(getpid()));
	std::filesystem::create_directories(folder);
	std::vector<std::vector<uint32_t>> frames;
	std::vector<ZelIoSurfacePoolHandle> surfaces;
	for (int n = 0; n < distinctFrames; ++n)
	{
		frames.push_back(framePixels(n));
		ZelGlContext_perform([&](ZelGlContext context) {
			GLuint texture = 0;
			ZelIoSurfacePoolHandle surface = ZelIoSurfacePool_use(context, width, height, &texture);
			glBindTexture(ZelIoSurfacePool_textureTarget, texture);
			// This format and type read each 32-bit word as 0xAARRGGBB, the layout framePixels
			// writes. Rows keep their order here, unlike in encoderAlone.
			glTexSubImage2D(ZelIoSurfacePool_textureTarget, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frames.back().data());
			glBindTexture(ZelIoSurfacePool_textureTarget, 0);
			ZelIoSurfacePool_fence(surface);
			surfaces.push_back(surface);
		});
	}

	double encoderSeconds = 0, encoderFrames = 0;
	int64_t recorded = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		double fps = encoderAlone(frames, folder + "/alone.mov");
		if (fps > 0)
		{
			encoderFrames += frameCount;
			// Turns the rate back into seconds so that runs are averaged over time: 150 and 100
			// fps give 600 frames in 5 s, which is 120 fps, not 125.
			encoderSeconds += frameCount / fps;
		}
		state.ResumeTiming();

		BenchWindow window;
		double now = 0;
		// The clock reads now by reference, so the loop below decides the time: frame 90 is at 1.5
		// s.
		std::shared_ptr<ZelWindowRecorder> recorder = ZelWindowRecorder::make(&window, folder + "/recorded.mov", [&] { return now; });
		if (!recorder)
		{
			state.SkipWithError("the recorder couldn't start");
			return;
		}
		for (int i = 0; i < frameCount; ++i)
		{
			waitUntilReady(recorder->getWriter());
			now = i / 60.0;
			recorder->saveImage(surfaces[size_t(i % distinctFrames)]);
			// The read-back of this frame runs before the next copy.
			ZelDispatch_sync(recorder->getQueue(), [] {});
		}
		recorder->finish();
		// Counts the frames the writer appended, not the number handed over.
		recorded += int64_t(ZelMovieWriter_getAppendedTimes(recorder->getWriter()).size());
	}
	for (ZelIoSurfacePoolHandle surface : surfaces)
		ZelIoSurfacePool_disuse(surface, false);
	std::filesystem::remove_all(folder);
	state.counters["fps"] = benchmark::Counter(double(recorded), benchmark::Counter::kIsRate);
	double encoderFps = encoderSeconds > 0 ? encoderFrames / encoderSeconds : 0;
	state.counters["encoder_fps"] = encoderFps;
	// kIsRate divides by the timed seconds, which turns this into fps / encoder_fps. With 600
	// frames recorded in 5 s and an encoder rate of 150, 600 / 150 = 4, and 4 / 5 = 0.8.
	state.counters["ratio"] = benchmark::Counter(encoderFps > 0 ? double(recorded) / encoderFps : 0, benchmark::Counter::kIsRate);
	state.counters["frames"] = double(recorded) / double(state.iterations());
}
// Real time makes the rate counters divide by wall time, matching the steady clock in
// encoderAlone.
BENCHMARK(BM_WindowRecorder1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
