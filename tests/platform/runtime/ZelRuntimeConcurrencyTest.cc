// Node locks, chain scheduling under load, and the runtime thread's lifecycle.
// Every test that could deadlock runs under a watchdog that fails the test
// (and ends the process) instead of hanging.

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

void underWatchdog(const char *what, std::function<void()> body, int seconds = 120)
{
	std::packaged_task<void()> task(std::move(body));
	std::future<void> done = task.get_future();
	std::thread runner(std::move(task));
	if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready)
	{
		fprintf(stderr, "Watchdog: %s did not finish within %d s (deadlock?)\n", what, seconds);
		fflush(stderr);
		ADD_FAILURE() << what << " hung";
		_exit(1);
	}
	runner.join();
	done.get();
}

NodeContext *plainContext(uint64_t)
{
	return zelCreateNodeContext(false, false, 0);
}

/// A composition of `count` nodes without ports, enough for locks.
void registerPlainNodes(CompositionState *state, int count)
{
	for (int i = 0; i < count; ++i)
	{
		std::string id = "N";
		id += std::to_string(i);
		zelAddNodeMetadata(state, id.c_str(), plainContext, nullptr, nullptr, nullptr, nullptr);
	}
	zelInitContextForTopLevelComposition(state, true, 0);
}

class ZelRuntimeLockTest : public testing::Test
{
protected:
	void SetUp() override
	{
		top = zelCreateCompositionState(&runtime, "Top");
		registerPlainNodes(top, 8);
	}
	void TearDown() override
	{
		zelFiniContextForTopLevelComposition(top);
		zelFreeCompositionState(top);
	}
	ZelRuntimeState runtime;
	CompositionState *top = nullptr;
};

// Ids come from blocks handed to each thread: unique across threads, never
// 0, and increasing on each thread (nothing more is promised about the order).
TEST(ZelRuntimeEventIdTest, UniqueAcrossThreadsAndIncreasingOnEach)
{
	const int threads = 16, perThread = 50000;
	std::vector<std::vector<uint64_t>> ids(threads);
	std::vector<std::thread> taking;
	for (int t = 0; t < threads; ++t)
		taking.emplace_back([&, t] {
			ids[t].reserve(perThread);
			for (int i = 0; i < perThread; ++i)
				ids[t].push_back(zelGetNextEventId(nullptr));
		});
	for (std::thread &thread : taking)
		thread.join();
	std::vector<uint64_t> all;
	for (const std::vector<uint64_t> &own : ids)
	{
		EXPECT_TRUE(std::is_sorted(own.begin(), own.end()));
		all.insert(all.end(), own.begin(), own.end());
	}
	std::sort(all.begin(), all.end());
	EXPECT_NE(all.front(), 0u);
	EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was given twice";
}

