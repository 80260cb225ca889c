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
//   BM_Events_DisjointTriggers/K  K threads each fire their own trigger (disjoint lock sets), in bursts
//                                 of 10,000 events each from idle; events per second. Beside x_one,
//                                 "bare_x_one" and "bare/s": K pairs of plain threads each passing a burst
//                                 of as many payloads of an event's size, against one pair (BarePairs)
//   BM_Events_DisjointTriggersFlowing/K  the same with the events flowing: each thread fires for the
//                                 whole of a 50 ms round, keeping at most about 1,024 of its events
//                                 waiting (its trigger's worker keeps up, as in a program); events per
//                                 second, all K triggers' events over the same time. Beside x_one,
//                                 "bare_x_one": the same for K pairs of plain threads handing payloads of
//                                 an event's size to each other, against one pair (what the machine
//                                 itself gives K independent hand-overs; see BarePairs), and "bare/s",
//                                 the K pairs' rate
//   BM_Events_EightThreadsOneTrigger  eight threads fire the same trigger
//
// The firing threads are started once per benchmark and kept for all its
// rounds, as the application's firing threads are long-lived: a thread
// started per round would add its start, its exit and its fresh per-thread
// caches to every round's events. In a burst the firing threads run ahead of
// the workers (a firing thread is about three times as fast as its
// trigger's worker), and its start and end (waking the firing threads and the
// pool's threads: some milliseconds in all on a virtual machine) count in its
// rate. The flowing runs make a round's start and end weigh little beside
// its events and build up no backlog of event blocks larger than the caches
// (a firing thread unchecked would keep some 60,000 blocks waiting). Their
// rounds last a fixed time rather than a fixed number of events: on a
// virtual machine a line passed between two processors costs up to eight
// times more on some pairs of them than on others, at the host's whim, so
// the triggers of one round run at rates up to twice apart, and a round of
// so many events each would end with its slowest trigger while the others'
// processors stood idle.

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
#include <memory>
#include <functional>
#include <thread>
#include <vector>

namespace
{

typedef void (*Entry)(BenchReal);

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#endif
}

/// Threads that fire, started on first use and kept until the benchmark ends.
/// A round starts every thread at once: they wait on an atomic generation,
/// which wakes them all together, not on a condition variable, whose
/// waiters each take its mutex in turn as they wake (a chain of wake-ups,
/// one after another, that would add up to milliseconds to a round's start).
class Firers
{
public:
	~Firers()
	{
		quit.store(true);
		generation.fetch_add(1);
		generation.notify_all();
		for (std::thread &thread : threads)
			thread.join();
	}
	/// Runs work(t) on threads t = 0 .. count - 1 at once; returns when all have returned.
	void run(int count, std::function<void(int)> work)
	{
		while (static_cast<int>(threads.size()) < count)
			threads.emplace_back([this, t = static_cast<int>(threads.size()), seen = generation.load()] { serve(t, seen); });
		round = std::move(work);
		active.store(count);
		running.store(count);
		generation.fetch_add(1);
		generation.notify_all();
		for (int left = running.load(); left != 0; left = running.load())
			running.wait(left);
	}

private:
	void serve(int t, uint64_t seen)
	{
		for (;;)
		{
			generation.wait(seen);
			seen = generation.load();
			if (quit.load())
				return;
			if (t >= active.load())
				continue;
			round(t);
			if (running.fetch_sub(1) == 1)
				running.notify_one();
		}
	}

