#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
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

}
