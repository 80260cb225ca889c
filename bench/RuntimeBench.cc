// The runtime library's hot paths: node lock/unlock pairs, whole events
// through a trigger and a three-node chain (entry, trigger worker on the port
// queue, lock set, chain, end-of-event detection), and wide events whose many
// chains return at once.

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// One function serves all four nodes: zelAddNodeMetadata is given it as a callback, and the node's
// index picks the port layout. The port order is fixed here and relied on elsewhere: fire takes
// port 0 of node 0 as the trigger, and runNode and triggerWorker set events on port 0 of nodes 1
// to 3, their input.
NodeContext *createContext(uint64_t nodeIndex)
{
	// Node 0 is the trigger; nodes 1-3 each have one input (none blocking) and one output.
	NodeContext *context = zelCreateNodeContext(false, false, 0);
	size_t count = nodeIndex == 0 ? 1 : 2;
	PortContext **ports = static_cast<PortContext **>(malloc(sizeof(PortContext *) * count));
	if (nodeIndex == 0)
		ports[0] = zelCreatePortContext(nullptr, true, "org.qoba.bench.composition.Fire:fired");
	else
	{
		ports[0] = zelCreatePortContext(nullptr, false, "");
		zelSetPortContextEventBlocking(ports[0], 0);
		ports[1] = zelCreatePortContext(nullptr, false, "");
	}
	zelSetNodeContextPortContexts(context, ports, count);
	return context;
}

// The runtime is declared before anything made from it, so it outlives the destructor's body,
// which frees the top state. Events that use these nodes must have ended before this object goes.
struct BenchComposition
{
	ZelRuntimeState runtime;
	CompositionState *top;
	BenchComposition()
	{
		top = zelCreateCompositionState(&runtime, "Top");
		for (int i = 0; i < 4; ++i)
		{
			std::string id = "Node";
			id += std::to_string(i);
			zelAddNodeMetadata(top, id.c_str(), createContext, nullptr, nullptr, nullptr, nullptr);
			if (i == 0)
				zelAddPortMetadata(top, (id + ":fired").c_str(), "fired", 1, "");
			else
			{
				zelAddPortMetadata(top, (id + ":in").c_str(), "in", 1, "");
				zelAddPortMetadata(top, (id + ":out").c_str(), "out", 1, "");
			}
		}
		zelInitContextForTopLevelComposition(top, true, 0);
	}
	~BenchComposition()
	{
		zelFiniContextForTopLevelComposition(top);
		zelFreeCompositionState(top);
	}
};

// Every event locks this whole set, so events on one composition compete for the same four nodes.
// The calls pass the length 4 by hand and must change with the array.
const uint64_t lockSet[] = {0, 1, 2, 3};

// Runs one step of the chain. Without an event on its input the node does nothing and passes
// nothing on; otherwise it sets the next node's input, and node 3 ends the chain. The caller must
// hold the locks of this node and the next, and unlocks in both cases.
void runNode(CompositionState *state, uint64_t node)
{
	NodeContext *context = zelGetNodeContext(state, node);
	if (!zelEventHitAnyInputPort(context))
		return;
	zelSendNodeExecutionStarted(state, "Node");
	zelSetOutputEventsAfterNodeExecution(context);
	zelSendNodeExecutionFinished(state, "Node");
	if (node < 3)
		zelSetPortContextEvent(zelGetNodeContextPortContext(zelGetNodeContext(state, node + 1), 0), true);
	// Clears this node's events only after the run, or the next event through the composition
	// would find the input still set.
	zelResetNodeContextEvents(context);
}

// Carries one event from the trigger to the end of the chain. Both branches leave the group once,
// matching the enter in fire, and both return the event's threads.
void triggerWorker(void *context)
{
	ZelTriggerWorkerContext *c = static_cast<ZelTriggerWorkerContext *>(context);
	CompositionState *state = c->compositionState;
	uint64_t id = *c->eventIdPtr;
	ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);
	if (zelIsPaused(state))
	{
		zelSendEventFinished(state, id);
		ZelDispatchGroup_leave(group);
		zelReturnThreadsForTriggerWorker(state, id);
	}
	else
	{
		zelLockNodes(state, lockSet, 4, id);
		zelSetPortContextEvent(zelGetNodeContextPortContext(zelGetNodeContext(state, 1), 0), true);
		// The trigger node is done once node 1 has its input event. The others stay locked until
		// each has run: after node 1's turn, nodes 2 and 3 are still held.
		zelUnlockNode(state, 0);
		ZelDispatchGroup_leave(group);
		// Chain 0 runs inline on this thread instead of being scheduled, so its threads are
		// granted here and returned by hand after the loop.
		zelGrantThreadsToChain(state, 1, 1, id, 0);
		for (uint64_t node = 1; node <= 3; ++node)
		{
			runNode(state, node);
			zelUnlockNode(state, node);
		}
		zelReturnThreadsForChainWorker(state, id, 0);
	}
	zelFreeTriggerWorkerContext(context);
	// Gives back the reference that fire retained. It comes last because the state is used up to
	// here.
	ZelRelease(state);
}

