// One display-refresh event through the application's whole graph: the real
// top level on its real node classes, its windows open on an X display, its
// own display refresh stopped and the refresh trigger fired by hand, one event
// at a time, each awaited to its end (the trigger worker, every chain it
// schedules, the renders' hand-over). Once with no movie (the refresh stops at
// the clip clock and the fader), once with a movie playing, made at run time
// and dropped on the drop node's port.
//
// Every figure is printed beside a baseline measured in the same run, fired
// and awaited the same way: an event of a three-node chain through the same
// runtime ("baseline/s", "baseline_cpu_us"). The CPU that the process spends
// with no refresh fired (the windows' drawing, a movie's decoding) is measured
// too ("idle_cpu_ms/s"): it is part of the process's CPU per event
// ("cpu_us/event"), and "net_cpu_us/event" is that figure without it.
//
//   BM_Refresh_ThreeNodeEvent     the baseline
//   BM_Refresh_WholeGraph         no movie
//   BM_Refresh_WholeGraphPlaying  a movie playing
//
// items_per_second is events per second; cpu_us/event the process's CPU time
// per event (every thread); nodes/event the node runs per event (with the
// movie, those of its frame events too); frames the movie's frames made into
// layers meanwhile. Needs an X display: run under xvfb-run.

#include "events.h"
#include "ZelTopLevelStart.h"

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelDisplayRefresh.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"
#include "ZelWindowPlatform.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

double processCpuSeconds()
{
	timespec t;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Tells when an awaited event has ended. The awaited event is known by the
/// lock that it holds on `marker` when that node starts (the trigger worker
/// runs it inline); without a marker every event is awaited.
class EndSink : public ZelRuntimeTelemetrySink
{
public:
	/// `trigger`: the awaited trigger's port, whose dropped events end the wait too.
	EndSink(const char *marker, uint64_t markerNode, const char *trigger) : marker(marker), markerNode(markerNode), trigger(trigger) {}

	std::atomic<CompositionState *> state{nullptr};  ///< set once the composition is made
	std::atomic<uint64_t> starts{0};  ///< runs of `counted`
	std::atomic<uint64_t> nodeRuns{0};  ///< runs of any node
	const char *counted = nullptr;

	/// Fires with `fire` and waits until its event has ended or was dropped; false after 10 s.
	bool fireAndWait(const std::function<void()> &fire)
	{
		std::unique_lock<std::mutex> lock(mutex);
		uint64_t before = ended;
		lock.unlock();
		fire();
		lock.lock();
		return changed.wait_for(lock, std::chrono::seconds(10), [&] { return ended != before; });
	}

	void nodeExecutionStarted(const char *, const char *node) override
	{
		nodeRuns.fetch_add(1, std::memory_order_relaxed);
		CompositionState *composition = state.load();
		if (marker && composition && strcmp(node, marker) == 0)
			awaited.store(zelGetNodeLockOwner(composition, markerNode));
		if (counted && strcmp(node, counted) == 0)
			++starts;
	}
	void eventFinished(const char *, uint64_t eventId) override
	{
		if (!marker || eventId == awaited.load())
			bump();
	}
	void eventDropped(const char *, const char *port) override
	{
		if (!marker || strcmp(port, trigger) == 0)
			bump();
	}

private:
	void bump()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			++ended;
		}
		changed.notify_all();
	}

	const char *marker;
	uint64_t markerNode;
	const char *trigger;
	std::atomic<uint64_t> awaited{0};
	std::mutex mutex;
	std::condition_variable changed;
	uint64_t ended = 0;
};

/// Runs `work` on another thread while this thread (the main thread) runs the main loop.
void onWorker(const std::function<void()> &work)
{
	std::atomic<bool> done{false};
	std::thread worker([&] {
		work();
		done = true;
		// Wakes the main loop at once.
		ZelDispatch_async(ZelDispatch_getMainQueue(), [] {});
	});
	while (!done)
		ZelEventLoop_processEvent(0);
	worker.join();
}

void pumpFor(double seconds)
{
	double end = now() + seconds;
	while (now() < end)
		ZelEventLoop_processEvent(0);
}

/// The baseline graph: trigger 0 of the event benchmark's graph (F0 -> A0 -> B0 -> C0).
struct ThreeNodes
{
	ZelRuntimeState runtime;
	std::shared_ptr<EndSink> sink = std::make_shared<EndSink>(nullptr, 0, "");
	CompositionState *state;
	void (*entry)(BenchReal);

