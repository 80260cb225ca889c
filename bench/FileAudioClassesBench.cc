// The loudness class on one decoded audio frame (two channels of 512
// samples), held and ramping, beside a plain copy of the same buffers into
// new ones measured in the same run ("baseline_ns"; "x_copy" is the copy's
// time over the class's, 1 when as fast). And the file listing on a tree of
// 2,000 files in 20 folders, beside a walk of the same tree with the standard
// library that only reads the names ("baseline_ms"; "x_walk" likewise).

#include "ZelAudioEntries.h"
#include "ZelFileEntries.h"

#include "ZelHeap.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr int64_t frames = 512;

ZelList_ZelAudioSamples twoChannels()
{
	ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
	for (int c = 0; c < 2; ++c)
	{
		ZelAudioSamples s = ZelAudioSamples_alloc(frames);
		s.samplesPerSecond = 48000;
		for (int64_t j = 0; j < frames; ++j)
			s.samples[j] = 0.001 * double(j % 100) - 0.05;
		ZelListAppendValue_ZelAudioSamples(list, s);
	}
	ZelList_ZelAudioSamples_retain(list);
	return list;
}

/// Copies every buffer of `in` into a new list of new buffers: what any class writing fresh buffers pays.
ZelList_ZelAudioSamples copied(ZelList_ZelAudioSamples in)
{
	ZelList_ZelAudioSamples out = ZelListCreate_ZelAudioSamples();
	for (uint64_t c = 1; c <= ZelListGetCount_ZelAudioSamples(in); ++c)
	{
		ZelAudioSamples from = ZelListGetValue_ZelAudioSamples(in, c);
		ZelAudioSamples to = ZelAudioSamples_alloc(from.sampleCount);
		to.samplesPerSecond = from.samplesPerSecond;
		memcpy(to.samples, from.samples, size_t(from.sampleCount) * sizeof(double));
		ZelListAppendValue_ZelAudioSamples(out, to);
	}
	return out;
}

/// Nanoseconds per copy of one frame, measured once per process.
double copyNanoseconds()
{
	static double ns = [] {
		ZelList_ZelAudioSamples in = twoChannels();
		constexpr int rounds = 20000;
		auto start = std::chrono::steady_clock::now();
		for (int i = 0; i < rounds; ++i)
		{
			ZelList_ZelAudioSamples out = copied(in);
			ZelList_ZelAudioSamples_retain(out);
			ZelList_ZelAudioSamples_release(out);
		}
		double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
		ZelList_ZelAudioSamples_release(in);
		return elapsed / rounds;
	}();
	return ns;
}

/// One frame through the class per iteration; `ramping` alternates the loudness so that every frame ramps.
void AdjustLoudness(benchmark::State &state, bool ramping)
{
	ZelList_ZelAudioSamples in = twoChannels();
	void *block = zel_audio_loudness__nodeInstanceInit();
	ZelRetain(block);
	ZelList_ZelAudioSamples out = nullptr;
	int64_t i = 0;
	for (auto _ : state)
	{
		const double loudness = ramping && (i++ & 1) ? 0.05 : 0.8;
		ZelList_ZelAudioSamples before = out;
		zel_audio_loudness__nodeInstanceEvent(in, true, loudness, true, &out, &block);
		ZelList_ZelAudioSamples_retain(out);
		ZelList_ZelAudioSamples_release(before);
		benchmark::DoNotOptimize(out);
	}
	ZelList_ZelAudioSamples_release(out);
	zel_audio_loudness__nodeInstanceFini(&block);
	ZelRelease(block);
	ZelList_ZelAudioSamples_release(in);
	const double baseline = copyNanoseconds();
	state.counters["baseline_ns"] = baseline;
	state.counters["x_copy"] = benchmark::Counter(double(state.iterations()) * baseline * 1e-9, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(AdjustLoudness, held, false);
BENCHMARK_CAPTURE(AdjustLoudness, ramping, true);

namespace fs = std::filesystem;

/// A tree of 20 folders of 100 files each (half of them movies), made once per process.
const fs::path &movieTree()
{
	static fs::path root = [] {
		fs::path r = fs::temp_directory_path() / ("qoba-bench-list-" + std::to_string(getpid()));
		for (int f = 0; f < 20; ++f)
		{
			fs::path folder = r / ("folder " + std::to_string(f));
			fs::create_directories(folder);
			for (int i = 0; i < 100; ++i)
				std::ofstream(folder / ("clip " + std::to_string(i) + (i % 2 ? ".mov" : ".txt")));
		}
		std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("qoba-bench-list-" + std::to_string(getpid()))); });
		return r;
	}();
	return root;
}

/// Milliseconds for the standard library to walk the tree and read every name, measured once per process.
double walkMilliseconds()
{
	static double ms = [] {
		constexpr int rounds = 20;
		auto start = std::chrono::steady_clock::now();
		size_t names = 0;
		for (int i = 0; i < rounds; ++i)
			for (const fs::directory_entry &entry : fs::recursive_directory_iterator(movieTree()))
				names += entry.path().filename().string().size() > 0;
		benchmark::DoNotOptimize(names);
		return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
	}();
	return ms;
}

void ListFiles(benchmark::State &state)
{
	const std::string root = movieTree().string();
	uint64_t listed = 0;
	for (auto _ : state)
	{
		ZelList_ZelText files = nullptr;
		zel_file_list__nodeEvent(root.c_str(), 1, ZelFileType_Movie, &files);
		ZelList_ZelText_retain(files);
		listed = ZelListGetCount_ZelText(files);
		ZelList_ZelText_release(files);
	}
	const double baseline = walkMilliseconds();
	state.counters["files"] = double(listed);
	state.counters["baseline_ms"] = baseline;
	state.counters["x_walk"] = benchmark::Counter(double(state.iterations()) * baseline * 1e-3, benchmark::Counter::kIsRate);
}
BENCHMARK(ListFiles)->Unit(benchmark::kMillisecond);

}
