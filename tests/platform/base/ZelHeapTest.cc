#include "ZelHeap.h"
#include "ZelHeapInline.h"
#include "ZelLog.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace
{

int freedCount = 0;
void countingFree(void *p)
{
	++freedCount;
	free(p);
}

// A value whose deallocator releases the values it holds.
struct Holder
{
	void *held[2];
};
void freeHolder(void *p)
{
	Holder *h = static_cast<Holder *>(p);
	ZelRelease(h->held[0]);
	ZelRelease(h->held[1]);
	++freedCount;
	free(h);
}

class ZelHeapTest : public testing::Test
{
protected:
	void SetUp() override { freedCount = 0; }
};

TEST_F(ZelHeapTest, FreedExactlyOnceByTheReleaseThatReachesZero)
{
	void *p = malloc(16);
	size_t before = ZelHeap_getRegisteredCount();
	ASSERT_EQ(0, ZelRegister(p, countingFree));
	EXPECT_EQ(before + 1, ZelHeap_getRegisteredCount());
	EXPECT_EQ(0, ZelHeap_getReferenceCount(p));

	EXPECT_EQ(1, ZelRetain(p));
	EXPECT_EQ(2, ZelRetain(p));
	EXPECT_EQ(1, ZelRelease(p));
	EXPECT_EQ(0, freedCount);
	EXPECT_EQ(0, ZelRelease(p));
	EXPECT_EQ(1, freedCount);
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
	EXPECT_EQ(-1, ZelHeap_getReferenceCount(p));
}

TEST_F(ZelHeapTest, RetainThenReleaseFreesAValueOfCountZero)
{
	void *p = malloc(8);
	ZelRegister(p, countingFree);
	ZelRetain(p);
	ZelRelease(p);
	EXPECT_EQ(1, freedCount);
}

TEST_F(ZelHeapTest, NullIsIgnoredWithoutLogging)
{
	LogCapture log;
	EXPECT_EQ(-1, ZelRetain(nullptr));
	EXPECT_EQ(-1, ZelRelease(nullptr));
	EXPECT_TRUE(log.lines().empty());
}

TEST_F(ZelHeapTest, UnregisteredPointerLogsOneLineAndChangesNothing)
{
	int onStack = 0;
	size_t before = ZelHeap_getRegisteredCount();
	LogCapture log;
	EXPECT_EQ(-1, ZelRelease(&onStack));
	ASSERT_EQ(1u, log.lines().size());
	EXPECT_EQ(0u, log.lines()[0].message.find("Error: "));
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
}

TEST_F(ZelHeapTest, DeallocatorMayReleaseOtherValues)
{
	void *a = malloc(4), *b = malloc(4);
	ZelRegister(a, countingFree);
	ZelRegister(b, countingFree);
	Holder *h = static_cast<Holder *>(malloc(sizeof(Holder)));
	h->held[0] = a;
	h->held[1] = b;
	ZelRetain(a);
	ZelRetain(b);
	ZelRegister(h, freeHolder);
	ZelRetain(h);
	ZelRelease(h);
	EXPECT_EQ(3, freedCount);
	EXPECT_EQ(-1, ZelHeap_getReferenceCount(a));
}

TEST_F(ZelHeapTest, RegisteringTwiceIsRefused)
{
	void *p = malloc(4);
	ZelRegister(p, countingFree);
	LogCapture log;
	EXPECT_EQ(-1, ZelRegister(p, countingFree));
	EXPECT_EQ(1u, log.lines().size());
	ZelRetain(p);
	ZelRelease(p);
	EXPECT_EQ(1, freedCount);
}

TEST_F(ZelHeapTest, ReleaseBelowZeroIsRefusedAndLogged)
{
	void *p = malloc(4);
	ZelRegister(p, countingFree);
	LogCapture log;
	EXPECT_EQ(-1, ZelRelease(p));
	EXPECT_EQ(1u, log.lines().size());
	EXPECT_EQ(0, freedCount);
	EXPECT_EQ(0, ZelHeap_getReferenceCount(p));
	ZelRetain(p);
	ZelRelease(p);
	EXPECT_EQ(1, freedCount);
}

TEST_F(ZelHeapTest, SingletonsAreNeverFreed)
{
	static int singleton = 0;
	ZelRegisterSingleton(&singleton);
	ZelRetain(&singleton);
	ZelRelease(&singleton);
	ZelRelease(&singleton);
	EXPECT_EQ(0, freedCount);
	EXPECT_NE(-1, ZelHeap_getReferenceCount(&singleton));
}

}

