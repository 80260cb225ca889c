// Whole events through generated code: a trigger and a three-node chain
// (entry, trigger worker on the port's queue, lock set, telemetry calls,
// chain, end of the event), as the application runs them.
//
// Every figure is printed beside a baseline measured in the same run: the
// same work as a bare chain of function calls ("baseline/s"), and, for the
// runs with several triggers, the rate of one trigger ("x_one").
//
//   BM_Events_OneTrigger          one thread fires one trigger; events per CPU-second of the whole process
//   BM_Events_OneTriggerOnOneCore the same with every thread of the process kept on one CPU, so the
//                                 firing thread and the worker take turns on one core (no line
//                                 travels between cores); events per CPU-second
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

#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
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

/// Keeps every thread of the process on the CPU the constructing thread runs
/// on, while it lives: threads that exist are moved there, and threads started
/// meanwhile inherit it from the thread that starts them. Afterwards each
/// thread gets its own set of CPUs back, and a thread started meanwhile the set
/// the constructing thread had.
class OneCore
{
public:
	OneCore()
	{
		sched_getaffinity(0, sizeof(before), &before);
		int cpu = sched_getcpu();
		CPU_ZERO(&one);
		CPU_SET(cpu < 0 ? 0 : cpu, &one);
		for (pid_t thread : threads())
		{
			cpu_set_t own;
			if (sched_getaffinity(thread, sizeof(own), &own) == 0 && sched_setaffinity(thread, sizeof(one), &one) == 0)
				sets[thread] = own;
		}
		cpu_set_t now;
		if (sched_getaffinity(0, sizeof(now), &now) != 0 || !CPU_EQUAL(&now, &one))
			failed = true;
	}
	~OneCore()
	{
		for (pid_t thread : threads())
		{
			auto found = sets.find(thread);
			sched_setaffinity(thread, sizeof(cpu_set_t), found != sets.end() ? &found->second : &before);
		}
	}
	bool ok() const { return !failed; }

private:
	static std::vector<pid_t> threads()
	{
		std::vector<pid_t> ids;
		std::error_code error;
		for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task", error))
			ids.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
		return ids;
	}

	cpu_set_t before, one;
	std::map<pid_t, cpu_set_t> sets;
	bool failed = false;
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

void BM_Events_OneTriggerOnOneCore(benchmark::State &state)
{
	EventGraph graph;
	OneCore core;
	if (!core.ok())
	{
		state.SkipWithError("the process's threads could not be kept on one CPU");
		return;
	}
	constexpr int perRound = 20000;
	for (auto _ : state)
		graph.fire(1, perRound, [](int) { return 0; });
	report(state, state.iterations() * perRound, false);
}
BENCHMARK(BM_Events_OneTriggerOnOneCore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
