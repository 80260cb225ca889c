// Many parent events into two instances at once, with manual fires, outside
// fire requests, published-input and maker-input sets in between: every event ends, no
// node stays locked, references balance, and each instance's output matches
// its last run.

#include "ZelSubcompositionTestSupport.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ZelSubcompositionStressTest, ConcurrentParentEventsIntoTwoInstances)
{
	LogCapture log;  // refused outside fire requests log; keep them quiet
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		SubParentComposition c;
		constexpr int rounds = 300;
		std::vector<std::thread> threads;
		threads.emplace_back([] { for (int i = 0; i < rounds; ++i) Top__TestSubParent__Seconds__fired(i); });
		threads.emplace_back([] { for (int i = 0; i < rounds; ++i) Top__TestSubParent__Seconds2__fired(2 * i); });
		threads.emplace_back([] { for (int i = 0; i < rounds; ++i) Top__TestSubParent__Format__fired(i % 7); });
		threads.emplace_back([] { for (int i = 0; i < rounds; ++i) Top__TestSubParent__Poke__pulsed(); });
		threads.emplace_back([&c] {
			for (int i = 0; i < rounds / 3; ++i)
			{
				test_subclock__compositionFireTriggerPortEvent(i % 2 ? c.clock1 : c.clock2, "ManuallyFirableTrigger:spunOff");
				test_subclock__compositionFireTriggerPortEvent(c.clock1, "PublishedInputsTrigger:spunOff");
				test_subclock__compositionSetPortValue(c.clock2, "PublishedInputs:Format", "4", 1, 1, 1, 1, 1);
				test_subclock__compositionSetPortValue(c.clock1, "Join:b", i % 2 ? "\"x\"" : "\"y\"", 1, 1, 1, 1, 1);
				if (i % 10 == 0)
					c.runtime.pause();
				else if (i % 10 == 5)
					c.runtime.unpause();
			}
			c.runtime.unpause();
		});
		for (std::thread &t : threads)
			t.join();
		ASSERT_TRUE(c.settle(120));
		EXPECT_TRUE(SubParentComposition::eventually([&] { return c.heldNodes().empty(); }));
		// Under load every run may have come while paused: then nothing reached
		// either side, which still holds its initial text (none, or "").
		auto sameOrNeverReached = [](const std::string &parent, const std::string &instance) {
			return parent == instance || (parent == "(null)" && instance.empty());
		};
		EXPECT_PRED2(sameOrNeverReached, SubParentComposition::text(c.state, "Show1:shown"), SubParentComposition::text(c.clock1, "PublishedOutputs:dhms"));
		EXPECT_PRED2(sameOrNeverReached, SubParentComposition::text(c.state, "Clock2:dhms"), SubParentComposition::text(c.clock2, "PublishedOutputs:dhms"));
		// Both instances still run after all that.
		Top__TestSubParent__Seconds__fired(1000);
		Top__TestSubParent__Seconds2__fired(3000);
		ASSERT_TRUE(c.settle(60));
		EXPECT_EQ(SubParentComposition::real(c.clock1, "Half:value"), 1000);
		EXPECT_EQ(SubParentComposition::real(c.clock2, "Half:value"), 3000);
		EXPECT_EQ(SubParentComposition::text(c.state, "Show2:shown").rfind("1500/f", 0), 0u);
	}
	// The events' last references are dropped by their workers just after
	// the events count as finished.
	EXPECT_TRUE(SubParentComposition::eventually([&] { return ZelHeap_getRegisteredCount() == baseline; }));
}
