#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{

std::atomic<int> freed{0};
void countingFree(void *p)
{
	++freed;
	free(p);
}

TEST(ZelHeapConcurrencyTest, ManyThreadsRetainingAndReleasingLeaveCountsBalanced)
{
	freed = 0;
	constexpr int threadCount = 8;
	constexpr int iterations = 20000;  // enough for ThreadSanitizer to catch a missing lock
	// One value shared by every thread, and one private to each.
	void *shared = malloc(8);
	ZelRegister(shared, countingFree);
	ZelRetain(shared);

	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t)
		threads.emplace_back([shared] {
			void *own = malloc(8);
			ZelRegister(own, countingFree);
			ZelRetain(own);
			for (int i = 0; i < iterations; ++i)
			{
				ZelRetain(shared);
				ZelRetain(own);
				ZelRelease(shared);
				ZelRelease(own);
			}
			ZelRelease(own);
		});
	for (std::thread &t : threads)
		t.join();

	EXPECT_EQ(threadCount, freed.load());
	EXPECT_EQ(1, ZelHeap_getReferenceCount(shared));
	ZelRelease(shared);
	EXPECT_EQ(threadCount + 1, freed.load());
}

TEST(ZelHeapConcurrencyTest, RegisterAndFreeFromManyThreads)
{
	freed = 0;
	constexpr int threadCount = 8;
	constexpr int values = 20000;
	size_t before = ZelHeap_getRegisteredCount();
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t)
		threads.emplace_back([] {
			for (int i = 0; i < values; ++i)
			{
				void *p = malloc(16);
				ZelRegister(p, countingFree);
				ZelRetain(p);
				ZelRelease(p);
			}
		});
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(threadCount * values, freed.load());
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
}


// Values allocated on one thread and freed on others (as events are): the
// memory goes back through the shared depot and is reused, and no value ever
// shares memory with another live one.
TEST(ZelHeapConcurrencyTest, AllocatedValuesFreedOnOtherThreadsAreReusedSafely)
{
	constexpr int producers = 4;
	constexpr int perProducer = 30000;
	size_t before = ZelHeap_getRegisteredCount();
	std::atomic<int> finalized{0};
	static std::atomic<int> *counter;
	counter = &finalized;
	struct Channel
	{
		std::mutex mutex;
		std::vector<uint64_t *> values;
		bool done = false;
	};
	std::vector<std::unique_ptr<Channel>> channels;
	std::vector<std::thread> threads;
	for (int p = 0; p < producers; ++p)
	{
		channels.push_back(std::make_unique<Channel>());
		Channel *channel = channels.back().get();
		threads.emplace_back([channel, p] {
			for (int i = 0; i < perProducer; ++i)
			{
				uint64_t *value = static_cast<uint64_t *>(ZelAllocate(sizeof(uint64_t) * (1 + i % 5), [](void *v) {
					// The value is still whole when its finaliser runs.
					EXPECT_LT(*static_cast<uint64_t *>(v) >> 32, uint64_t(producers));
					++*counter;
				}));
				ASSERT_NE(nullptr, value);
				uint64_t tag = (uint64_t(p) << 32) | uint64_t(i);
				for (int w = 0; w < 1 + i % 5; ++w)
					value[w] = tag;
				ZelRetain(value);
				std::lock_guard<std::mutex> lock(channel->mutex);
				channel->values.push_back(value);
			}
			std::lock_guard<std::mutex> lock(channel->mutex);
			channel->done = true;
		});
		threads.emplace_back([channel, p] {
			for (;;)
			{
				std::vector<uint64_t *> taken;
				bool done;
				{
					std::lock_guard<std::mutex> lock(channel->mutex);
					taken.swap(channel->values);
					done = channel->done;
				}
				for (uint64_t *value : taken)
				{
					uint64_t i = value[0] & 0xffffffffu;
					ASSERT_EQ(uint64_t(p), value[0] >> 32);
					for (uint64_t w = 1; w < 1 + i % 5; ++w)
						ASSERT_EQ(value[0], value[w]) << "a live value was overwritten";
					ZelRelease(value);
				}
				if (done && taken.empty())
					return;
				if (taken.empty())
					std::this_thread::yield();
			}
		});
	}
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(producers * perProducer, finalized.load());
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
}

}

/// One thread allocates `perRound` values per round and hands them to
/// another, which releases them, round after round (as a firing thread and
/// the thread that runs its events). `allocated(value, round)` sees each
/// value on the allocating thread.
void passBlocks(int rounds, int perRound, const std::function<void(void *, int)> &allocated)
{
	std::mutex mutex;
	std::condition_variable changed;
	std::vector<void *> handed;
	bool full = false, done = false;
	std::thread freer([&] {
		std::unique_lock<std::mutex> lock(mutex);
		for (;;)
		{
			changed.wait(lock, [&] { return full || done; });
			if (!full)
				return;
			for (void *value : handed)
				ZelRelease(value);
			handed.clear();
			full = false;
			changed.notify_all();
		}
	});
	std::thread allocator([&] {
		for (int round = 0; round < rounds; ++round)
		{
			std::vector<void *> values;
			for (int i = 0; i < perRound; ++i)
			{
				void *value = ZelAllocate(100, nullptr);
				ASSERT_NE(nullptr, value);
				ZelRetain(value);
				values.push_back(value);
				allocated(value, round);
			}
			std::unique_lock<std::mutex> lock(mutex);
			handed = std::move(values);
			full = true;
			changed.notify_all();
			changed.wait(lock, [&] { return !full; });
		}
	});
	allocator.join();
	{
		std::lock_guard<std::mutex> lock(mutex);
		done = true;
	}
	changed.notify_all();
	freer.join();
}