// Starts one event and returns without waiting for it. Each event gets a state of its own, and the
// group is entered before the worker is scheduled, so the worker's leave can't come first.
void fire(ZelRuntimeState *runtime)
{
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	ZelRegisterF(state, free, "RuntimeBench", 0, "fire#initial", "compositionState");
	ZelRetain(state);
	PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 0);
	ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
	uint64_t id = zelGetNextEventId(state);
	// The id is boxed on the heap because the worker reads it through a pointer after this
	// function has returned.
	uint64_t *box = static_cast<uint64_t *>(malloc(sizeof(uint64_t)));
	*box = id;
	void *context = zelCreateTriggerWorkerContext(state, nullptr, box);
	zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, triggerWorker, 1, 1, id, 1);
}

void BM_EventsThroughTriggerAndThreeNodeChain(benchmark::State &state)
{
	BenchComposition composition;
	const int eventsPerRound = 1000;
	for (auto _ : state)
	{
		for (int i = 0; i < eventsPerRound; ++i)
			fire(&composition.runtime);
		// Waiting inside the timed loop makes a round cover its 1000 events to their end, not just
		// their scheduling.
		composition.runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatchTimeForever);
		ZelDispatchGroup_wait(composition.runtime.getTriggerWorkersGroup(), ZelDispatchTimeForever);
	}
	state.SetItemsProcessed(state.iterations() * eventsPerRound);
}
BENCHMARK(BM_EventsThroughTriggerAndThreeNodeChain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wide events, as a display refresh runs them: chain 0 runs inline and
// schedules `fanOut` chains that wait for it and a join that waits for them
// all; the chains do a little work each and return at once on the pool's
// threads. Each event keeps its record in a block of its own, as the engine's
// events do. The CPU of the whole process per event is the figure; the
// baseline is the same fan-out and join through bare dispatch and an atomic
// count, in the same run.
constexpr uint64_t wideFanOut = 64;

void chainWork()
{
	for (int i = 0; i < 200; ++i)
		benchmark::DoNotOptimize(i);
}

// Chain 0 is the inline one, 1 to 64 the fan-out and 65 the join, hence 66 entries. The chains and
// the scheduled workers hold plain pointers into this object, so it must keep its address until
// the event has ended.
struct WideEvent
{
	CompositionState state{};
	alignas(ZelRuntimeEventRecord) unsigned char record[sizeof(ZelRuntimeEventRecord)];
	uint64_t id = 0;
	struct Chain
	{
		WideEvent *event;
		uint64_t index;
	} chains[wideFanOut + 2];

	// Returning the threads may end the event, after which the main thread may free this object,
	// so nothing may touch it after that call.
	void run(uint64_t chain)
	{
		chainWork();
		zelReturnThreadsForChainWorker(&state, id, chain);
	}
	void schedule(uint64_t chain, std::vector<uint64_t> upstream)
	{
		// The vector dies when this function returns, so the list of chains to wait for is copied
		// into a block that outlives it.
		uint64_t *array = static_cast<uint64_t *>(malloc(sizeof(uint64_t) * upstream.size()));
		std::copy(upstream.begin(), upstream.end(), array);
		zelScheduleChainWorker(&state, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), &chains[chain],
							   [](void *context) {
								   Chain *c = static_cast<Chain *>(context);
								   c->event->run(c->index);
							   },
							   1, 1, id, chain, array, upstream.size());
	}
	static void triggerWorker(void *context)
	{
		WideEvent *e = static_cast<WideEvent *>(context);
		zelGrantThreadsToChain(&e->state, 1, 1, e->id, 0);
		std::vector<uint64_t> all;
		for (uint64_t c = 1; c <= wideFanOut; ++c)
			all.push_back(c);
		// The join is scheduled first, then the chains it waits for. None of them can start yet,
		// because chain 0, which they wait for, runs only after all are scheduled.
		e->schedule(wideFanOut + 1, all);
		for (uint64_t c = 1; c <= wideFanOut; ++c)
			e->schedule(c, {0});
		e->run(0);
	}
};

