// Display refresh: seconds since the first refresh, and a stop after which no trigger runs.

#include "ZelDisplayRefresh.h"
#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Guards the two call lists and order, which the refresh thread fills while the test thread reads.
// It is not recursive, so plainCount(), waitForCalls() and reset() must not be called with it
// held.
std::mutex mutex;
std::vector<double> plainCalls;
std::vector<std::pair<void *, double>> contextCalls;
// One shared log for both triggers, 1 for plain and 2 for withContext, so their relative order can
// be checked.
std::vector<int> order;
std::atomic<bool> inTrigger{false};
std::atomic<int> afterDisable{0};
std::atomic<bool> disabled{false};

void plain(ZelReal seconds)
{
	inTrigger = true;
	// The test raises disabled only after a disable has returned, so a call counted here began too
	// late.
	if (disabled)
		++afterDisable;
	// Keeps inTrigger true long enough for a disable that fails to wait to be caught in the middle
	// of a call. The mutex is taken only afterwards, so readers are not held up by the sleep.
	std::this_thread::sleep_for(std::chrono::milliseconds(2));
	std::lock_guard<std::mutex> lock(mutex);
	plainCalls.push_back(seconds);
	order.push_back(1);
	inTrigger = false;
}

void withContext(void *context, ZelReal seconds)
{
	std::lock_guard<std::mutex> lock(mutex);
	contextCalls.push_back({context, seconds});
	order.push_back(2);
}

void reset()
{
	std::lock_guard<std::mutex> lock(mutex);
	plainCalls.clear();
	contextCalls.clear();
	order.clear();
	afterDisable = 0;
	disabled = false;
}

size_t plainCount()
{
	std::lock_guard<std::mutex> lock(mutex);
	return plainCalls.size();
}