TEST_F(ZelRuntimeLockTest, ReentrantForTheSameEventAndOneUnlockFrees)
{
	underWatchdog("re-entrant locking", [&] {
		uint64_t first = zelGetNextEventId(top), second = zelGetNextEventId(top);
		EXPECT_NE(first, second);
		const uint64_t set[] = {1, 2, 3};
		zelLockNodes(top, set, 3, first);
		zelLockNode(top, 2, first);  // held already: returns at once
		zelLockNodes(top, set, 3, first);
		EXPECT_EQ(zelGetNodeLockOwner(top, 2), first);

		std::atomic<bool> acquired{false};
		std::thread other([&] {
			zelLockNode(top, 2, second);
			acquired = true;
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		EXPECT_FALSE(acquired);
		zelUnlockNode(top, 2);  // one unlock, although locked three times
		other.join();
		EXPECT_TRUE(acquired);
		EXPECT_EQ(zelGetNodeLockOwner(top, 2), second);
		zelUnlockNode(top, 2);
		const uint64_t rest[] = {1, 3};
		zelUnlockNodes(top, rest, 2);
		for (uint64_t n = 0; n < 8; ++n)
			EXPECT_EQ(zelGetNodeLockOwner(top, n), 0u);
	});
}

TEST_F(ZelRuntimeLockTest, EventsWaitingForOneNodeGetItInRequestOrder)
{
	underWatchdog("locks in request order", [&] {
		auto waitUntil = [](const std::function<bool()> &condition) {
			for (int i = 0; i < 20000 && !condition(); ++i)
				std::this_thread::sleep_for(std::chrono::microseconds(500));
			return condition();
		};
		uint64_t holder = zelGetNextEventId(top);
		zelLockNode(top, 4, holder);
		constexpr size_t waiting = 6;
		std::vector<uint64_t> ids, granted;
		std::mutex grantedMutex;
		std::vector<std::thread> threads;
		for (size_t i = 0; i < waiting; ++i)
		{
			ids.push_back(zelGetNextEventId(top));
			// Each request starts only once the previous one waits, so the request order is known.
			threads.emplace_back([&, id = ids.back()] {
				zelLockNode(top, 4, id);
				{
					std::lock_guard<std::mutex> lock(grantedMutex);
					granted.push_back(id);
				}
				zelUnlockNode(top, 4);
			});
			ASSERT_TRUE(waitUntil([&] { return zelGetNodeLockWaitingCount(top, 4) == i + 1; })) << "request " << i;
		}
		EXPECT_EQ(zelGetNodeLockOwner(top, 4), holder);
		zelUnlockNode(top, 4);
		for (std::thread &thread : threads)
			thread.join();
		EXPECT_EQ(granted, ids);
		EXPECT_EQ(zelGetNodeLockOwner(top, 4), 0u);
		EXPECT_EQ(zelGetNodeLockWaitingCount(top, 4), 0u);
	});
}

TEST_F(ZelRuntimeLockTest, LocksAreSeparatePerComposition)
{
	CompositionState *child = zelCreateCompositionState(&runtime, "Top/Child");
	registerPlainNodes(child, 2);
	underWatchdog("per-composition locks", [&] {
		zelLockNode(top, 1, 5);
		zelLockNode(child, 1, 6);  // same index, other composition: does not wait
		EXPECT_EQ(zelGetNodeLockOwner(top, 1), 5u);
		EXPECT_EQ(zelGetNodeLockOwner(child, 1), 6u);
		zelUnlockNode(top, 1);
		zelUnlockNode(child, 1);
	});
	LogCapture log;
	zelLockNode(child, 9, 7);
	EXPECT_TRUE(log.contains("out of range"));
	zelFiniContextForTopLevelComposition(child);
	zelFreeCompositionState(child);
}

TEST_F(ZelRuntimeLockTest, EventsCompetingForOverlappingNodeSetsAllFinish)
{
	// Three kinds of events over overlapping sets, taken ascending; each checks
	// that nobody else is inside any node it holds.
	std::vector<std::atomic<int>> inside(8);
	std::atomic<int> violations{0};
	auto runEvents = [&](std::vector<uint64_t> set, bool oneByOne) {
		for (int i = 0; i < 3000; ++i)
		{
			uint64_t id = zelGetNextEventId(top);
			if (oneByOne)
				for (uint64_t n : set)
					zelLockNode(top, n, id);
			else
				zelLockNodes(top, set.data(), set.size(), id);
			zelLockNode(top, set.front(), id);  // re-entrant on the way
			for (uint64_t n : set)
				if (inside[n].fetch_add(1) != 0)
					++violations;
			for (uint64_t n : set)
				inside[n].fetch_sub(1);
			if (i % 2)
				zelUnlockNodes(top, set.data(), set.size());
			else
				for (uint64_t n : set)
					zelUnlockNode(top, n);
		}
	};
	underWatchdog("competing events", [&] {
		std::thread a(runEvents, std::vector<uint64_t>{0, 1, 2, 3}, false);
		std::thread b(runEvents, std::vector<uint64_t>{2, 3, 4, 5}, false);
		std::thread c(runEvents, std::vector<uint64_t>{1, 3, 5, 7}, true);
		std::thread d(runEvents, std::vector<uint64_t>{0, 7}, false);
		a.join();
		b.join();
		c.join();
		d.join();
	});
	EXPECT_EQ(violations.load(), 0);
}

double threadCpuSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// An event record's lock: one holder at a time among many threads, and a
// thread that waits for a holder that takes long sleeps instead of burning CPU.
// Two chains of one event hold a node at once (a node lock belongs to the
// event), so both can set event flags of that node's ports at the same time:
// one node feeding each of two inputs. Neither may undo the other's flag.
TEST(ZelRuntimeEventFlagsTest, TwoThreadsSettingFlagsOfOneNodeNeverLoseEachOthers)
{
	NodeContext *node = zelCreateNodeContext(false, false, 0);
	PortContext **ports = static_cast<PortContext **>(malloc(2 * sizeof(PortContext *)));
	for (int i = 0; i < 2; ++i)
	{
		ports[i] = zelCreatePortContext(nullptr, false, "");
		zelSetPortContextEventBlocking(ports[i], 0);
	}
	zelSetNodeContextPortContexts(node, ports, 2);

	constexpr int rounds = 200000;
	std::atomic<int> lost{0};
	std::atomic<bool> go{false};
	auto toggle = [&](PortContext *port) {
		while (!go.load())
			std::this_thread::yield();
		for (int i = 0; i < rounds; ++i)
		{
			zelSetPortContextEvent(port, true);
			if (!zelGetPortContextEvent(port))
				++lost;  // only this thread clears this flag
			zelSetPortContextEvent(port, false);
		}
	};
	underWatchdog("flag toggling", [&] {
		std::thread first(toggle, ports[0]), second(toggle, ports[1]);
		go = true;
		first.join();
		second.join();
	});
	EXPECT_EQ(lost.load(), 0);
	EXPECT_FALSE(zelGetPortContextEvent(ports[0]));
	EXPECT_FALSE(zelGetPortContextEvent(ports[1]));
	zelFreeNodeContext(node);
}

TEST(ZelRuntimeRecordLockTest, ExcludesAndSleepsWhileHeldLong)
{
	ZelRuntimeRecordLock lock;
	underWatchdog("record lock", [&] {
		const int threads = 8, rounds = 20000;
		long counter = 0;  // plain: a second holder would lose increments (and ThreadSanitizer would report it)
		std::vector<std::thread> running;
		for (int t = 0; t < threads; ++t)
			running.emplace_back([&] {
				for (int i = 0; i < rounds; ++i)
				{
					std::lock_guard<ZelRuntimeRecordLock> held(lock);
					++counter;
				}
			});
		for (std::thread &thread : running)
			thread.join();
		EXPECT_EQ(counter, long(threads) * rounds);

		lock.lock();
		std::atomic<bool> waiting{false};
		double waiterCpu = 0;
		std::thread waiter([&] {
			double before = threadCpuSeconds();
			waiting = true;
			lock.lock();
			waiterCpu = threadCpuSeconds() - before;
			lock.unlock();
		});
		while (!waiting.load())
			std::this_thread::yield();
		std::this_thread::sleep_for(std::chrono::milliseconds(400));
		EXPECT_FALSE(lock.try_lock());
		lock.unlock();
		waiter.join();
		// A waiter that spun or yielded for the whole time would use most of the 400 ms.
		EXPECT_LT(waiterCpu, 0.1);
		EXPECT_TRUE(lock.try_lock());
		lock.unlock();
	});
}

// Scheduling under load: each event runs a diamond 0 -> {1, 2} -> 3. Chain 0
// runs inline and schedules 1, 2 and 3 (3 waits for 1 and 2, neither of which
// has run yet). Every chain checks that the chains it waits for are done.
struct DiamondEvent
{
	CompositionState *state;
	uint64_t id;
	std::atomic<int> done[4];
	std::atomic<int> *violations;
};

void diamondChain(DiamondEvent *event, uint64_t chain)
{
	static const std::vector<uint64_t> waits[4] = {{}, {0}, {0}, {1, 2}};
	for (uint64_t w : waits[chain])
		if (!event->done[w].load())
			++*event->violations;
	event->done[chain] = 1;
	zelReturnThreadsForChainWorker(event->state, event->id, chain);
}

template <uint64_t chain>
void diamondWorker(void *context)
{
	diamondChain(static_cast<DiamondEvent *>(context), chain);
}

class CountingSink : public ZelRuntimeTelemetrySink
{
public:
	void eventFinished(const char *, uint64_t) override { ++finished; }
	std::atomic<int> finished{0};
};

/// Fires `perThread` events from each of `threads` threads at once (fire(t, i)
/// schedules one), then waits until every event has ended.
void fireFromThreads(const char *what, ZelRuntimeState &runtime, int threads, int perThread, const std::function<void(int, int)> &fire)
{
	underWatchdog(what, [&] {
		std::vector<std::thread> firing;
		for (int t = 0; t < threads; ++t)
			firing.emplace_back([&, t] {
				for (int i = 0; i < perThread; ++i)
					fire(t, i);
			});
		for (std::thread &thread : firing)
			thread.join();
		EXPECT_TRUE(runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatch_timeAfterSeconds(60)));
	});
}

TEST(ZelRuntimeSchedulingConcurrencyTest, DiamondsRunInOrderAndEveryEventEndsOnce)
{
	ZelRuntimeState runtime;
	auto sink = std::make_shared<CountingSink>();
	runtime.setTelemetrySink(sink);
	CompositionState *top = zelCreateCompositionState(&runtime, "Top");
	CompositionState *sub = zelCreateCompositionState(&runtime, "Top/Sub");
	const int eventsPerComposition = 300;
	std::vector<std::unique_ptr<DiamondEvent>> events;
	std::atomic<int> violations{0};
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	underWatchdog("diamond events", [&] {
		for (int i = 0; i < eventsPerComposition; ++i)
		{
			uint64_t id = zelGetNextEventId(top);
			// The subcomposition's event reuses the parent's id and numbers its chains from 0 again.
			for (CompositionState *state : {top, sub})
			{
				auto event = std::make_unique<DiamondEvent>();
				event->state = state;
				event->id = id;
				event->violations = &violations;
				for (auto &d : event->done)
					d = 0;
				DiamondEvent *e = event.get();
				events.push_back(std::move(event));
				zelScheduleTriggerWorker(state, global, e, [](void *context) {
					DiamondEvent *e = static_cast<DiamondEvent *>(context);
					ZelDispatchQueue queue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
					auto up = [](std::initializer_list<uint64_t> chains) {
						uint64_t *array = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * std::max<size_t>(chains.size(), 1)));
						std::copy(chains.begin(), chains.end(), array);
						return array;
					};
					zelGrantThreadsToChain(e->state, 1, 1, e->id, 0);
					zelScheduleChainWorker(e->state, queue, e, diamondWorker<3>, 1, 1, e->id, 3, up({1, 2}), 2);
					zelScheduleChainWorker(e->state, queue, e, diamondWorker<1>, 1, 1, e->id, 1, up({0}), 1);
					zelScheduleChainWorker(e->state, queue, e, diamondWorker<2>, 1, 1, e->id, 2, up({0}), 1);
					diamondChain(e, 0);
				}, 1, 3, id, 4);
			}
		}
		EXPECT_TRUE(runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatch_timeAfterSeconds(60)));
	});
	EXPECT_EQ(violations.load(), 0);
	EXPECT_EQ(sink->finished.load(), 2 * eventsPerComposition);
	for (auto &event : events)
		for (auto &d : event->done)
			EXPECT_EQ(d.load(), 1);
	zelFreeCompositionState(top);
	zelFreeCompositionState(sub);
}