constexpr int wideEventsPerRound = 50;

void wideBaselineRound()
{
	struct Bare
	{
		std::atomic<uint64_t> left{wideFanOut};
		std::atomic<bool> joined{false};
	};
	std::vector<std::unique_ptr<Bare>> events;
	for (int i = 0; i < wideEventsPerRound; ++i)
		events.push_back(std::make_unique<Bare>());
	ZelDispatchQueue queue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	for (auto &event : events)
		ZelDispatch_async(queue, [queue, e = event.get()] {
			chainWork();
			for (uint64_t c = 1; c <= wideFanOut; ++c)
				ZelDispatch_async(queue, [queue, e] {
					chainWork();
					// fetch_sub returns the value before the subtraction, so the 64 chains see 64
					// down to 1 and just the one that sees 1 schedules the join.
					if (e->left.fetch_sub(1) == 1)
						ZelDispatch_async(queue, [e] {
							chainWork();
							e->joined.store(true, std::memory_order_release);
						});
				});
		});
	// The events are owned by this function, so it must not return before each join has stored its
	// flag, the last access to its event.
	for (auto &event : events)
		while (!event->joined.load(std::memory_order_acquire))
			std::this_thread::yield();
}

void BM_WideEvents(benchmark::State &state)
{
	// Only the runtime and the event ids come from this composition; its four nodes are not run.
	BenchComposition composition;
	std::vector<std::unique_ptr<WideEvent>> events(wideEventsPerRound);
	for (auto _ : state)
	{
		for (auto &event : events)
		{
			// From the second round on, this frees the previous round's event, which has ended and
			// had its record detached by then.
			event = std::make_unique<WideEvent>();
			event->state = {&composition.runtime, "Top", nullptr, nullptr};
			ZelRuntime_attachEventRecord(&event->state, event->record);
			for (uint64_t c = 0; c < wideFanOut + 2; ++c)
				event->chains[c] = {event.get(), c};
			event->id = zelGetNextEventId(composition.top);
			zelScheduleTriggerWorker(&event->state, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), event.get(),
									 WideEvent::triggerWorker, 1, 1, event->id, wideFanOut + 2);
		}
		composition.runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatchTimeForever);
		for (auto &event : events)
			ZelRuntime_detachEventRecord(&event->state);
	}
	state.SetItemsProcessed(state.iterations() * wideEventsPerRound);
	// The baseline's rate in process CPU, measured the same way.
	timespec before{}, after{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
	constexpr int baselineRounds = 20;
	for (int round = 0; round < baselineRounds; ++round)
		wideBaselineRound();
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
	double seconds = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
	// Events per CPU second, not per second of wall time: 20 rounds of 50 make 1000 events, so
	// 0.05 s of CPU would give 20000.
	state.counters["baseline/s"] = baselineRounds * wideEventsPerRound / seconds;
}
// With process CPU time measured and no UseRealTime, items_per_second is also per CPU second of
// all threads, which makes it comparable with "baseline/s".
BENCHMARK(BM_WideEvents)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The uncontended case: one thread, one node and the same event id for every pair.
void BM_LockUnlockPairs(benchmark::State &state)
{
	BenchComposition composition;
	uint64_t id = zelGetNextEventId(composition.top);
	for (auto _ : state)
	{
		zelLockNode(composition.top, 2, id);
		zelUnlockNode(composition.top, 2);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockUnlockPairs);

// Two threads competing for the same node set.
void BM_ContendedLockSetPairs(benchmark::State &state)
{
	// Static because each benchmark thread makes its own call of this function and both need the
	// same composition.
	static BenchComposition *shared;
	if (state.thread_index() == 0)
		shared = new BenchComposition;
	// Every thread's loop starts together, after thread 0's set-up, and ends together.
	for (auto _ : state)
	{
		// A new id each time, so the two threads never lock under the same event.
		uint64_t id = zelGetNextEventId(shared->top);
		zelLockNodes(shared->top, lockSet, 4, id);
		zelUnlockNodes(shared->top, lockSet, 4);
	}
	state.SetItemsProcessed(state.iterations());
	if (state.thread_index() == 0)
	{
		// The loops end together and the other thread doesn't use the composition after its loop,
		// so thread 0 can delete it here.
		delete shared;
		shared = nullptr;
	}
}
BENCHMARK(BM_ContendedLockSetPairs)->Threads(2)->UseRealTime();

}