// Blocks freed on one thread are handed out again on another: a thread that
// allocates while another frees what it allocated, round after round, keeps
// using about a round's worth of addresses, not a new set every round.
TEST(ZelHeapConcurrencyTest, BlocksFreedOnAnotherThreadAreHandedOutAgain)
{
	constexpr int rounds = 20, perRound = 4000;
	// Addresses first handed out in the second half of the rounds. Not all
	// addresses count: the depots also hold blocks that threads of earlier
	// tests left there as they ended (under load, thousands of them), handed
	// out here before any of this thread's own.
	size_t newLate = 0;
	std::set<void *> seen;
	passBlocks(rounds, perRound, [&](void *value, int round) {
		if (seen.insert(value).second && round >= rounds / 2)
			++newLate;
	});
	// Without handing them out again, each of those ten rounds would take perRound new addresses.
	EXPECT_LT(newLate, size_t(2) * perRound) << "blocks freed on the other thread were not handed out again";
}

// Pairs of threads that pass blocks keep their own: a freed block goes back
// to the thread that allocated it, so no pair's allocating thread is handed
// blocks the other pair has used. Both pairs run at once, so each one's
// freed blocks are there while the other allocates.
TEST(ZelHeapConcurrencyTest, PairsOfThreadsPassingBlocksKeepTheirOwn)
{
	constexpr int rounds = 10, perRound = 2000;
	std::set<void *> seen[2];
	std::vector<std::thread> pairs;
	for (std::set<void *> &own : seen)
		pairs.emplace_back([&own] { passBlocks(rounds, perRound, [&own](void *value, int) { own.insert(value); }); });
	for (std::thread &pair : pairs)
		pair.join();
	size_t shared = 0;
	for (void *value : seen[0])
		shared += seen[1].count(value);
	// Each pair reuses its own: about a round's worth of addresses, none of the other's.
	EXPECT_LT(seen[0].size(), size_t(2) * perRound);
	EXPECT_LT(seen[1].size(), size_t(2) * perRound);
	EXPECT_EQ(0u, shared) << "a pair's allocating thread was handed blocks the other pair had used";
}

// The count of registered values holds what threads that have ended
// registered and freed, whichever thread frees the values.
TEST(ZelHeapConcurrencyTest, TheRegisteredCountKeepsWhatEndedThreadsDid)
{
	constexpr int threadCount = 6;
	constexpr int perThread = 500;
	size_t before = ZelHeap_getRegisteredCount();
	std::vector<void *> values(threadCount * perThread);
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t)
		threads.emplace_back([&values, t] {
			for (int i = 0; i < perThread; ++i)
			{
				// Small values in blocks and large ones in the side table.
				void *value = ZelAllocate(i % 2 ? 32 : 10000, nullptr);
				ZelRetain(value);
				values[t * perThread + i] = value;
			}
		});
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(before + values.size(), ZelHeap_getRegisteredCount());

	// Released half here and half on threads that end.
	for (size_t i = 0; i < values.size() / 2; ++i)
		ZelRelease(values[i]);
	std::thread([&values] {
		for (size_t i = values.size() / 2; i < values.size(); ++i)
			ZelRelease(values[i]);
	}).join();
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
}

// A thread takes a chunk of its own for a size the first time it needs one,
// unless a thread that ended has left the rest of its chunk: then it carves
// from that. So a program whose threads come and go (the pool's do) carves
// them all from a few chunks, and once it has had as many threads as there
// are depots, the threads after find their blocks in their depots.
TEST(ZelHeapConcurrencyTest, ThreadsThatComeAndGoStopTakingNewChunks)
{
	constexpr int threadsPerRound = 200;
	std::set<uintptr_t> chunks[2];
	for (int round = 0; round < 2; ++round)
		for (int t = 0; t < threadsPerRound; ++t)
			std::thread([&chunks, round] {
				for (size_t size : {40, 700, 3000})
				{
					void *value = ZelAllocate(size, nullptr);
					ASSERT_NE(nullptr, value);
					chunks[round].insert(reinterpret_cast<uintptr_t>(value) >> 20);
					ZelRetain(value);
					ZelRelease(value);
				}
			}).join();
	size_t fresh = 0;
	for (uintptr_t chunk : chunks[1])
		fresh += chunks[0].count(chunk) ? 0 : 1;
	// A chunk per thread and size would be hundreds.
	EXPECT_LT(chunks[0].size(), 16u) << "threads took chunks of their own where ended threads had left theirs";
	EXPECT_LE(fresh, 2u) << "the second round's threads took new chunks";
}

// A thread that starts after another ended takes its depot, and with it the
// blocks that went back there: threads that come and go one after another
// (the pool's do, several times a second) hand out the same blocks again
// instead of carving new ones each time.
TEST(ZelHeapConcurrencyTest, ThreadsThatComeAndGoHandOutTheBlocksOfThoseThatEnded)
{
	constexpr int threadCount = 100, perThread = 200;
	std::set<void *> seen;
	for (int t = 0; t < threadCount; ++t)
		std::thread([&seen] {
			std::vector<void *> values;
			for (int i = 0; i < perThread; ++i)
			{
				void *value = ZelAllocate(48, nullptr);
				ASSERT_NE(nullptr, value);
				ZelRetain(value);
				values.push_back(value);
				seen.insert(value);
			}
			for (void *value : values)
				ZelRelease(value);
		}).join();
	// A depot per thread would give each of the first 64 threads blocks of its own: thousands of addresses.
	EXPECT_LT(seen.size(), size_t(10) * perThread) << "threads that came after others ended did not reuse their blocks";
}
