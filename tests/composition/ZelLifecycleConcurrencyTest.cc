// Concurrency of the lifecycle and of set-port plans: a set from outside
// racing events over the same nodes, events that keep coming while the
// composition is being stopped, and start events held by a pause.

#include "ZelLifecycleTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>

extern "C" void Top__TestLifecycle__Pulse__fired(TestReal value);
extern "C" void Top__TestLifecycle__Start1__started(void);
extern "C" void Top__TestLifecycle__Start2__started(void);

namespace
{

/// Runs `work` and fails (ending the process, which a deadlock would hang) when it takes longer than `seconds`.
void finishesWithin(double seconds, const std::function<void()> &work)
{
	auto done = std::async(std::launch::async, work);
	if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
	{
		fprintf(stderr, "Deadlock: the work did not finish within %g seconds.\n", seconds);
		fflush(stderr);
		std::_Exit(1);
	}
	done.get();
}

TEST(ZelLifecycleConcurrencyTest, SetPortOnAMakerAboveItsFedNodesNeverDeadlocksWithEvents)
{
	// Pulse's event holds Calc (0), Dict (2) and MakerK (15), taken in ascending
	// order; MakerK's plan feeds Dict and Calc. Setting MakerK's input from
	// outside while such events run must take its node with the fed nodes, in
	// one ascending call, or the two wait on each other forever.
	LifecycleComposition c;
	lc::clearCalls();
	lc::setSlowMakers(true);
	constexpr int rounds = 400;
	finishesWithin(60, [&] {
		std::thread events([] {
			for (int i = 0; i < rounds; ++i)
				Top__TestLifecycle__Pulse__fired(i);
		});
		for (int i = 0; i < rounds; ++i)
		{
			std::string value = std::to_string(i);
			c.set("MakerK:2", value.c_str(), 1, 1, 0, 1, 1);
		}
		events.join();
		ASSERT_TRUE(c.settle(50));
	});
	EXPECT_TRUE(c.heldNodes().empty());
	// Every maker run saw its whole lock set held.
	for (const std::string &line : lc::callsStartingWith("make "))
		EXPECT_NE(line.find("held=0,2,15"), std::string::npos) << line;
	EXPECT_EQ(lc::callsStartingWith("calc ").size(), static_cast<size_t>(rounds));
}

TEST(ZelLifecycleConcurrencyTest, NoClassRunsAfterTriggerStopReturns)
{
	LifecycleComposition c;
	TestLifecycle__nodeInstanceInit(c.state);
	TestLifecycle__nodeInstanceTriggerStart(c.state);
	ASSERT_TRUE(LifecycleComposition::eventually([] { return lc::tickCount() > 50; }));
	// Events of another source keep arriving while the stop runs.
	std::atomic<bool> firing{true};
	std::thread other([&] {
		while (firing.load())
			Top__TestLifecycle__Pulse__fired(1);
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(5));
	finishesWithin(60, [&] {
		firing = false;
		other.join();
		TestLifecycle__nodeInstanceTriggerStop(c.state);
	});
	uint64_t ticks = lc::tickCount();
	size_t calcs = lc::callsStartingWith("calc ").size();
	EXPECT_EQ(ZelDispatchGroup_wait(c.runtime.getTriggerWorkersGroup(), ZelDispatchTimeNow), 0);
	EXPECT_TRUE(c.heldNodes().empty());
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(lc::tickCount(), ticks);
	EXPECT_EQ(lc::callsStartingWith("calc ").size(), calcs);
	TestLifecycle__nodeInstanceFini(c.state);
	EXPECT_EQ(lc::liveData(), 0);
}

// A start event that finds the composition paused waits for the pause to end
// and then runs once; an ordinary event is still dropped.
TEST(ZelLifecycleConcurrencyTest, StartEventsWaitForThePauseToEndOthersAreDropped)
{
	LifecycleComposition c;
	lc::clearCalls(); // the set-up transmissions ran the makers
	c.runtime.pause();
	Top__TestLifecycle__Start1__started();
	Top__TestLifecycle__Start2__started();
	Top__TestLifecycle__Pulse__fired(7);
	// The pulse leaves (dropped); the two start events stay in flight.
	ASSERT_TRUE(LifecycleComposition::eventually([&] { return c.runtime.getScheduler().getEventsInFlight() == 2; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(c.runtime.getScheduler().getEventsInFlight(), 2u);
	EXPECT_TRUE(lc::callsStartingWith("seen").empty());
	EXPECT_TRUE(c.heldNodes().empty()) << "a held start event locks nothing while it waits";

	c.runtime.unpause();
	finishesWithin(60, [&] { ASSERT_TRUE(c.settle(50)); });
	EXPECT_EQ(lc::callsStartingWith("seen").size(), 2u);
	EXPECT_TRUE(lc::callsStartingWith("make ").empty()) << "the pulse was dropped, not held";
	EXPECT_TRUE(c.heldNodes().empty());
}

namespace
{
CompositionState *runningState = nullptr;
}

// Stopping a composition that was started paused lets its held start events
// go: the stop ends, nothing of them runs, and no node stays locked.
TEST(ZelLifecycleConcurrencyTest, StoppingWhilePausedDropsHeldStartEventsWithoutHanging)
{
	LifecycleComposition c;
	runningState = c.state;
	ZelCompositionInterface lifecycle{};
	lifecycle.moduleKey = "test.lifecycle";
	lifecycle.symbolPrefix = "TestLifecycle";
	lifecycle.zelInstanceInit = [] { TestLifecycle__nodeInstanceInit(runningState); };
	lifecycle.zelInstanceTriggerStart = [] { TestLifecycle__nodeInstanceTriggerStart(runningState); };
	lifecycle.zelInstanceTriggerStop = [] { TestLifecycle__nodeInstanceTriggerStop(runningState); };
	lifecycle.zelInstanceFini = [] { TestLifecycle__nodeInstanceFini(runningState); };
	c.runtime.setCompositionInterface(lifecycle);
	c.runtime.init(nullptr, nullptr, nullptr, true, -1, -1, false, nullptr, nullptr);
	c.runtime.startComposition();
	// Both start nodes have fired; their events are held by the pause.
	ASSERT_TRUE(LifecycleComposition::eventually([] { return lc::callsStartingWith("start.start").size() == 2; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	finishesWithin(60, [&] {
		c.runtime.stopCompositionAsOrderedByComposition();
		ASSERT_TRUE(c.runtime.waitUntilStopped(50));
	});
	EXPECT_TRUE(lc::callsStartingWith("seen").empty());
	EXPECT_EQ(c.runtime.getScheduler().getEventsInFlight(), 0u);
	EXPECT_TRUE(c.heldNodes().empty());
	EXPECT_EQ(lc::liveData(), 0);
	runningState = nullptr;
}

}