	ThreeNodes()
	{
		runtime.setTelemetrySink(sink);
		BenchEvents__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		sink->state = state;
		BenchEvents__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		BenchEvents__installTriggerFunctions(state);
		PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 1);
		entry = reinterpret_cast<void (*)(BenchReal)>(const_cast<void *>(zelGetPortContextTriggerFunction(port)));
	}
	~ThreeNodes()
	{
		runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatchTimeForever);
		ZelDispatchGroup_wait(runtime.getTriggerWorkersGroup(), ZelDispatchTimeForever);
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		BenchEvents__bindRuntimeState(nullptr);
	}
};

/// The application's top level, started once per process as the program
/// starts it and stopped at exit; NULL without a display.
struct TopLevel
{
	ZelRuntimeState runtime;
	std::shared_ptr<EndSink> sink = std::make_shared<EndSink>("MeasureTime", qoba_top::MeasureTime__node, "FireOnDisplayRefresh2:requestedFrame");
	CompositionState *state = nullptr;
	std::string folder;
	bool playing = false;
	double zero = now();

	TopLevel()
	{
		runtime.setTelemetrySink(sink);
		sink->counted = "MakeImageLayer3";
		onWorker([&] { state = startTopLevel(&runtime); });
		sink->state = state;
		// The display's own refresh stops: from now on only the benchmark fires it.
		// (The node's instance data is a slot holding the refresh.)
		void *slot = zelGetNodeContextInstanceData(zelGetNodeContext(state, qoba_top::FireOnDisplayRefresh2__node));
		ZelDisplayRefresh refresh = nullptr;
		if (slot)
			memcpy(&refresh, slot, sizeof refresh);
		ZelDisplayRefresh_disableTriggers(refresh);
		// The start events, the windows' first reports and frames.
		pumpFor(1.5);
	}
	~TopLevel()
	{
		onWorker([&] {
			QOBADt6FfGx86_64__nodeInstanceTriggerStop(state);
			runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatch_timeAfterSeconds(20));
			ZelDispatchGroup_wait(runtime.getTriggerWorkersGroup(), ZelDispatch_timeAfterSeconds(20));
		});
		onWorker([&] { QOBADt6FfGx86_64__nodeInstanceFini(state); });
		pumpFor(0.5);
		onWorker([&] { freeTopLevel(state); });
		if (!folder.empty())
			(void)std::system(("rm -rf '" + folder + "'").c_str());
	}

	/// One display refresh at the time since start, awaited to its end.
	bool refresh()
	{
		return sink->fireAndWait([&] { Top__QOBADt6FfGx86_64__FireOnDisplayRefresh2__requestedFrame(now() - zero); });
	}

	/// Drops a folder holding a 2-minute movie (320x240, 30 frames a second, with
	/// sound) and waits for its frames; false when it couldn't be made or doesn't play.
	bool play()
	{
		if (playing)
			return true;
		char pattern[] = "/tmp/qoba-refresh-bench-XXXXXX";
		if (!mkdtemp(pattern))
			return false;
		folder = pattern;
		std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=320x240:r=30:d=120 "
							  "-f lavfi -i sine=frequency=440:duration=120 -c:v mpeg4 -q:v 5 -pix_fmt yuv420p -c:a aac -shortest '" +
							  folder + "/movie.mp4'";
		if (std::system(command.c_str()) != 0)
			return false;
		std::string drop = R"({"position":{"x":0,"y":0},"urls":["file://)" + folder + R"("]})";
		onWorker([&] {
			QOBADt6FfGx86_64__compositionSetPortValue(state, "ReceiveFileDrags2:dragCompleted", drop.c_str(), 1, 0, 0, 1, 1);
			QOBADt6FfGx86_64__compositionFireTriggerPortEvent(state, "ReceiveFileDrags2:dragCompleted");
		});
		// The clip starts on a refresh; then its frames arrive.
		uint64_t frames = sink->starts.load();
		double end = now() + 10;
		while (sink->starts.load() < frames + 10 && now() < end)
			onWorker([&] {
				for (int i = 0; i < 5; ++i)
					refresh();
			});
		playing = sink->starts.load() >= frames + 10;
		return playing;
	}
};

/// The benchmark's thread is the main thread, which runs the main loop.
void becomeMainThread()
{
	static bool once = [] {
		ZelDispatch_setMainThread();
		return true;
	}();
	(void)once;
}

bool hasDisplay()
{
	static bool has = [] {
		becomeMainThread();
		const char *display = getenv("DISPLAY");
		if (!display || !*display)
			return false;
		ZelWindowPlatform_install(true);
		ZelApp_init(true);
		return ZelWindowPlatform_hasDisplay();
	}();
	return has;
}

