// A clip change through the video player: 1-second 1080p30 H.264 movies with
// AAC sound opened one after another as the movie node opens them (make, the
// duration, a seek to the start, the delegates, play), each timed from the
// making of its player to its first frame handed to the delegate, the old
// player let go first. The baseline, in the same run, is FFmpeg alone opening
// the same file: open, probe, a decoder with its default threads, the first
// frame decoded.
//
// The same from random starts in those clips, each decoded from its first
// frame to the start, and from random starts in a 3-hour movie (160x120
// H.264 with AAC sound), whose index of every frame makes each opening of it
// slow; the baseline seeks before its first frame and decodes to the start.
//
// Counters: first_frame_ms and first_frame_ms_max (over the clip changes),
// cpu_ms (process CPU per change) and bare_first_frame_ms (the baseline).

#include "ZelVideoPlayer.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

#include "BenchMovies.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;

double processCpuSeconds()
{
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
		+ static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Ten 1-second clips, made once; empty when they couldn't be made.
const std::vector<std::string> &clips()
{
	static std::vector<std::string> made = [] {
		std::vector<std::string> paths;
		char pattern[] = "/tmp/qoba-bench-clips-XXXXXX";
		if (!mkdtemp(pattern))
			return paths;
		std::string folder = pattern;
		static std::string removal = "rm -rf '" + folder + "'";
		atexit([] { (void)std::system(removal.c_str()); });
		for (int i = 0; i < 10; ++i)
		{
			std::string clip = folder + "/clip-" + std::to_string(i) + ".mp4";
			std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=1,hue=h="
				+ std::to_string(i * 36) + " -f lavfi -i sine=frequency=" + std::to_string(200 + 40 * i)
				+ ":sample_rate=48000:duration=1 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest '" + clip + "'";
			if (std::system(command.c_str()) != 0)
				return std::vector<std::string>();
			paths.push_back(clip);
		}
		return paths;
	}();
	return made;
}

/// A 3-hour movie, made once by repeating 10 seconds without encoding them again; empty when it couldn't be made.
const std::string &longMovie()
{
	static std::string made = [] {
		char pattern[] = "/tmp/qoba-bench-long-XXXXXX";
		if (!mkdtemp(pattern))
			return std::string();
		std::string folder = pattern, piece = folder + "/ten.mp4", movie = folder + "/three-hours.mp4";
		static std::string removal = "rm -rf '" + folder + "'";
		atexit([] { (void)std::system(removal.c_str()); });
		std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=160x120:r=30:d=10 -f lavfi -i "
							  "sine=frequency=440:sample_rate=48000:duration=10 -c:v libx264 -preset ultrafast -crf 45 -g 30 -pix_fmt yuv420p "
							  "-c:a aac -ac 1 -b:a 24k -shortest '" + piece + "' && ffmpeg -nostdin -hide_banner -loglevel error -y "
							  "-stream_loop 1079 -i '" + piece + "' -c copy '" + movie + "'";
		return std::system(command.c_str()) == 0 ? movie : std::string();
	}();
	return made;
}

/// FFmpeg alone: open, probe, a decoder with its default threads, the first frame at `start` decoded.
void bareFirstFrame(const std::string &path, double start)
{
	bench::bareDecode(path, 1, {}, start);
}

struct FirstFrame
{
	std::mutex mutex;
	std::condition_variable arrived;
	bool got = false;
	Clock::time_point at;
};
FirstFrame first;

void onFrame(ZelVideoFrame)
{
	std::lock_guard lock(first.mutex);
	if (!first.got)
	{
		first.got = true;
		first.at = Clock::now();
		first.arrived.notify_all();
	}
}

double median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

/// Clip changes to `movies` in turn, each from the start `startOf` gives it.
void changeClips(benchmark::State &state, const std::vector<std::string> &movies, double (*startOf)(size_t change))
{
	if (movies.empty() || !ZelGlContext_getShared())
	{
		state.SkipWithError(movies.empty() ? "couldn't make the movies" : "no OpenGL context");
		return;
	}
	std::vector<double> firstFrames, bare;
	double cpuSeconds = 0;
	ZelVideo playing = nullptr;
	size_t next = 0;
	for (auto _ : state)
	{
		double from = startOf(next);
		const std::string &movie = movies[next++ % movies.size()];
		Clock::time_point bareStart = Clock::now();
		bareFirstFrame(movie, from);
		bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - bareStart).count());

		{
			std::lock_guard lock(first.mutex);
			first.got = false;
		}
		double cpuStart = processCpuSeconds();
		Clock::time_point start = Clock::now();
		if (playing)
		{
			ZelVideo_setVideoDelegate(playing, nullptr);
			ZelVideo_pause(playing);
			ZelRelease(playing);
		}
		playing = ZelVideo_make(movie.c_str(), ZelVideoOptimization_Forward);
		if (!playing)
		{
			state.SkipWithError("the player couldn't open a clip");
			return;
		}
		ZelRetain(playing);
		benchmark::DoNotOptimize(ZelVideo_getDuration(playing));
		ZelVideo_seekToSecond(playing, from);
		ZelVideo_setVideoDelegate(playing, onFrame);
		ZelVideo_play(playing);
		{
			std::unique_lock lock(first.mutex);
			if (!first.arrived.wait_for(lock, std::chrono::seconds(10), [] { return first.got; }))
			{
				state.SkipWithError("no first frame");
				break;
			}
			firstFrames.push_back(std::chrono::duration<double, std::milli>(first.at - start).count());
		}
		cpuSeconds += processCpuSeconds() - cpuStart;
	}
	if (playing)
	{
		ZelVideo_setVideoDelegate(playing, nullptr);
		ZelRelease(playing);
	}
	state.counters["first_frame_ms"] = median(firstFrames);
	state.counters["first_frame_ms_max"] = firstFrames.empty() ? 0 : *std::max_element(firstFrames.begin(), firstFrames.end());
	state.counters["cpu_ms"] = firstFrames.empty() ? 0 : 1000 * cpuSeconds / static_cast<double>(firstFrames.size());
	state.counters["bare_first_frame_ms"] = median(bare);
}
}

static void BM_ClipChangeToFirstFrame(benchmark::State &state)
{
	changeClips(state, clips(), [](size_t) { return 0.0; });
}
BENCHMARK(BM_ClipChangeToFirstFrame)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_ClipChangeToARandomStart(benchmark::State &state)
{
	// Starts spread over the clips' second (their only key frame is the first), the same in every run.
	changeClips(state, clips(), [](size_t change) { return double((change * 37 + 11) % 95) / 100; });
}
BENCHMARK(BM_ClipChangeToARandomStart)->Iterations(30)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_ClipChangeInALongMovieFromRandomStarts(benchmark::State &state)
{
	const std::string &movie = longMovie();
	std::vector<std::string> movies;
	if (!movie.empty())
		movies.push_back(movie);
	// Starts spread over the movie, the same in every run.
	changeClips(state, movies, [](size_t change) { return double((change * 7919 + 1234) % 10500) + 0.5; });
}
BENCHMARK(BM_ClipChangeInALongMovieFromRandomStarts)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);