// Wide events: chain 0 runs inline; chains 1..fanOut wait for 0 and return
// at once on many threads; the join chain waits for all of them (and is
// scheduled before any of them exists); the last chain waits for the join,
// twice, and for chain 1, which has returned by then. Each event's record is
// kept by the runtime, or in a block of its own (as the engine's events are).
struct WideEvent
{
	static constexpr uint64_t fanOut = 40;
	static constexpr uint64_t join = fanOut + 1;
	static constexpr uint64_t last = fanOut + 2;
	static constexpr uint64_t chainCount = fanOut + 3;

	struct Chain
	{
		WideEvent *event;
		uint64_t index;
	};
	CompositionState state{};
	alignas(ZelRuntimeEventRecord) unsigned char record[sizeof(ZelRuntimeEventRecord)];
	CompositionState *scheduledOn = nullptr;
	uint64_t id = 0;
	Chain chains[chainCount];
	std::atomic<int> runs[chainCount] = {};
	std::atomic<int> *violations = nullptr;

	static std::vector<uint64_t> upstreamOf(uint64_t chain)
	{
		if (chain == 0)
			return {};
		if (chain <= fanOut)
			return {0};
		if (chain == join)
		{
			std::vector<uint64_t> all;
			for (uint64_t c = 1; c <= fanOut; ++c)
				all.push_back(c);
			return all;
		}
		return {join, 1, join};
	}
	void run(uint64_t chain)
	{
		for (uint64_t u : upstreamOf(chain))
			if (runs[u].load() != 1)
				++*violations;
		if (runs[chain].fetch_add(1) != 0)
			++*violations;
		zelReturnThreadsForChainWorker(scheduledOn, id, chain);
	}
	void schedule(uint64_t chain)
	{
		std::vector<uint64_t> up = upstreamOf(chain);
		uint64_t *array = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * up.size()));
		std::copy(up.begin(), up.end(), array);
		zelScheduleChainWorker(scheduledOn, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), &chains[chain],
							   [](void *context) {
								   Chain *c = static_cast<Chain *>(context);
								   c->event->run(c->index);
							   },
							   1, 1, id, chain, array, up.size());
	}
	static void triggerWorker(void *context)
	{
		WideEvent *e = static_cast<WideEvent *>(context);
		zelGrantThreadsToChain(e->scheduledOn, 1, 1, e->id, 0);
		e->schedule(join);
		for (uint64_t c = 1; c <= fanOut; ++c)
			e->schedule(c);
		e->schedule(last);
		e->run(0);
	}
};

