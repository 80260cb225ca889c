// Decoding a 20 s 1080p30 H.264 movie to GPU images through ZelFfmpegDecoder,
// beside FFmpeg's bare decoding of the same file (same threads, no images) in
// the same run. The movie is made at run time in a temporary folder.
//
// Counters: fps (frames per second to images), bare_fps (FFmpeg alone) and
// ratio (fps / bare_fps; the goal is at least 0.8).

#include "ZelFfmpegDecoder.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

#include "BenchMovies.h"

#include <chrono>

using bench::bareDecode;
using bench::benchmarkMovie;

static void BM_FfmpegDecoderToImages(benchmark::State &state)
{
	const std::string &movie = benchmarkMovie();
	if (movie.empty() || !ZelGlContext_getShared())
	{
		state.SkipWithError(movie.empty() ? "couldn't make the movie" : "no OpenGL context");
		return;
	}
	double bareSeconds = 0, bareFrames = 0;
	int64_t frames = 0;
	for (auto _ : state)
	{
		// The baseline, timed on its own with the timer paused.
		state.PauseTiming();
		auto bareStart = std::chrono::steady_clock::now();
		bareFrames += static_cast<double>(bareDecode(movie));
		bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
		state.ResumeTiming();

		ZelFfmpegDecoder *decoder = ZelFfmpegDecoder::Create(movie.c_str());
		if (!decoder)
		{
			state.SkipWithError("the decoder couldn't open the movie");
			return;
		}
		ZelVideoFrame frame{};
		if (decoder->SeekToSecond(0, &frame))
		{
			++frames;
			ZelRelease(frame.image);
		}
		while (decoder->NextVideoFrame(&frame))
		{
			++frames;
			// Wait for the upload, as a consumer of the image would.
			ZelGlContext_perform([](ZelGlContext) { glFinish(); });
			ZelRelease(frame.image);
		}
		delete decoder;
	}
	state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
	double bareFps = bareSeconds > 0 ? bareFrames / bareSeconds : 0;
	state.counters["bare_fps"] = bareFps;
	state.SetItemsProcessed(frames);
	state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
	// fps is a rate the library computes afterwards; give the ratio from the same figures.
	state.counters["ratio"] = benchmark::Counter(bareFps > 0 ? static_cast<double>(frames) / bareFps : 0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegDecoderToImages)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
