// Dispatch: serial queues, beside the plain form of the same thing measured
// in the same run (one thread draining a std::deque under a mutex and a
// condition variable), before and after a burst has left idle pool threads.
// The serial-queue runs measure the plain queue again right after themselves
// ("baseline/s") and print their ratio to it ("x_baseline"), so the two are
// compared under the same load of a shared machine.

#include "ZelDispatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

/// The baseline: a thread of its own that runs blocks from a locked deque.
class MutexCondvarQueue
{
public:
	MutexCondvarQueue() : worker([this] { run(); }) {}
	~MutexCondvarQueue()
	{
		async({});
		worker.join();
	}
	/// An empty block ends the thread.
	void async(std::function<void()> block)
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			blocks.push_back(std::move(block));
		}
		posted.notify_one();
	}

private:
	void run()
	{
		for (;;)
		{
			std::function<void()> block;
			{
				std::unique_lock<std::mutex> lock(mutex);
				posted.wait(lock, [this] { return !blocks.empty(); });
				block = std::move(blocks.front());
				blocks.pop_front();
			}
			if (!block)
				return;
			block();
		}
	}
	std::mutex mutex;
	std::condition_variable posted;
	std::deque<std::function<void()>> blocks;
	std::thread worker;
};

/// One batch of blocks through `async`; the last block signals `done`.
template <class Async>
void runBatch(int64_t batch, int64_t &counter, ZelDispatchSemaphore done, Async &async)
{
	for (int64_t i = 1; i < batch; ++i)
		async([&counter] { ++counter; });
	async([&counter, done] {
		++counter;
		ZelDispatchSemaphore_signal(done);
	});
	ZelDispatchSemaphore_wait(done, ZelDispatchTimeForever);
}

/// Batches of blocks through `async`, as many as the benchmark asks for.
template <class Async>
void runBatches(benchmark::State &state, Async async)
{
	const int64_t batch = state.range(0);
	ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
	int64_t counter = 0; // Touched only by the queue's blocks.
	for (auto _ : state)
		runBatch(batch, counter, done, async);
	benchmark::DoNotOptimize(counter);
	state.SetItemsProcessed(state.iterations() * batch);
	ZelDispatch_release(done);
}

/// Blocks per second through the baseline queue, the same batches as the
/// benchmark just ran, measured right after it (so under the same load).
double baselineRate(const benchmark::State &state)
{
	const int64_t batch = state.range(0);
	const int64_t batches = std::max<int64_t>(1, std::min<int64_t>(state.iterations(), 2000000 / batch));
	MutexCondvarQueue queue;
	auto async = [&queue](std::function<void()> block) { queue.async(std::move(block)); };
	ZelDispatchSemaphore done = ZelDispatchSemaphore_create(0);
	int64_t counter = 0;
	auto start = std::chrono::steady_clock::now();
	for (int64_t i = 0; i < batches; ++i)
		runBatch(batch, counter, done, async);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	benchmark::DoNotOptimize(counter);
	ZelDispatch_release(done);
	return static_cast<double>(batches * batch) / seconds;
}

void BM_MutexCondvarQueueAsync(benchmark::State &state)
{
	MutexCondvarQueue queue;
	runBatches(state, [&queue](std::function<void()> block) { queue.async(std::move(block)); });
}
BENCHMARK(BM_MutexCondvarQueueAsync)->Arg(1)->Arg(1000)->UseRealTime();

/// Blocks submitted one after the other to a single serial queue.
void BM_DispatchSerialQueueAsync(benchmark::State &state)
{
	ZelDispatchQueue queue = ZelDispatch_createSerialQueue("bench.serial");
	auto start = std::chrono::steady_clock::now();
	runBatches(state, [queue](ZelDispatchBlock block) { ZelDispatch_async(queue, std::move(block)); });
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	ZelDispatch_release(queue);
	double rate = static_cast<double>(state.iterations() * state.range(0)) / seconds;
	double baseline = baselineRate(state);
	state.counters["baseline/s"] = baseline;
	state.counters["x_baseline"] = rate / baseline;
}
BENCHMARK(BM_DispatchSerialQueueAsync)->Arg(1)->Arg(1000)->UseRealTime();

/// The same after a burst of blocking work on the global queue has grown the
/// pool: its threads now sit idle, ready to be woken.
void BM_DispatchSerialQueueAsyncAfterBurst(benchmark::State &state)
{
	ZelDispatchGroup burst = ZelDispatchGroup_create();
	for (int i = 0; i < 64; ++i)
		ZelDispatchGroup_async(burst, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default),
							   [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
	ZelDispatchGroup_wait(burst, ZelDispatchTimeForever);
	ZelDispatch_release(burst);
	state.counters["pool_threads"] = static_cast<double>(ZelDispatch_getPoolThreadCount());
	BM_DispatchSerialQueueAsync(state);
}
BENCHMARK(BM_DispatchSerialQueueAsyncAfterBurst)->Arg(1)->Arg(1000)->UseRealTime();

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