TEST(ZelRuntimeSchedulingConcurrencyTest, ManyChainsOfOneEventReturningAtOnceReleaseEachWaitingChainOnceInOrder)
{
	for (bool ownRecords : {false, true})
	{
		SCOPED_TRACE(ownRecords ? "records in the events' blocks" : "records kept by the runtime");
		ZelRuntimeState runtime;
		auto sink = std::make_shared<CountingSink>();
		runtime.setTelemetrySink(sink);
		CompositionState *top = zelCreateCompositionState(&runtime, "Top");
		const int firingThreads = 4, eventsPerThread = 50;
		std::vector<std::unique_ptr<WideEvent>> events(firingThreads * eventsPerThread);
		std::atomic<int> violations{0};
		for (size_t i = 0; i < events.size(); ++i)
		{
			WideEvent &e = *(events[i] = std::make_unique<WideEvent>());
			e.violations = &violations;
			for (uint64_t c = 0; c < WideEvent::chainCount; ++c)
				e.chains[c] = {&e, c};
			if (ownRecords)
			{
				e.state = {&runtime, "Top", nullptr, nullptr};
				ZelRuntime_attachEventRecord(&e.state, e.record);
			}
			e.scheduledOn = ownRecords ? &e.state : top;
		}
		fireFromThreads("wide events", runtime, firingThreads, eventsPerThread, [&](int t, int i) {
			WideEvent &e = *events[t * eventsPerThread + i];
			e.id = zelGetNextEventId(top);
			zelScheduleTriggerWorker(e.scheduledOn, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), &e, WideEvent::triggerWorker, 1, 1,
									 e.id, WideEvent::chainCount);
		});
		EXPECT_EQ(violations.load(), 0);
		EXPECT_EQ(sink->finished.load(), int(events.size()));
		for (auto &e : events)
		{
			for (auto &runs : e->runs)
				EXPECT_EQ(runs.load(), 1);
			if (ownRecords)
				ZelRuntime_detachEventRecord(&e->state);
		}
		zelFreeCompositionState(top);
	}
}