	std::vector<std::thread> threads;
	std::function<void(int)> round;  ///< Written before the generation moves on; read after.
	std::atomic<int> active{0};
	std::atomic<uint64_t> generation{0};
	std::atomic<int> running{0};
	std::atomic<bool> quit{false};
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
	/// Per trigger: the output of the last node of its chain (value + 6 once
	/// the event with that value has run), and the value its next event fires.
	std::vector<const BenchReal *> sums;
	std::vector<BenchReal> next;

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
			// Port 3 of C<i>: its sum (after refresh, a and b).
			sums.push_back(static_cast<const BenchReal *>(zelGetPortContextData(zelGetNodeContextPortContext(zelGetNodeContext(state, 4 * trigger + 3), 3))));
		}
		next.assign(entries.size(), 0);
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
	/// The value of the last event of `trigger` whose chain has run.
	BenchReal ranUpTo(size_t trigger) const
	{
		return std::atomic_ref<BenchReal>(*const_cast<BenchReal *>(sums[trigger])).load(std::memory_order_relaxed) - 6;
	}
	/// `threads` threads fire `perThread` events each, thread t into trigger trigger(t); returns once all have ended.
	template <class TriggerOf>
	void fire(int threads, int perThread, TriggerOf trigger)
	{
		// Each thread's values follow those fired before, its trigger's earlier threads' among them.
		std::vector<BenchReal> firsts(threads);
		for (int t = 0; t < threads; ++t)
		{
			firsts[t] = next[trigger(t)];
			next[trigger(t)] += perThread;
		}
		firers.run(threads, [&](int t) {
			size_t index = trigger(t);
			Entry entry = entries[index];
			BenchReal first = firsts[t];
			for (int i = 0; i < perThread; ++i)
				entry(first + i);
		});
		settle();
	}
	/// Thread t fires trigger t until `length` has passed, keeping at most
	/// about `ahead` of its events waiting to run: the events flow as they do
	/// in a program, where the trigger's worker keeps up, without a backlog of
	/// many megabytes that leaves the caches. Returns the number of events
	/// fired, once all have ended.
	int64_t flow(int threads, std::chrono::steady_clock::duration length, int ahead)
	{
		std::vector<int64_t> fired(static_cast<size_t>(threads), 0);
		const auto end = std::chrono::steady_clock::now() + length;
		firers.run(threads, [&](int t) {
			const size_t index = static_cast<size_t>(t);
			Entry entry = entries[index];
			const BenchReal first = next[index];
			int64_t i = 0;
			for (;; ++i)
			{
				// Looking seldom, to leave the worker the line it writes for every event.
				if (i % 64 == 0)
				{
					if (std::chrono::steady_clock::now() >= end)
						break;
					if (first + i - ranUpTo(index) > ahead)
						while (first + i - ranUpTo(index) > ahead / 2)
							for (int k = 0; k < 256; ++k)
								pause();
				}
				entry(first + i);
			}
			fired[index] = i;
		});
		settle();
		int64_t total = 0;
		for (int t = 0; t < threads; ++t)
		{
			next[static_cast<size_t>(t)] += fired[static_cast<size_t>(t)];
			total += fired[static_cast<size_t>(t)];
		}
		return total;
	}
	/// True when the last event fired into each of the first `triggers` triggers
	/// has run its chain (each fired by one thread: its events run in order).
	bool ranAll(int triggers) const
	{
		for (int t = 0; t < triggers; ++t)
			if (ranUpTo(t) != next[t] - 1)
				return false;
		return true;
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

/// The machine's own scaling, beside that of the triggers: K pairs of plain
/// threads, in each one thread writing payloads of an event's size (its
/// block and its queue entry, five cache lines) into a ring of its own and
/// the other reading them and adding as the chain does, either at most
/// `ahead` waiting for a fixed time, or a burst of a given count. The pairs
/// share nothing, so K of them run at K times one pair's rate unless the
/// machine ties them together (in a burst, K backlogs of some megabytes each
/// share the caches). On a virtual machine whose processors the host moves
/// among its cores, a line costs several times more between some pairs of
/// processors than between others, so one pair's rate depends on where its
/// two threads happen to run, while K pairs meet the slow places and the
/// fast ones in proportion.
class BarePairs
{
public:
	/// Payloads per second of `pairs` pairs passing payloads for `length`
	/// (threads started outside the timing); 0 when a payload went missing.
	static double rate(int pairs, std::chrono::steady_clock::duration length, int ahead)
	{
		std::chrono::steady_clock::time_point end;  ///< Written before the start, read after it.
		return run(pairs, static_cast<size_t>(ahead), [&end, length](std::chrono::steady_clock::time_point start) { end = start + length; },
				   [&end](size_t t) { return t % 64 != 0 || std::chrono::steady_clock::now() < end; });
	}
	/// The same in a burst: each pair passes `count` payloads, as many as its
	/// ring holds (as a burst's events all wait in their queue if need be),
	/// and the time is that of the last pair to finish.
	static double burstRate(int pairs, size_t count)
	{
		return run(pairs, count, [](std::chrono::steady_clock::time_point) {}, [count](size_t t) { return t < count; });
	}

private:
	/// Starts `pairs` pairs on rings of `size` payloads, each producer
	/// writing payload t while more(t); once all threads are waiting,
	/// started(start) runs and they go. Payloads per second, 0 when one went missing.
	template <class Started, class More>
	static double run(int pairs, size_t size, Started started, More more)
	{
		std::vector<Ring *> rings;
		for (int p = 0; p < pairs; ++p)
			rings.push_back(&ring(static_cast<size_t>(p), size));
		std::atomic<int> ready{0};
		std::atomic<bool> go{false};
		std::vector<std::thread> threads;
		for (int p = 0; p < pairs; ++p)
		{
			Ring *used = rings[static_cast<size_t>(p)];
			threads.emplace_back([&, used] {
				startTogether(ready, go);
				used->produce(more);
			});
			threads.emplace_back([&, used] {
				startTogether(ready, go);
				used->consume();
			});
		}
		while (ready.load() != 2 * pairs)
			std::this_thread::yield();
		auto start = std::chrono::steady_clock::now();
		started(start);
		go.store(true);
		for (std::thread &thread : threads)
			thread.join();
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		double payloads = 0;
		for (const Ring *used : rings)
		{
			if (used->sum != expectedSum(used->produced))
				return 0;
			payloads += static_cast<double>(used->produced);
		}
		return payloads / seconds;
	}
	struct Payload
	{
		double values[40];  ///< five lines; one value of each is read
	};
	/// A single-producer, single-consumer ring. Each side publishes its
	/// position seldom (the consumer every 64 payloads, as the firing threads
	/// look at their workers' progress), and reads the other's only when it
	/// has run out of room or payloads.
	struct Ring
	{
		explicit Ring(size_t size) : slots(size) {}
		void empty()
		{
			tail.store(0);
			head.store(0);
			finished.store(false);
			produced = 0;
			sum = 0;
		}
		template <class More>
		void produce(More more)
		{
			size_t seenHead = 0;
			size_t t = 0;
			for (; more(t); ++t)
			{
				for (unsigned spins = 0; t - seenHead >= slots.size(); seenHead = head.load(std::memory_order_acquire))
					wait(spins);
				Payload &payload = slots[t % slots.size()];
				for (double &value : payload.values)
					value = static_cast<double>(t);
				tail.store(t + 1, std::memory_order_release);
			}
			produced = t;
			finished.store(true, std::memory_order_release);
		}
		void consume()
		{
			size_t seenTail = 0;
			double total = 0;
			for (size_t h = 0;; ++h)
			{
				bool more = true;
				for (unsigned spins = 0; more && h >= seenTail; wait(spins))
				{
					// The last payload's tail is stored before `finished`.
					bool last = finished.load(std::memory_order_acquire);
					seenTail = tail.load(std::memory_order_acquire);
					more = !last || h < seenTail;
					if (h < seenTail)
						break;
				}
				if (!more)
					break;
				const Payload &payload = slots[h % slots.size()];
				double value = payload.values[0] + payload.values[8] + payload.values[16] + payload.values[24] + payload.values[32];
				BenchReal a, b, c;
				bench_add__nodeEvent(value / 5, 1, &a);
				bench_add__nodeEvent(a, 2, &b);
				bench_add__nodeEvent(b, 3, &c);
				total += c - 6;
				if ((h + 1) % 64 == 0)
					head.store(h + 1, std::memory_order_release);
			}
			sum = total;
		}
		/// Spins a while, then lets other threads run (more threads than processors at 16 pairs and more).
		static void wait(unsigned &spins)
		{
			if (++spins < 1024)
				pause();
			else
				std::this_thread::yield();
		}
		std::vector<Payload> slots;
		alignas(64) std::atomic<size_t> tail{0};
		std::atomic<bool> finished{false};
		size_t produced = 0;  ///< Written before `finished`.
		alignas(64) std::atomic<size_t> head{0};
		alignas(64) double sum = 0;
	};
	/// Pair p's ring, emptied, with room for `size` payloads. Kept from one
	/// run to the next, as the events' blocks are from one round to the next,
	/// so a run writes payloads where the last one read them rather than into
	/// memory fresh from the system.
	static Ring &ring(size_t p, size_t size)
	{
		static std::vector<std::unique_ptr<Ring>> rings;
		if (rings.size() <= p)
			rings.resize(p + 1);
		if (!rings[p] || rings[p]->slots.size() != size)
			rings[p] = std::make_unique<Ring>(size);
		else
			rings[p]->empty();
		return *rings[p];
	}
	static void startTogether(std::atomic<int> &ready, std::atomic<bool> &go)
	{
		ready.fetch_add(1);
		while (!go.load())
			pause();
	}
	static double expectedSum(size_t count) { return static_cast<double>(count) * (static_cast<double>(count) - 1) / 2; }
};

/// The rates of one trigger, in bursts and flowing, once measured.
std::atomic<double> oneTriggerBurstRate{0}, oneTriggerFlowingRate{0};

/// With `one`, the rate is also given as a multiple of that rate of one trigger ("x_one").
void report(benchmark::State &state, int64_t events, const std::atomic<double> *one)
{
	state.SetItemsProcessed(events);
	state.counters["baseline/s"] = baselineRate();
	if (one && one->load() > 0)
		state.counters["x_one"] = benchmark::Counter(static_cast<double>(events) / one->load(), benchmark::Counter::kIsRate);
}

void BM_Events_OneTrigger(benchmark::State &state)
{
	EventGraph graph;
	constexpr int perRound = 20000;
	for (auto _ : state)
		graph.fire(1, perRound, [](int) { return 0; });
	report(state, state.iterations() * perRound, nullptr);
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
	report(state, state.iterations() * perRound, nullptr);
}
BENCHMARK(BM_Events_OneTriggerOnOneCore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

/// K threads fire into their own triggers per round: `perTrigger` events each
/// from idle (a burst), or, with `ahead`, for `length` with at most `ahead` waiting each.
void disjointTriggers(benchmark::State &state, int perTrigger, int ahead, std::chrono::steady_clock::duration length,
					  std::atomic<double> &oneTriggerRate)
{
	EventGraph graph;
	const int triggers = static_cast<int>(state.range(0));
	int64_t events = 0;
	auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		if (ahead)
			events += graph.flow(triggers, length, ahead);
		else
		{
			graph.fire(triggers, perTrigger, [](int t) { return t; });
			events += static_cast<int64_t>(triggers) * perTrigger;
		}
	}
	if (!graph.ranAll(triggers))
	{
		state.SkipWithError("an event's chain did not run");
		return;
	}
	if (triggers == 1)
		oneTriggerRate = static_cast<double>(events) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	report(state, events, triggers > 1 ? &oneTriggerRate : nullptr);
	if (triggers > 1)
	{
		// One pair and K pairs in turn, several times each, so both meet the
		// same machine (a burst is over in milliseconds: it takes more of them).
		const int rounds = ahead ? 3 : 20;
		auto bare = [&](int pairs) {
			return ahead ? BarePairs::rate(pairs, length, ahead) : BarePairs::burstRate(pairs, static_cast<size_t>(perTrigger));
		};
		double one = 0, many = 0;
		bool counted = true;
		for (int round = 0; round < rounds; ++round)
		{
			double oneRate = bare(1), manyRate = bare(triggers);
			counted = counted && oneRate > 0 && manyRate > 0;
			one += oneRate;
			many += manyRate;
		}
		if (!counted)
		{
			state.SkipWithError("a bare hand-over lost a payload");
			return;
		}
		state.counters["bare/s"] = many / rounds;
		state.counters["bare_x_one"] = many / one;
	}
}

void BM_Events_DisjointTriggers(benchmark::State &state)
{
	disjointTriggers(state, 10000, 0, {}, oneTriggerBurstRate);
}
BENCHMARK(BM_Events_DisjointTriggers)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Events_DisjointTriggersFlowing(benchmark::State &state)
{
	disjointTriggers(state, 0, 1024, std::chrono::milliseconds(50), oneTriggerFlowingRate);
}
BENCHMARK(BM_Events_DisjointTriggersFlowing)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Events_EightThreadsOneTrigger(benchmark::State &state)
{
	EventGraph graph;
	constexpr int perThread = 5000;
	for (auto _ : state)
		graph.fire(8, perThread, [](int) { return 0; });
	report(state, state.iterations() * 8 * perThread, &oneTriggerBurstRate);
}
BENCHMARK(BM_Events_EightThreadsOneTrigger)->Unit(benchmark::kMillisecond)->UseRealTime();

}