namespace
{

// Far more values than the table's first segments hold, freed in a scattered
// order and replaced: every value keeps its own count, and reused slots never
// answer for a value that has gone.
TEST_F(ZelHeapTest, ManyValuesKeepTheirOwnCountsThroughGrowthAndReuse)
{
	size_t before = ZelHeap_getRegisteredCount();
	constexpr size_t count = 100000;
	std::vector<void *> values(count);
	for (size_t i = 0; i < count; ++i)
	{
		values[i] = malloc(16);
		ASSERT_EQ(ZelRegister(values[i], countingFree), 0);
		for (size_t r = 0; r < i % 3 + 1; ++r)
			ZelRetain(values[i]);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before + count);
	// Free every other value (its last release), then register new ones in their place.
	for (size_t i = 0; i < count; i += 2)
		for (size_t r = 0; r < i % 3 + 1; ++r)
			ZelRelease(values[i]);
	EXPECT_EQ(freedCount, (int)(count / 2));
	for (size_t i = 0; i < count; i += 2)
	{
		values[i] = malloc(16);
		ASSERT_EQ(ZelRegister(values[i], countingFree), 0);
		ZelRetain(values[i]);
	}
	for (size_t i = 0; i < count; ++i)
		ASSERT_EQ(ZelHeap_getReferenceCount(values[i]), i % 2 ? (int)(i % 3 + 1) : 1) << i;
	for (size_t i = 0; i < count; ++i)
		while (ZelRelease(values[i]) > 0)
		{
		}
	EXPECT_EQ(freedCount, (int)(count + count / 2));
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);
}

// Values that land in one probe run of the table, registered, counted and
// removed in a random order against a plain map: removing entries in the
// middle and at the end of a run (and registering again into the space they
// leave) never loses or mixes up a value still registered. The counting
// functions never touch the memory, so the addresses need not be real; they
// are picked to collide under the table's hash, which only makes the runs
// longer: the check holds for any hash.
TEST_F(ZelHeapTest, EntriesSharingAProbeRunSurviveRemovalsAroundThem)
{
	auto placeOf = [](uintptr_t address)
	{
		uint64_t hash = (address >> 4) * UINT64_C(0x9E3779B97F4A7C15);
		return std::pair<uint64_t, uint64_t>(hash >> 58, (hash >> 20) & 255);
	};
	const uintptr_t base = uintptr_t(0x5a5a00000000);
	std::vector<const void *> colliding;
	std::pair<uint64_t, uint64_t> target = placeOf(base);
	for (uintptr_t k = 1; colliding.size() < 48 && k < (uintptr_t(1) << 26); ++k)
	{
		std::pair<uint64_t, uint64_t> place = placeOf(base + 16 * k);
		if (place.first == target.first && place.second >= target.second && place.second < target.second + 4)
			colliding.push_back(reinterpret_cast<const void *>(base + 16 * k));
	}
	ASSERT_GE(colliding.size(), 16u);

	size_t before = ZelHeap_getRegisteredCount();
	std::map<const void *, int> model; // registered values and their counts
	std::mt19937 random(7);
	for (int step = 0; step < 20000; ++step)
	{
		const void *value = colliding[random() % colliding.size()];
		auto found = model.find(value);
		if (found == model.end())
		{
			ASSERT_EQ(ZelRegister(value, nullptr), 0) << step;
			model[value] = 0;
		}
		else if (found->second == 0 || random() % 2)
		{
			ASSERT_EQ(ZelRetain(value), ++found->second) << step;
		}
		else
		{
			ASSERT_EQ(ZelRelease(value), --found->second) << step;
			if (found->second == 0)
				model.erase(found);
		}
		if (step % 64 == 0)
			for (const void *candidate : colliding)
			{
				auto expected = model.find(candidate);
				ASSERT_EQ(ZelHeap_getReferenceCount(candidate), expected == model.end() ? -1 : expected->second) << step;
			}
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before + model.size());
	for (auto &[value, count] : model)
	{
		if (count == 0)
			ZelRetain(value);
		while (ZelRelease(value) > 0)
		{
		}
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);
}

}

