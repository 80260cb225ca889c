// Overlapping events from several threads for a few seconds: joins, loop
// runs, spin-offs, walls, doors and a drop-throttled trigger sharing nodes
// across events. Every event must end, and leave no lock and no reference.

#include "ZelCompositionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(ZelCompositionStressTest, OverlappingEventsEndWithoutDeadlockOrLeaks)
{
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		FlowComposition flow(false);
		size_t before = ZelHeap_getRegisteredCount();
		std::atomic<bool> stop{false};
		std::atomic<uint64_t> fired{0};
		std::vector<std::thread> threads;
		for (int t = 0; t < 6; ++t)
			threads.emplace_back([&, t] {
				uint64_t i = 0;
				while (!stop.load())
				{
					double value = static_cast<double>(t * 1000 + i % 1000);
					switch ((i + t) % 7)
					{
					case 0: Top__TestFlow__S1__fired(value); break;
					case 1: Top__TestFlow__S2__fired(value); break;
					case 2: Top__TestFlow__S3__fired(value); break;
					case 3: Top__TestFlow__S4__fired(i % 2 ? value : -value); break;
					case 4: Top__TestFlow__S5__fired(value); break;
					case 5: Top__TestFlow__S6__fired(value); break;
					default: Top__TestFlow__S7__fired(value); Top__TestFlow__S8__pulsed(); break;
					}
					++i;
					fired.fetch_add(1);
					if (i % 64 == 0)
						std::this_thread::sleep_for(std::chrono::milliseconds(1));
				}
			});
		std::this_thread::sleep_for(std::chrono::seconds(3));
		stop.store(true);
		for (std::thread &thread : threads)
			thread.join();
		EXPECT_GT(fired.load(), 100u);
		ASSERT_TRUE(flow.settle(60)) << "events still in flight: " << flow.runtime.getScheduler().getEventsInFlight();
		EXPECT_TRUE(FlowComposition::eventually([&] { return flow.heldNodes().empty(); }));
		EXPECT_TRUE(FlowComposition::eventually([&] { return ZelHeap_getRegisteredCount() == before; }));
		// The join always sees both branches of its own event.
		EXPECT_EQ(flow.real("Z:sum"), flow.real("Z:a") + flow.real("Z:b"));
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), baseline);
}