// A fake composition driven by the runtime thread. Its trigger fires from a
// thread of its own; each event locks nodes 0-3, runs nodes 1-3 in one chain,
// and node 3 fires a new event from inside the chain (as spin-off nodes do).
// The stop is ordered from inside a chain while it holds node locks.
namespace fake
{
ZelRuntimeState *runtime;
std::mutex mutex;
std::vector<std::string> order;
std::atomic<bool> instancesAlive{false};
std::atomic<bool> finiStarted{false};
std::atomic<int> nodesRunAfterFini{0};
std::atomic<int> eventsRun{0};
std::atomic<int> pausedEvents{0};
std::atomic<bool> firing{false};
std::atomic<bool> stoppedSeenInCleanup{false};
std::atomic<bool> releaseSetup{false};
std::atomic<int> stopAfterEvents{40};
std::thread firingThread;
const uint64_t allNodes[] = {0, 1, 2, 3};

void note(const char *step)
{
	std::lock_guard<std::mutex> lock(mutex);
	order.push_back(step);
}

NodeContext *createContext(uint64_t nodeIndex)
{
	NodeContext *context = zelCreateNodeContext(nodeIndex > 0, false, 0);
	PortContext **ports = static_cast<PortContext **>(malloc(sizeof(PortContext *)));
	ports[0] = zelCreatePortContext(nullptr, nodeIndex == 0, nodeIndex == 0 ? "org.qoba.test.composition.Tick:fired" : "");
	if (nodeIndex > 0)
		zelSetPortContextEventBlocking(ports[0], 0);
	zelSetNodeContextPortContexts(context, ports, 1);
	return context;
}

void fire();

void runNode(CompositionState *state, uint64_t node, uint64_t eventId)
{
	if (finiStarted.load())
		++nodesRunAfterFini;
	if (node == 3)
	{
		fire();  // a new event from inside a running chain
		if (eventsRun.fetch_add(1) + 1 == stopAfterEvents.load())
			runtime->stopCompositionAsOrderedByComposition();  // must not block while locks are held
	}
	(void)state;
	(void)eventId;
}

void triggerWorker(void *context)
{
	ZelTriggerWorkerContext *c = static_cast<ZelTriggerWorkerContext *>(context);
	CompositionState *state = c->compositionState;
	uint64_t id = *c->eventIdPtr;
	ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);
	if (zelIsPaused(state))
	{
		++pausedEvents;
		zelSendEventFinished(state, id);
		ZelDispatchGroup_leave(group);
		zelReturnThreadsForTriggerWorker(state, id);
	}
	else
	{
		zelLockNodes(state, allNodes, 4, id);
		zelUnlockNode(state, 0);
		ZelDispatchGroup_leave(group);
		zelGrantThreadsToChain(state, 1, 1, id, 0);
		for (uint64_t node = 1; node <= 3; ++node)
		{
			runNode(state, node, id);
			zelUnlockNode(state, node);
		}
		zelReturnThreadsForChainWorker(state, id, 0);
	}
	zelFreeTriggerWorkerContext(context);
	ZelRelease(state);
}

