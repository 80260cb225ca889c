#include "ZelHeap.h"
#include "ZelLog.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

}