void waitForCalls(size_t count)
{
	// Gives up after about 2.5 s (500 × 5 ms) without reporting it, so callers check the count
	// themselves.
	for (int i = 0; i < 500 && plainCount() < count; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

class DisplayRefresh : public ::testing::Test
{
protected:
	void SetUp() override
	{
		reset();
		// 100 refreshes per second make a period of 0.01 s, the divisor the tests use to count
		// periods.
		ZelDisplayRefresh_setRateForTesting(100);
	}
	void TearDown() override { ZelDisplayRefresh_setRateForTesting(0); }
};
}

TEST_F(DisplayRefresh, CountsFromZeroStopsOnDisableAndContinuesAfterReenable)
{
	int context = 0;
	ZelDisplayRefresh refresh = ZelDisplayRefresh_make(&context);
	ZelRetain(refresh);
	ZelDisplayRefresh_enableTriggers(refresh, plain, withContext);
	waitForCalls(5);
	ZelDisplayRefresh_disableTriggers(refresh);
	disabled = true;
	// Holds only if disable waited for the running trigger to return.
	EXPECT_FALSE(inTrigger.load());
	std::vector<double> first;
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Copied so that later checks can compare against it once the lock is released.
		first = plainCalls;
		ASSERT_GE(first.size(), 5u);
		EXPECT_EQ(first[0], 0.0);
		for (size_t i = 1; i < first.size(); ++i)
		{
			// Each refresh is whole periods after the first (late ones are skipped, never bunched).
			double periods = first[i] / 0.01;
			// A call at 0.03 s gives about 3 periods; the tolerance absorbs floating-point error
			// in the division.
			EXPECT_NEAR(periods, std::round(periods), 1e-6);
			EXPECT_GT(first[i], first[i - 1]);
		}
		ASSERT_EQ(contextCalls.size(), first.size());
		EXPECT_EQ(contextCalls[0].first, &context);
		EXPECT_EQ(contextCalls[0].second, 0.0);
		// With both triggers set the log reads 1, 2, 1, 2, so even positions belong to plain.
		for (size_t i = 0; i + 1 < order.size(); i += 2)
			EXPECT_EQ(order[i], 1) << "the plain trigger runs first";
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(plainCount(), first.size()) << "no refresh after disable returned";
	EXPECT_EQ(afterDisable.load(), 0);

	disabled = false;
	ZelDisplayRefresh_enableTriggers(refresh, plain, nullptr);
	// The list was not cleared, so the earlier calls are included in the target and index
	// first.size() is the first call after the restart.
	waitForCalls(first.size() + 2);
	ZelDisplayRefresh_disableTriggers(refresh);
	{
		std::lock_guard<std::mutex> lock(mutex);
		ASSERT_GT(plainCalls.size(), first.size());
		// The pause lasted at least 50 ms: a last call at 0.04 s puts the next past 0.08 s, while
		// a count restarted at zero would fail.
		EXPECT_GT(plainCalls[first.size()], first.back() + 0.04) << "seconds continue from the first refresh ever seen";
	}
	ZelRelease(refresh);
}

TEST_F(DisplayRefresh, DisableWithoutALinkAndReleaseWhileRunningReturn)
{
	ZelDisplayRefresh idle = ZelDisplayRefresh_make(nullptr);
	ZelRetain(idle);
	ZelDisplayRefresh_disableTriggers(idle);
	ZelDisplayRefresh_disableTriggers(idle);
	ZelRelease(idle);

	ZelDisplayRefresh running = ZelDisplayRefresh_make(nullptr);
	ZelRetain(running);
	ZelDisplayRefresh_enableTriggers(running, plain, nullptr);
	waitForCalls(2);
	ZelRelease(running);  // the deallocator stops the thread
	disabled = true;
	// Taken after the release; a thread still ticking would add about five calls during the 50 ms
	// sleep.
	size_t count = plainCount();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(plainCount(), count);
}

namespace
{
// Global because a plain trigger receives only the seconds and has no context pointer to reach the
// object through.
ZelDisplayRefresh selfStopping;
std::atomic<int> selfStoppingCalls{0};
void stopFromTrigger(ZelReal)
{
	// The disable runs inside the trigger it stops, so waiting for that trigger to return would
	// never end.
	if (++selfStoppingCalls == 3)
		ZelDisplayRefresh_disableTriggers(selfStopping);
}
}

TEST_F(DisplayRefresh, ADisableFromATriggerDoesNotHang)
{
	selfStopping = ZelDisplayRefresh_make(nullptr);
	ZelRetain(selfStopping);
	ZelDisplayRefresh_enableTriggers(selfStopping, stopFromTrigger, nullptr);
	for (int i = 0; i < 400 && selfStoppingCalls < 3; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	// Five periods, enough for an unwanted fourth call to show up in the count.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(selfStoppingCalls.load(), 3);
	ZelDisplayRefresh_disableTriggers(selfStopping);
	ZelRelease(selfStopping);
}

namespace
{
ZelDisplayRefresh restarted;
std::atomic<int> restartedCalls{0};
std::atomic<bool> selfDisabling{false};
std::atomic<bool> selfDisabled{false};
void disableOnceThenLinger(ZelReal)
{
	++restartedCalls;
	// exchange returns the previous value, so just the first call disables and lingers; calls
	// after the second enable only count.
	if (!selfDisabling.exchange(true))
	{
		ZelDisplayRefresh_disableTriggers(restarted);
		selfDisabled = true;
		// The test enables again meanwhile; this thread must still end when the trigger returns.
		std::this_thread::sleep_for(std::chrono::milliseconds(60));
	}
}
}

TEST_F(DisplayRefresh, AThreadStoppedFromItsTriggerEndsEvenWhenEnabledAgainMeanwhile)
{
	restarted = ZelDisplayRefresh_make(nullptr);
	ZelRetain(restarted);
	ZelDisplayRefresh_enableTriggers(restarted, disableOnceThenLinger, nullptr);
	// Polls every 1 ms so that the next enable lands well inside the trigger's 60 ms linger.
	for (int i = 0; i < 400 && !selfDisabled; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	ASSERT_TRUE(selfDisabled.load());
	ZelDisplayRefresh_enableTriggers(restarted, disableOnceThenLinger, nullptr);
	std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the old thread's trigger returns meanwhile
	// The 100 ms pause outlasts the linger, so the count starts once the first thread's trigger
	// should have returned.
	int before = restartedCalls;
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	int during = restartedCalls - before;
	ZelDisplayRefresh_disableTriggers(restarted);
	ZelRelease(restarted);
	// One thread at 100 Hz makes about 30 calls in 0.3 s; two would make about 60.
	EXPECT_GT(during, 10);
	// 45 lies halfway between one thread's 30 calls and two threads' 60; the lower bound of 10
	// leaves room for skipped refreshes.
	EXPECT_LT(during, 45);
}

// Without a trigger nothing ticks (no thread wakes at every refresh for no
// one), yet that enable is the first refresh seen: a trigger set later hears
// whole periods counted from it.
TEST_F(DisplayRefresh, AnEnableWithoutTriggersCountsAsTheFirstRefresh)
{
	ZelDisplayRefresh refresh = ZelDisplayRefresh_make(nullptr);
	ZelRetain(refresh);
	ZelDisplayRefresh_enableTriggers(refresh, nullptr, nullptr);
	std::this_thread::sleep_for(std::chrono::milliseconds(55));
	// Sets the trigger with no disable in between, so the count begun by the first enable goes on.
	ZelDisplayRefresh_enableTriggers(refresh, plain, nullptr);
	waitForCalls(3);
	ZelDisplayRefresh_disableTriggers(refresh);
	{
		std::lock_guard<std::mutex> lock(mutex);
		ASSERT_GE(plainCalls.size(), 3u);
		// After the 55 ms sleep the next whole period is 0.06 s or later; counting from the second
		// enable would give 0.
		EXPECT_GE(plainCalls[0], 0.05) << "counted from the enable without triggers";
		for (double seconds : plainCalls)
		{
			double periods = seconds / 0.01;
			EXPECT_NEAR(periods, std::round(periods), 1e-6);
		}
	}
	// Triggers taken away again: the thread sleeps and calls nothing more.
	reset();
	ZelDisplayRefresh_enableTriggers(refresh, plain, nullptr);
	waitForCalls(1);
	ZelDisplayRefresh_enableTriggers(refresh, nullptr, nullptr);
	// Lets a call already under way finish its 2 ms sleep and be recorded before the count is
	// taken.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	size_t calls = plainCount();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(plainCount(), calls);
	ZelDisplayRefresh_enableTriggers(refresh, plain, nullptr);
	waitForCalls(calls + 2);
	EXPECT_GE(plainCount(), calls + 2) << "and ticks again for a trigger set while it sleeps";
	ZelDisplayRefresh_disableTriggers(refresh);
	ZelRelease(refresh);
}
