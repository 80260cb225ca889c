// Whole events through generated code: a trigger and a three-node chain
// (entry, trigger worker on the port's queue, lock set, telemetry calls,
// chain, end of the event), as the application runs them.
//
// Every figure is printed beside a baseline measured in the same run: the
// same work as a bare chain of function calls ("baseline/s"), and, for the
// runs with several triggers, the rate of one trigger ("x_one").
//
//   BM_Events_OneTrigger          one thread fires one trigger; events per CPU-second of the whole process
//   BM_Events_DisjointTriggers/K  K threads each fire their own trigger (disjoint lock sets); events per second
//   BM_Events_EightThreadsOneTrigger  eight threads fire the same trigger
//
// The firing threads are started once per benchmark and kept for all its
// rounds, as the application's firing threads are long-lived: a thread
// started per round would add its start, its exit and its fresh per-thread
// caches to every round's events.

#include "events.h"

#include "ZelDispatch.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

typedef void (*Entry)(BenchReal);

/// Threads that fire, started on first use and kept until the benchmark ends.
class Firers
{
public:
	~Firers()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			quit = true;
		}
		start.notify_all();
		for (std::thread &thread : threads)
			thread.join();
	}
	/// Runs work(t) on threads t = 0 .. count - 1 at once; returns when all have returned.
	void run(int count, std::function<void(int)> work)
	{
		std::unique_lock<std::mutex> lock(mutex);
		while (static_cast<int>(threads.size()) < count)
			threads.emplace_back([this, t = static_cast<int>(threads.size())] { serve(t); });
		round = std::move(work);
		active = count;
		running = count;
		++generation;
		start.notify_all();
		finished.wait(lock, [&] { return running == 0; });
	}

private:
	void serve(int t)
	{
		uint64_t seen = 0;
		std::unique_lock<std::mutex> lock(mutex);
		for (;;)
		{
			start.wait(lock, [&] { return quit || generation != seen; });
			if (quit)
				return;
			seen = generation;
			if (t >= active)
				continue;
			lock.unlock();
			round(t);
			lock.lock();
			if (--running == 0)
				finished.notify_one();
		}
	}

	std::mutex mutex;
	std::condition_variable start, finished;
	std::vector<std::thread> threads;
	std::function<void(int)> round;
	uint64_t generation = 0;
	int active = 0, running = 0;
	bool quit = false;
};

/// The graph on a runtime state of its own, with the null telemetry sink.
struct EventGraph
{
	ZelRuntimeState runtime;
	CompositionState *state;
	std::vector<Entry> entries;

	EventGraph()
	{
		BenchEvents__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		BenchEvents__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		BenchEvents__installTriggerFunctions(state);
		for (uint64_t trigger = 0; trigger < 32; ++trigger)
		{
			PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, 4 * trigger), 1);
			entries.push_back(reinterpret_cast<Entry>(const_cast<void *>(zelGetPortContextTriggerFunction(port))));
		}
	}
	~EventGraph()
	{
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		BenchEvents__bindRuntimeState(nullptr);
	}
	void settle()
	{
		runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatchTimeForever);
		ZelDispatchGroup_wait(runtime.getTriggerWorkersGroup(), ZelDispatchTimeForever);
	}
	/// `threads` threads fire `perThread` events each, thread t into trigger trigger(t); returns once all have ended.
	template <class TriggerOf>
	void fire(int threads, int perThread, TriggerOf trigger)
	{
		firers.run(threads, [&](int t) {
			Entry entry = entries[trigger(t)];
			for (int i = 0; i < perThread; ++i)
				entry(i);
		});
		settle();
	}
	/// Idle between rounds; they stop with the graph.
	Firers firers;
};

// The baseline: the same three nodes as plain calls through pointers.
__attribute__((noinline)) void baselineSource(void (*fired)(BenchReal))
{
	benchmark::DoNotOptimize(fired);
}

volatile BenchReal baselineSink;

void baselineEvent(BenchReal value)
{
	void (*volatile add)(BenchReal, BenchReal, BenchReal *) = bench_add__nodeEvent;
	void (*volatile source)(void (*)(BenchReal)) = baselineSource;
	source(nullptr);
	BenchReal a, b, c;
	add(value, 1, &a);
	add(a, 2, &b);
	add(b, 3, &c);
	baselineSink = c;
}

/// Events per second of the bare call chain, measured once per process.
double baselineRate()
{
	static double rate = [] {
		constexpr int count = 2000000;
		auto start = std::chrono::steady_clock::now();
		for (int i = 0; i < count; ++i)
			baselineEvent(i);
		return count / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}();
	return rate;
}

std::atomic<double> oneTriggerRate{0};

void report(benchmark::State &state, int64_t events, bool perTriggerBaseline)
{
	state.SetItemsProcessed(events);
	state.counters["baseline/s"] = baselineRate();
	if (perTriggerBaseline && oneTriggerRate.load() > 0)
		state.counters["x_one"] = benchmark::Counter(static_cast<double>(events) / oneTriggerRate.load(), benchmark::Counter::kIsRate);
}

void BM_Events_OneTrigger(benchmark::State &state)
{
	EventGraph graph;
	constexpr int perRound = 20000;
	for (auto _ : state)
		graph.fire(1, perRound, [](int) { return 0; });
	report(state, state.iterations() * perRound, false);
}
BENCHMARK(BM_Events_OneTrigger)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Events_DisjointTriggers(benchmark::State &state)
{
	EventGraph graph;
	const int triggers = static_cast<int>(state.range(0));
	constexpr int perTrigger = 10000;
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		graph.fire(triggers, perTrigger, [](int t) { return t; });
	int64_t events = state.iterations() * triggers * perTrigger;
	if (triggers == 1)
		oneTriggerRate = events / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	report(state, events, triggers > 1);
}
BENCHMARK(BM_Events_DisjointTriggers)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Events_EightThreadsOneTrigger(benchmark::State &state)
{
	EventGraph graph;
	constexpr int perThread = 5000;
	for (auto _ : state)
		graph.fire(8, perThread, [](int) { return 0; });
	report(state, state.iterations() * 8 * perThread, true);
}
BENCHMARK(BM_Events_EightThreadsOneTrigger)->Unit(benchmark::kMillisecond)->UseRealTime();

}