void fire()
{
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	ZelRegisterF(state, free, "ZelRuntimeConcurrencyTest", 0, "fire#initial", "compositionState");
	ZelRetain(state);
	PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 0);
	ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
	uint64_t id = zelGetNextEventId(state);
	uint64_t *box = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
	*box = id;
	void *context = zelCreateTriggerWorkerContext(state, nullptr, box);
	zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, triggerWorker, 1, 1, id, 1);
}

void setup()
{
	note("setup");
	while (!releaseSetup.load())
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	for (int i = 0; i < 4; ++i)
	{
		std::string id = "Node";
		id += std::to_string(i);
		zelAddNodeMetadata(state, id.c_str(), createContext, nullptr, nullptr, nullptr, nullptr);
		zelAddPortMetadata(state, (id + ":port").c_str(), "port", 0, "");
	}
	zelInitContextForTopLevelComposition(state, true, 0);
	zelFreeCompositionState(state);
}

void instanceInit()
{
	note("instanceInit");
	instancesAlive = true;
}

void triggerStart()
{
	note("triggerStart");
	firing = true;
	firingThread = std::thread([] {
		while (firing.load())
		{
			fire();
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		}
	});
}

void triggerStop()
{
	note("triggerStop");
	firing = false;
	firingThread.join();
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	ZelDispatchGroup_wait(zelGetTriggerWorkersScheduled(state), ZelDispatchTimeForever);
	uint64_t id = zelGetNextEventId(state);
	zelLockNodes(state, allNodes, 4, id);
	zelUnlockNodes(state, allNodes, 4);
	zelFreeCompositionState(state);
}

void instanceFini()
{
	finiStarted = true;
	note("instanceFini");
	instancesAlive = false;
}

void cleanup()
{
	note("cleanup");
	stoppedSeenInCleanup = runtime->isStopped();
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	zelFiniContextForTopLevelComposition(state);
	zelFreeCompositionState(state);
}
}

// Events are counted in flight by the thread that fires them and counted out
// by the pool thread that ends them. While short events come and go on many
// threads, one held event must never look ended to anyone who reads or waits
// for the counts, and its end must wake a waiter.
struct CountedEvent
{
	CompositionState *state;
	uint64_t id;
	std::atomic<bool> *release;
};

// Lines of chains: each chain waits for the one before it, so every return
// makes exactly one chain ready, which then runs on the returning thread once
// its worker is through (or on a free thread). Every chain still runs once,
// after the one it waits for, and every event ends once.
struct LineEvent
{
	static constexpr uint64_t chainCount = 24;
	struct Chain
	{
		LineEvent *event;
		uint64_t index;
	};
	CompositionState *state = nullptr;
	uint64_t id = 0;
	Chain chains[chainCount];
	std::atomic<int> runs[chainCount] = {};
	std::atomic<int> *violations = nullptr;

	void run(uint64_t chain)
	{
		if (chain > 0 && runs[chain - 1].load() != 1)
			++*violations;
		if (runs[chain].fetch_add(1) != 0)
			++*violations;
		zelReturnThreadsForChainWorker(state, id, chain);
	}
	static void triggerWorker(void *context)
	{
		LineEvent *e = static_cast<LineEvent *>(context);
		zelGrantThreadsToChain(e->state, 1, 1, e->id, 0);
		// Last first: each chain waits for one not yet run.
		for (uint64_t c = chainCount - 1; c > 0; --c)
		{
			uint64_t *up = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
			*up = c - 1;
			zelScheduleChainWorker(e->state, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), &e->chains[c],
								   [](void *context) {
									   Chain *chain = static_cast<Chain *>(context);
									   chain->event->run(chain->index);
								   },
								   1, 1, e->id, c, up, 1);
		}
		e->run(0);
	}
};

