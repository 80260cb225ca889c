// Reference counting: retain/release pairs per second, on one value (registered,
// or allocated by the heap) and spread over many values from several threads, beside the same pairs on a
// plain std::atomic counter measured in the same run ("baseline/s", and the
// ratio "x_atomic" on one thread).

#include "ZelHeap.h"
#include "ZelHeapInline.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{

std::atomic<int> plainCounter{1};

/// Increment/decrement pairs per second on a plain atomic, on one thread.
double measureAtomicPairRate()
{
	constexpr int pairs = 20000000;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < pairs; ++i)
	{
		plainCounter.fetch_add(1, std::memory_order_relaxed);
		plainCounter.fetch_sub(1, std::memory_order_acq_rel);
	}
	return pairs / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The rate measured once per process, for the runs on several threads.
double atomicPairRate()
{
	static double rate = measureAtomicPairRate();
	return rate;
}

/// On one thread the baseline is measured again right after the run, so that
/// the ratio compares the two under the same load of a shared machine.
void reportAgainstAtomic(benchmark::State &state)
{
	state.SetItemsProcessed(state.iterations());
	double baseline = state.threads() == 1 ? measureAtomicPairRate() : atomicPairRate();
	state.counters["baseline/s"] = benchmark::Counter(baseline, benchmark::Counter::kAvgThreads);
	if (state.threads() == 1)
		state.counters["x_atomic"] = benchmark::Counter(static_cast<double>(state.iterations()) / baseline, benchmark::Counter::kIsRate);
}

/// Pairs through `Retain` and `Release`: the exported functions, or the
/// inline ones hot code inside the program uses.
template <int (*Retain)(const void *) = ZelRetain, int (*Release)(const void *) = ZelRelease>
void retainReleasePairs(benchmark::State &state, void *value)
{
	atomicPairRate();
	for (auto _ : state)
	{
		Retain(value);
		Release(value);
	}
	reportAgainstAtomic(state);
}

/// The baseline itself, at the same thread counts as the pairs below.
void AtomicCounterPair(benchmark::State &state)
{
	static std::atomic<int> counter{1};
	for (auto _ : state)
	{
		counter.fetch_add(1, std::memory_order_relaxed);
		counter.fetch_sub(1, std::memory_order_acq_rel);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AtomicCounterPair)->Threads(1)->Threads(8);

void RetainReleasePair(benchmark::State &state)
{
	static void *value = [] {
		void *p = malloc(16);
		ZelRegister(p, free);
		ZelRetain(p);
		return p;
	}();
	retainReleasePairs(state, value);
}
BENCHMARK(RetainReleasePair)->Threads(1)->Threads(8);

/// The same pairs on a value the heap allocated (its count in a header word).
void *allocatedValue()
{
	static void *value = [] {
		void *p = ZelAllocate(16, nullptr);
		ZelRetain(p);
		return p;
	}();
	return value;
}

void RetainReleasePairAllocated(benchmark::State &state)
{
	retainReleasePairs(state, allocatedValue());
}
BENCHMARK(RetainReleasePairAllocated)->Threads(1)->Threads(8);

void RetainReleasePairAllocatedInline(benchmark::State &state)
{
	retainReleasePairs<zel::heap::retain, zel::heap::release>(state, allocatedValue());
}
BENCHMARK(RetainReleasePairAllocatedInline)->Threads(1)->Threads(8);

void RetainReleaseManyValues(benchmark::State &state)
{
	std::vector<void *> values(1024);
	for (void *&v : values)
	{
		v = malloc(16);
		ZelRegister(v, free);
		ZelRetain(v);
	}
	size_t i = 0;
	atomicPairRate();
	for (auto _ : state)
	{
		void *v = values[i++ & 1023];
		ZelRetain(v);
		ZelRelease(v);
	}
	reportAgainstAtomic(state);
	for (void *v : values)
		ZelRelease(v);
}
BENCHMARK(RetainReleaseManyValues)->Threads(1)->Threads(8);

void RegisterAndFree(benchmark::State &state)
{
	for (auto _ : state)
	{
		void *p = malloc(16);
		ZelRegister(p, free);
		ZelRetain(p);
		ZelRelease(p);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RegisterAndFree);

/// The heap's own values: allocate, retain, release (and so free).
void AllocateAndFree(benchmark::State &state)
{
	for (auto _ : state)
	{
		void *p = ZelAllocate(16, nullptr);
		ZelRetain(p);
		ZelRelease(p);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AllocateAndFree);

}