namespace
{
struct Finalized
{
	int count = 0;
	unsigned char firstByte = 0;
};
Finalized finalized;
void recordFinalize(void *value)
{
	++finalized.count;
	finalized.firstByte = *static_cast<unsigned char *>(value);
}
}

// The exported functions and the inline ones hot code uses.
struct CountingFunctions
{
	const char *name;
	int (*retain)(const void *);
	int (*release)(const void *);
};
const CountingFunctions countingFunctions[] = {
	{"exported", ZelRetain, ZelRelease},
	{"inline", [](const void *p) { return zel::heap::retain(p); }, [](const void *p) { return zel::heap::release(p); }},
};

// Values the heap allocates behave as registered ones, in a block (small) or in the side table (large).
TEST_F(ZelHeapTest, AllocatedValuesAreCountedAndFinalizedOnceThenRefused)
{
	for (const CountingFunctions &functions : countingFunctions)
		for (size_t size : {size_t(0), size_t(1), size_t(16), size_t(17), size_t(4080), size_t(4081), size_t(100000)})
		{
			SCOPED_TRACE(functions.name);
			SCOPED_TRACE(size);
			finalized = Finalized();
			size_t before = ZelHeap_getRegisteredCount();
			unsigned char *value = static_cast<unsigned char *>(ZelAllocate(size, recordFinalize));
			ASSERT_NE(nullptr, value);
			EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(value) % 16);
			memset(value, 0xab, size ? size : 1);
			EXPECT_EQ(before + 1, ZelHeap_getRegisteredCount());
			EXPECT_EQ(0, ZelHeap_getReferenceCount(value));
			{
				LogCapture log;
				EXPECT_EQ(-1, ZelRegister(value, countingFree));
				EXPECT_EQ(-1, functions.release(value)); // below 0
				EXPECT_EQ(2u, log.lines().size());
			}
			EXPECT_EQ(1, functions.retain(value));
			EXPECT_EQ(2, functions.retain(value));
			EXPECT_EQ(1, functions.release(value));
			EXPECT_EQ(0, finalized.count);
			EXPECT_EQ(0, functions.release(value));
			EXPECT_EQ(1, finalized.count);
			EXPECT_EQ(0xab, finalized.firstByte) << "the finaliser sees the value before its memory goes";
			EXPECT_EQ(before, ZelHeap_getRegisteredCount());
			EXPECT_EQ(0, freedCount);
			if (size <= 4080)
			{
				// Small values' memory stays the heap's: a late call is refused, not a crash.
				LogCapture log;
				EXPECT_EQ(-1, ZelHeap_getReferenceCount(value));
				EXPECT_EQ(-1, functions.retain(value));
				EXPECT_EQ(-1, functions.release(value));
				EXPECT_EQ(2u, log.lines().size());
				EXPECT_EQ(1, finalized.count);
			}
		}
}

TEST_F(ZelHeapTest, PointersIntoAllocatedValuesAreNotRegistered)
{
	for (const CountingFunctions &functions : countingFunctions)
	{
		SCOPED_TRACE(functions.name);
		unsigned char *value = static_cast<unsigned char *>(ZelAllocate(64, nullptr));
		functions.retain(value);
		LogCapture log;
		for (unsigned char *inside : {value + 1, value + 16, value + 48, value - 16})
			EXPECT_EQ(-1, functions.retain(inside));
		EXPECT_EQ(4u, log.lines().size());
		EXPECT_EQ(1, ZelHeap_getReferenceCount(value));
		EXPECT_EQ(0, functions.release(value));
	}
}