TEST(ZelRuntimeSchedulingConcurrencyTest, LinesOfChainsRunInOrderWhenEachReturnReadiesOne)
{
	ZelRuntimeState runtime;
	auto sink = std::make_shared<CountingSink>();
	runtime.setTelemetrySink(sink);
	CompositionState *top = zelCreateCompositionState(&runtime, "Top");
	const int firingThreads = 4, eventsPerThread = 100;
	std::vector<std::unique_ptr<LineEvent>> events(firingThreads * eventsPerThread);
	std::atomic<int> violations{0};
	for (auto &event : events)
	{
		event = std::make_unique<LineEvent>();
		event->state = top;
		event->violations = &violations;
		for (uint64_t c = 0; c < LineEvent::chainCount; ++c)
			event->chains[c] = {event.get(), c};
	}
	fireFromThreads("lines of chains", runtime, firingThreads, eventsPerThread, [&](int t, int i) {
		LineEvent &e = *events[t * eventsPerThread + i];
		e.id = zelGetNextEventId(top);
		zelScheduleTriggerWorker(top, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), &e, LineEvent::triggerWorker, 1, 1, e.id,
								 LineEvent::chainCount);
	});
	EXPECT_EQ(violations.load(), 0);
	EXPECT_EQ(sink->finished.load(), int(events.size()));
	for (auto &e : events)
		for (auto &runs : e->runs)
			EXPECT_EQ(runs.load(), 1);
	zelFreeCompositionState(top);
}

TEST(ZelRuntimeSchedulingConcurrencyTest, EventsEndedOnOtherThreadsNeverHideOneStillInFlight)
{
	ZelRuntimeState runtime;
	CompositionState *top = zelCreateCompositionState(&runtime, "Top");
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	ZelRuntimeScheduler &scheduler = runtime.getScheduler();
	underWatchdog("counts across threads", [&] {
		std::atomic<bool> release{false};
		CountedEvent held{top, zelGetNextEventId(top), &release};
		zelScheduleTriggerWorker(top, global, &held, [](void *context) {
			CountedEvent *e = static_cast<CountedEvent *>(context);
			while (!e->release->load())
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			zelReturnThreadsForTriggerWorker(e->state, e->id);
		}, 1, 1, held.id, 0);

		std::atomic<bool> churning{true};
		std::atomic<int> seenIdle{0}, waitsEnded{0};
		std::thread reader([&] {
			while (churning.load())
				seenIdle += scheduler.getEventsInFlight() == 0;
		});
		// A waiter also makes every end check whether it was the last.
		std::thread waiter([&] {
			while (churning.load())
				waitsEnded += scheduler.waitUntilNoEventsInFlight(ZelDispatch_timeAfterSeconds(0.0005));
		});
		std::vector<std::thread> firing;
		for (int t = 0; t < 6; ++t)
			firing.emplace_back([&] {
				for (int i = 0; i < 3000; ++i)
				{
					CountedEvent *e = new CountedEvent{top, zelGetNextEventId(top), nullptr};
					zelScheduleTriggerWorker(top, global, e, [](void *context) {
						CountedEvent *e = static_cast<CountedEvent *>(context);
						zelReturnThreadsForTriggerWorker(e->state, e->id);
						delete e;
					}, 1, 1, e->id, 0);
				}
			});
		for (std::thread &thread : firing)
			thread.join();
		churning = false;
		reader.join();
		waiter.join();
		EXPECT_EQ(seenIdle.load(), 0) << "no event in flight was read while one was held";
		EXPECT_EQ(waitsEnded.load(), 0) << "a wait for idle ended while an event was held";
		EXPECT_GE(scheduler.getEventsInFlight(), 1u);

		std::atomic<bool> waiting{false};
		auto idle = std::async(std::launch::async, [&] {
			waiting = true;
			// Without a deadline: only a wake can end it (a lost one trips the watchdog).
			return scheduler.waitUntilNoEventsInFlight(ZelDispatchTimeForever);
		});
		while (!waiting.load())
			std::this_thread::yield();
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		release = true;
		EXPECT_TRUE(idle.get());
		EXPECT_EQ(scheduler.getEventsInFlight(), 0u);
		EXPECT_EQ(scheduler.getWorkersRunning(), 0u);
	});
	zelFreeCompositionState(top);
}

// A worker goes on after its event has ended (it still frees its contexts and
// releases its composition state). Whoever waits for the runtime to be idle,
// or destroys it, must not get ahead of that tail.
struct TailWorker
{
	CompositionState *state;
	uint64_t id;
	std::atomic<bool> tailDone{false};
};

