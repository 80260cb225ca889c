// Playing a 20 s 1080p30 H.264 movie through the video player at 1x, 2x and
// 4x, each frame handed to a delegate that waits for its upload to the GPU,
// beside FFmpeg's bare decoding of the same file in the same run.
//
// Counters: delivered (frames handed over; 600 is every frame), skipped
// (frames passed over because no 60 Hz refresh would show them: none at 1x and
// 2x, half at 4x), late (frames handed over more than a refresh after the
// refresh they are due at; the goal is 0), cpu_per_movie_s (process CPU seconds per second of movie) and
// bare_cpu_per_movie_s (the same for FFmpeg alone decoding every frame).

#include "ZelVideoPlayer.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelPlaybackStatistics.h"

#include "BenchMovies.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>

namespace
{
double processCpuSeconds()
{
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
		+ static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run
{
	std::mutex mutex;
	std::condition_variable ended;
	bool finished = false;
	ZelDispatchTime start = 0;
	double rate = 1, firstTimestamp = 0;
	int64_t delivered = 0, late = 0;
};
Run run;
constexpr double refreshRate = 60;

void onFrame(ZelVideoFrame frame)
{
	ZelDispatchTime now = ZelDispatch_now();
	// The consumer's wait for the picture to reach the GPU.
	ZelGlContext_perform([](ZelGlContext) { glFinish(); });
	std::lock_guard lock(run.mutex);
	// Due at the first refresh at or after the frame's own time.
	double due = std::ceil((frame.timestamp - run.firstTimestamp) / run.rate * refreshRate - 1e-3) / refreshRate;
	double at = static_cast<double>(now - run.start) / 1e9;
	if (at - due > 1 / refreshRate)
		++run.late;
	++run.delivered;
}

void onFinished()
{
	std::lock_guard lock(run.mutex);
	run.finished = true;
	run.ended.notify_all();
}
}

static void BM_VideoPlayerPlays(benchmark::State &state)
{
	const std::string &movie = bench::benchmarkMovie();
	if (movie.empty() || !ZelGlContext_getShared())
	{
		state.SkipWithError(movie.empty() ? "couldn't make the movie" : "no OpenGL context");
		return;
	}
	double rate = static_cast<double>(state.range(0));
	double movieSeconds = 0, cpuSeconds = 0, bareCpuSeconds = 0;
	int64_t delivered = 0, late = 0, skipped = 0;
	ZelVideoPlayer::SetRefreshRate(refreshRate);
	for (auto _ : state)
	{
		double bareStart = processCpuSeconds();
		bench::bareDecode(movie);
		bareCpuSeconds += processCpuSeconds() - bareStart;

		ZelVideo player = ZelVideo_make(movie.c_str(), ZelVideoOptimization_Forward);
		if (!player)
		{
			state.SkipWithError("the player couldn't open the movie");
			return;
		}
		ZelRetain(player);
		ZelPlaybackStatistics_reset(true);
		double duration = ZelVideo_getDuration(player);
		ZelVideo_setVideoDelegate(player, onFrame);
		ZelVideo_setPlaybackFinishedDelegate(player, onFinished);
		ZelVideo_seekToSecond(player, 0);
		ZelVideo_setPlaybackRate(player, rate);
		{
			std::lock_guard lock(run.mutex);
			run.finished = false;
			run.delivered = run.late = 0;
			run.rate = rate;
			run.firstTimestamp = ZelVideo_getLastDecodedVideoTimestamp(player);
			run.start = ZelDispatch_now();
		}
		double cpuStart = processCpuSeconds();
		ZelVideo_play(player);
		{
			std::unique_lock lock(run.mutex);
			run.ended.wait(lock, [] { return run.finished; });
			delivered += run.delivered;
			late += run.late;
		}
		skipped += int64_t(ZelPlaybackStatistics_get().skipped);
		ZelPlaybackStatistics_reset(false);
		cpuSeconds += processCpuSeconds() - cpuStart;
		movieSeconds += duration;
		ZelRelease(player);
	}
	double iterations = static_cast<double>(state.iterations());
	state.counters["delivered"] = static_cast<double>(delivered) / iterations;
	state.counters["skipped"] = static_cast<double>(skipped) / iterations;
	state.counters["late"] = static_cast<double>(late) / iterations;
	state.counters["cpu_per_movie_s"] = movieSeconds > 0 ? cpuSeconds / movieSeconds : 0;
	state.counters["bare_cpu_per_movie_s"] = movieSeconds > 0 ? bareCpuSeconds / movieSeconds : 0;
}
BENCHMARK(BM_VideoPlayerPlays)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