/// The top level, made on first use (in the resources folder, where its images are); NULL without a display.
TopLevel *topLevel()
{
	static TopLevel *made = [] () -> TopLevel * {
		const char *resources = ZelApp_getResourcesPath();
		if (!hasDisplay() || !resources || chdir(resources) != 0)
			return nullptr;
		TopLevel *top = new TopLevel;
		atexit([] { delete topLevel(); });
		return top;
	}();
	return made;
}

/// The baseline's rates, measured once per process: events per second and CPU microseconds per event.
struct Baseline
{
	double rate = 0, cpuMicroseconds = 0;
};

/// Fires `batch` events on another thread, one at a time, each awaited; the main loop turns meanwhile.
template <class Fire>
bool fireBatch(int batch, Fire fire)
{
	bool ok = true;
	onWorker([&] {
		for (int i = 0; i < batch && ok; ++i)
			ok = fire();
	});
	return ok;
}

Baseline baseline()
{
	static Baseline measured = [] {
		becomeMainThread();
		ThreeNodes graph;
		constexpr int count = 20000;
		double cpu = processCpuSeconds(), start = now();
		BenchReal value = 0;
		fireBatch(count, [&] { return graph.sink->fireAndWait([&] { graph.entry(value++); }); });
		return Baseline{count / (now() - start), (processCpuSeconds() - cpu) * 1e6 / count};
	}();
	return measured;
}

void report(benchmark::State &state, int64_t events, double cpuSeconds)
{
	Baseline base = baseline();
	state.SetItemsProcessed(events);
	state.counters["cpu_us/event"] = events ? cpuSeconds * 1e6 / double(events) : 0;
	state.counters["baseline/s"] = base.rate;
	state.counters["baseline_cpu_us"] = base.cpuMicroseconds;
}

constexpr int batch = 200;

void BM_Refresh_ThreeNodeEvent(benchmark::State &state)
{
	becomeMainThread();
	ThreeNodes graph;
	BenchReal value = 0;
	double cpu = 0;
	for (auto _ : state)
	{
		double before = processCpuSeconds();
		if (!fireBatch(batch, [&] { return graph.sink->fireAndWait([&] { graph.entry(value++); }); }))
		{
			state.SkipWithError("an event did not end");
			return;
		}
		cpu += processCpuSeconds() - before;
	}
	report(state, state.iterations() * batch, cpu);
}
BENCHMARK(BM_Refresh_ThreeNodeEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

void refreshes(benchmark::State &state, bool movie)
{
	TopLevel *top = topLevel();
	if (!top)
	{
		state.SkipWithError("needs an X display (run under xvfb-run) and the resources folder");
		return;
	}
	if (movie && !top->play())
	{
		state.SkipWithError("the movie could not be made or did not play");
		return;
	}
	// What the process spends with no refresh fired (the windows' drawing, and
	// with the movie its decoding), in CPU seconds a second.
	double idleCpu = processCpuSeconds(), idleStart = now();
	pumpFor(1.0);
	double idleRate = (processCpuSeconds() - idleCpu) / (now() - idleStart);
	uint64_t frames = top->sink->starts.load(), runs = top->sink->nodeRuns.load();
	double cpu = 0, wall = 0;
	for (auto _ : state)
	{
		double before = processCpuSeconds(), start = now();
		if (!fireBatch(batch, [&] { return top->refresh(); }))
		{
			state.SkipWithError("a refresh did not end");
			return;
		}
		cpu += processCpuSeconds() - before;
		wall += now() - start;
	}
	int64_t events = state.iterations() * batch;
	state.counters["idle_cpu_ms/s"] = idleRate * 1e3;
	state.counters["net_cpu_us/event"] = (cpu - idleRate * wall) * 1e6 / double(events);
	state.counters["nodes/event"] = double(top->sink->nodeRuns.load() - runs) / double(events);
	if (movie)
		state.counters["frames"] = double(top->sink->starts.load() - frames);
	report(state, events, cpu);
}

void BM_Refresh_WholeGraph(benchmark::State &state)
{
	refreshes(state, false);
}
BENCHMARK(BM_Refresh_WholeGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Refresh_WholeGraphPlaying(benchmark::State &state)
{
	refreshes(state, true);
}
BENCHMARK(BM_Refresh_WholeGraphPlaying)->Unit(benchmark::kMillisecond)->UseRealTime();

}