TEST(ZelRuntimeSchedulingConcurrencyTest, IdleAndTearDownWaitForTheTailOfEveryWorker)
{
	underWatchdog("worker tails", [] {
		for (int round = 0; round < 2; ++round)
		{
			auto runtime = std::make_unique<ZelRuntimeState>();
			CompositionState *top = zelCreateCompositionState(runtime.get(), "Top");
			TailWorker worker{top, zelGetNextEventId(top)};
			zelScheduleTriggerWorker(top, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), &worker, [](void *context) {
				TailWorker *w = static_cast<TailWorker *>(context);
				zelReturnThreadsForTriggerWorker(w->state, w->id);  // the event ends here
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
				// The tail still reaches the runtime through its state.
				EXPECT_FALSE(zelIsPaused(w->state));
				w->tailDone.store(true);
			}, 1, 1, worker.id, 0);
			if (round == 0)
			{
				EXPECT_TRUE(runtime->getScheduler().waitUntilNoEventsInFlight(ZelDispatch_timeAfterSeconds(30)));
				EXPECT_TRUE(worker.tailDone.load()) << "idle was reported while a worker still ran";
				runtime.reset();
			}
			else
			{
				runtime.reset();  // without waiting first: the destructor waits
				EXPECT_TRUE(worker.tailDone.load()) << "the runtime state went away under a running worker";
			}
			zelFreeCompositionState(top);
		}
	});
}

TEST(ZelRuntimeLifecycleTest, RuntimeThreadDrivesTheCompositionInOrderAndNothingRunsAfterFini)
{
	ZelRuntimeState runtime;
	fake::runtime = &runtime;
	ZelCompositionInterface compositionInterface{"test.fake", "test_fake", fake::setup, fake::instanceInit, fake::triggerStart,
												 fake::triggerStop, fake::instanceFini, fake::cleanup, nullptr};
	runtime.setCompositionInterface(compositionInterface);
	runtime.init(nullptr, nullptr, nullptr, false, -1, -1, false, "", nullptr);
	underWatchdog("the composition's lifecycle", [&] {
		// startComposition returns while set-up is still blocked on the runtime thread.
		runtime.startComposition();
		EXPECT_FALSE(runtime.isStopped());
		fake::releaseSetup = true;
		EXPECT_TRUE(runtime.waitUntilStopped(90));
	});
	runtime.fini();
	EXPECT_EQ(fake::order, (std::vector<std::string>{"setup", "instanceInit", "triggerStart", "triggerStop", "instanceFini", "cleanup"}));
	EXPECT_TRUE(runtime.persistentState->isStopRequested());
	EXPECT_FALSE(fake::stoppedSeenInCleanup.load());
	EXPECT_GE(fake::eventsRun.load(), fake::stopAfterEvents.load());
	EXPECT_EQ(fake::nodesRunAfterFini.load(), 0);
	EXPECT_EQ(runtime.getScheduler().getEventsInFlight(), 0u);
	// The chain that ordered the stop kept firing: those events were dropped as paused.
	EXPECT_GT(fake::pausedEvents.load(), 0);
	fake::runtime = nullptr;
}

TEST(ZelRuntimeLifecycleTest, StopWaitsWhileTerminationIsDisabledAndInitNeedsAnInterface)
{
	static std::vector<std::string> steps;
	static std::mutex stepsMutex;
	ZelRuntimeState runtime;
	ZelCompositionInterface compositionInterface{};
	compositionInterface.zelSetup = [] { std::lock_guard<std::mutex> lock(stepsMutex); steps.push_back("setup"); };
	compositionInterface.zelCleanup = [] { std::lock_guard<std::mutex> lock(stepsMutex); steps.push_back("cleanup"); };
	runtime.setCompositionInterface(compositionInterface);
	runtime.init(nullptr, nullptr, nullptr, true, 42, -1, false, "/tmp", nullptr);
	EXPECT_EQ(runtime.getRunnerPid(), 42);
	EXPECT_STREQ(runtime.persistentState->getWorkingDirectory(), "/tmp");
	CompositionState *state = zelCreateCompositionState(&runtime, "Top");
	EXPECT_TRUE(zelIsPaused(state));  // started paused
	runtime.disableTermination();
	runtime.stopCompositionAsOrderedByComposition();  // before the start: remembered
	runtime.startComposition();
	EXPECT_FALSE(runtime.waitUntilStopped(0.2));
	runtime.enableTermination();
	EXPECT_TRUE(runtime.waitUntilStopped(30));
	EXPECT_TRUE(zelIsPaused(state));  // a stopping composition counts as paused
	zelFreeCompositionState(state);
	runtime.fini();
	EXPECT_EQ(steps, (std::vector<std::string>{"setup", "cleanup"}));

	ZelRuntimeState withoutInterface;
	EXPECT_THROW(withoutInterface.init(nullptr, nullptr, nullptr, false, -1, -1, false, "", nullptr), ZelException);
	LogCapture log;
	withoutInterface.startComposition();
	EXPECT_TRUE(log.contains("before the runtime state is initialised"));
	EXPECT_FALSE(withoutInterface.isStopped());
}

}
