// Trigger sets: address order, no duplicates, removal, the fired value's
// ownership, and firing from several threads.

#include "ZelHeap.h"
#include "ZelTriggerSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

// Shared log of the triggers in the order they ran. Each one adds its own thousand to the fired
// value, so 2005 means that second ran with 5.
std::vector<int> calls;

void first(int value)
{
	calls.push_back(1000 + value);
}
void second(int value)
{
	calls.push_back(2000 + value);
}
void third(int value)
{
	calls.push_back(3000 + value);
}

/// The triggers sorted by address, as the set must call them.
std::vector<void (*)(int)> byAddress(std::vector<void (*)(int)> triggers)
{
	// The built-in < on pointers to unrelated functions has no specified result, so the addresses
	// are compared as integers.
	std::sort(triggers.begin(), triggers.end(),
			  [](auto a, auto b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
	return triggers;
}

int codeOf(void (*trigger)(int))
{
	return trigger == first ? 1000 : trigger == second ? 2000 : 3000;
}

}

TEST(ZelTriggerSet, FiresOnceEachInAddressOrder)
{
	ZelTriggerSet<int> set;
	EXPECT_EQ(set.size(), 0);
	calls.clear();
	set.fire(1);
	EXPECT_TRUE(calls.empty());

	// Registered highest address first, and one of them twice.
	std::vector<void (*)(int)> ordered = byAddress({first, second, third});
	set.addTrigger(ordered[2]);
	set.addTrigger(ordered[0]);
	set.addTrigger(ordered[1]);
	set.addTrigger(ordered[2]);
	EXPECT_EQ(set.size(), 3);
	// The log is still empty here, because fire(1) reached no trigger.
	set.fire(5);
	EXPECT_EQ(calls, (std::vector<int>{codeOf(ordered[0]) + 5, codeOf(ordered[1]) + 5, codeOf(ordered[2]) + 5}));

	// One removal removes a trigger added twice; removing an absent one changes nothing.
	set.removeTrigger(ordered[2]);
	set.removeTrigger(ordered[2]);
	EXPECT_EQ(set.size(), 2);
	calls.clear();
	set.fire(7);
	EXPECT_EQ(calls, (std::vector<int>{codeOf(ordered[0]) + 7, codeOf(ordered[1]) + 7}));
}

namespace
{

using Block = char *;
std::atomic<int> freed{0};
void freeBlock(void *block)
{
	free(block);
	++freed;
}
void retainBlock(Block block)
{
	ZelRetain(block);
}
void releaseBlock(Block block)
{
	ZelRelease(block);
}
Block kept = nullptr;
void keep(Block block)
{
	// Without this reference the block would be freed when fire lets go of it, and kept would
	// dangle.
	ZelRetain(block);
	kept = block;
}
void look(Block)
{
}

Block newBlock()
{
	Block block = static_cast<Block>(malloc(4));
	ZelRegister(block, freeBlock);
	return block;
}

}

TEST(ZelTriggerSet, NewValuesAreFreedUnlessATriggerKeepsThem)
{
	ZelTriggerSet<Block> set(retainBlock, releaseBlock);
	freed = 0;
	set.fire(newBlock());
	EXPECT_EQ(freed, 1) << "a value fired into an empty set is released";

	set.addTrigger(look);
	set.fire(newBlock());
	EXPECT_EQ(freed, 2);

	set.addTrigger(keep);
	set.fire(newBlock());
	EXPECT_EQ(freed, 2);
	ASSERT_NE(kept, nullptr);
	// Once fire has returned, the reference taken by keep is the only one left, so the release
	// below frees the block.
	EXPECT_EQ(ZelHeap_getReferenceCount(kept), 1);
	ZelRelease(kept);
	EXPECT_EQ(freed, 3);
}

namespace
{
std::atomic<int> counted{0};
void count(int)
{
	++counted;
}
void countTwice(int)
{
	counted += 2;
}
}

TEST(ZelTriggerSet, OperationsFromManyThreadsAreSerialised)
{
	ZelTriggerSet<int> set;
	counted = 0;
	set.addTrigger(count);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&] {
			for (int i = 0; i < 200; ++i)
			{
				set.fire(i);
				set.addTrigger(countTwice);
				set.removeTrigger(countTwice);
				// No thread removes count, so the size is at least 1 even while others add and
				// remove countTwice.
				EXPECT_GE(set.size(), 1);
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	// count alone gives 4 × 200 = 800. A fire may also meet a countTwice that another thread has
	// just added, so only the lower bound is certain.
	EXPECT_GE(counted, 800);
	// Each thread's last change to the set removes countTwice, which leaves count alone after the
	// joins.
	EXPECT_EQ(set.size(), 1);
}
