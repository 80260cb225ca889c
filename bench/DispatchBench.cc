#include "ZelDispatch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{

/// Blocks submitted one after the other to a single serial queue; the last
/// one of each batch signals the benchmark thread.
void BM_DispatchSerialQueueAsync(benchmark::State &state)
{
	const int64_t batch = state.range(0);
	ZelDispatchQueue queue = ZelDispatch_createSerialQueue("bench.serial");
	ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
	int64_t counter = 0; // Touched only by the queue's blocks.
	for (auto _ : state)
	{
		for (int64_t i = 1; i < batch; ++i)
			ZelDispatch_async(queue, [&counter] { ++counter; });
		ZelDispatch_async(queue, [&counter, done] {
			++counter;
			ZelDispatchSemaphore_signal(done);
		});
		ZelDispatchSemaphore_wait(done, ZelDispatchTimeForever);
	}
	benchmark::DoNotOptimize(counter);
	state.SetItemsProcessed(state.iterations() * batch);
	ZelDispatch_release(done);
	ZelDispatch_release(queue);
}
BENCHMARK(BM_DispatchSerialQueueAsync)->Arg(1)->Arg(1000)->UseRealTime();

/// A chain of hops: each block submits the next one to the same serial
/// queue, so every hop pays the full latency of an async.
struct HopChain
{
	ZelDispatchQueue queue;
	ZelDispatchSemaphore done;
	int64_t left;

	void hop()
	{
		if (--left == 0)
			ZelDispatchSemaphore_signal(done);
		else
			ZelDispatch_async(queue, [this] { hop(); });
	}
};

void BM_DispatchSerialQueueHopChain(benchmark::State &state)
{
	const int64_t hops = state.range(0);
	HopChain chain{ZelDispatch_createSerialQueue("bench.hops"), ZelDispatchSemaphore_create(0), 0};
	for (auto _ : state)
	{
		chain.left = hops;
		ZelDispatch_async(chain.queue, [&chain] { chain.hop(); });
		ZelDispatchSemaphore_wait(chain.done, ZelDispatchTimeForever);
	}
	state.SetItemsProcessed(state.iterations() * hops);
	ZelDispatch_release(chain.done);
	ZelDispatch_release(chain.queue);
}
BENCHMARK(BM_DispatchSerialQueueHopChain)->Arg(1000)->UseRealTime();

/// N blocks spread round-robin over 32 serial queues, waited for with a group.
void BM_DispatchFanOutOver32SerialQueues(benchmark::State &state)
{
	constexpr int kQueues = 32;
	const int64_t blocks = state.range(0);
	std::vector<ZelDispatchQueue> queues;
	for (int q = 0; q < kQueues; ++q)
		queues.push_back(ZelDispatch_createSerialQueue(("bench.fanout." + std::to_string(q)).c_str()));
	ZelDispatchGroup group = ZelDispatchGroup_create();
	std::atomic<int64_t> ran{0};
	for (auto _ : state)
	{
		for (int64_t i = 0; i < blocks; ++i)
			ZelDispatchGroup_async(group, queues[i % kQueues], [&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
		ZelDispatchGroup_wait(group, ZelDispatchTimeForever);
	}
	benchmark::DoNotOptimize(ran.load());
	state.SetItemsProcessed(state.iterations() * blocks);
	ZelDispatch_release(group);
	for (ZelDispatchQueue queue : queues)
		ZelDispatch_release(queue);
}
BENCHMARK(BM_DispatchFanOutOver32SerialQueues)->Arg(32)->Arg(1024)->Arg(16384)->UseRealTime();

} // namespace