// The program's own bookkeeping memory: not counted, refused by retain and
// release, distinct while held and reused once freed, larger sizes included.
TEST_F(ZelHeapTest, UncountedMemoryIsRefusedByCountingAndReused)
{
	size_t before = ZelHeap_getRegisteredCount();
	std::vector<unsigned char *> held;
	for (size_t size : {size_t(1), size_t(96), size_t(4080), size_t(5000)})
	{
		SCOPED_TRACE(size);
		auto *memory = static_cast<unsigned char *>(zel::heap::allocateUncounted(size));
		ASSERT_NE(nullptr, memory);
		EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(memory) % 16);
		memset(memory, static_cast<int>(size & 0xff), size);
		LogCapture log;
		EXPECT_EQ(-1, ZelRetain(memory));
		EXPECT_EQ(-1, ZelRelease(memory));
		EXPECT_EQ(-1, ZelHeap_getReferenceCount(memory));
		EXPECT_EQ(2u, log.lines().size());
		held.push_back(memory);
	}
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
	EXPECT_EQ(0x01, held[0][0]);
	EXPECT_EQ(0x60, held[1][95]) << "distinct memory for each";
	unsigned char *freed = held[1];
	for (unsigned char *memory : held)
		zel::heap::freeUncounted(memory);
	// This thread's freed block of that size comes back first.
	void *again = zel::heap::allocateUncounted(96);
	EXPECT_EQ(freed, again);
	zel::heap::freeUncounted(again);
}

// Many live values of mixed sizes never overlap, keep their own counts, and
// memory freed in between is reused without disturbing the others.
TEST_F(ZelHeapTest, ManyAllocatedValuesKeepTheirContentsAndCounts)
{
	std::mt19937 random(7);
	struct Live
	{
		unsigned char *value;
		size_t size;
		unsigned char fill;
	};
	std::vector<Live> live;
	size_t before = ZelHeap_getRegisteredCount();
	for (int round = 0; round < 6000; ++round)
	{
		if (!live.empty() && random() % 3 == 0)
		{
			size_t at = random() % live.size();
			Live gone = live[at];
			live.erase(live.begin() + static_cast<long>(at));
			for (size_t i = 0; i < gone.size; ++i)
				ASSERT_EQ(gone.fill, gone.value[i]) << "a value was overwritten";
			ASSERT_EQ(1, ZelHeap_getReferenceCount(gone.value));
			ZelRelease(gone.value);
			continue;
		}
		size_t size = 1 + random() % 600;
		unsigned char fill = static_cast<unsigned char>(random());
		unsigned char *value = static_cast<unsigned char *>(ZelAllocate(size, nullptr));
		ASSERT_NE(nullptr, value);
		memset(value, fill, size);
		ZelRetain(value);
		live.push_back({value, size, fill});
	}
	EXPECT_EQ(before + live.size(), ZelHeap_getRegisteredCount());
	for (const Live &l : live)
	{
		for (size_t i = 0; i < l.size; ++i)
			ASSERT_EQ(l.fill, l.value[i]);
		ZelRelease(l.value);
	}
	EXPECT_EQ(before, ZelHeap_getRegisteredCount());
}

TEST(ZelHeapFreeMemoryTest, CallsThatComeTogetherGiveBackOnceAndALaterOneAgain)
{
	auto waitForCount = [](uint64_t wanted) {
		for (int i = 0; i < 500 && zel::heap::getFreeMemoryGiveBackCount() < wanted; ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return zel::heap::getFreeMemoryGiveBackCount();
	};
	uint64_t before = zel::heap::getFreeMemoryGiveBackCount();
	for (int i = 0; i < 3; ++i)
		zel::heap::giveBackFreeMemorySoon();
	EXPECT_EQ(zel::heap::getFreeMemoryGiveBackCount(), before) << "given back at once, not half a second later";
	EXPECT_EQ(waitForCount(before + 1), before + 1);
	// Nothing else is still waiting to run.
	std::this_thread::sleep_for(std::chrono::milliseconds(800));
	EXPECT_EQ(zel::heap::getFreeMemoryGiveBackCount(), before + 1);
	zel::heap::giveBackFreeMemorySoon();
	EXPECT_EQ(waitForCount(before + 2), before + 2);
}
