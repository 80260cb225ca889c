// The runtime library's hot paths: node lock/unlock pairs, and whole events
// through a trigger and a three-node chain (entry, trigger worker on the port
// queue, lock set, chain, end-of-event detection).

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{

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

const uint64_t lockSet[] = {0, 1, 2, 3};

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
	zelResetNodeContextEvents(context);
}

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
		zelUnlockNode(state, 0);
		ZelDispatchGroup_leave(group);
		zelGrantThreadsToChain(state, 1, 1, id, 0);
		for (uint64_t node = 1; node <= 3; ++node)
		{
			runNode(state, node);
			zelUnlockNode(state, node);
		}
		zelReturnThreadsForChainWorker(state, id, 0);
	}
	zelFreeTriggerWorkerContext(context);
	ZelRelease(state);
}

void fire(ZelRuntimeState *runtime)
{
	CompositionState *state = zelCreateCompositionState(runtime, "Top");
	ZelRegisterF(state, free, "RuntimeBench", 0, "fire#initial", "compositionState");
	ZelRetain(state);
	PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, 0), 0);
	ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
	uint64_t id = zelGetNextEventId(state);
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
		composition.runtime.getScheduler().waitUntilNoEventsInFlight(ZelDispatchTimeForever);
		ZelDispatchGroup_wait(composition.runtime.getTriggerWorkersGroup(), ZelDispatchTimeForever);
	}
	state.SetItemsProcessed(state.iterations() * eventsPerRound);
}
BENCHMARK(BM_EventsThroughTriggerAndThreeNodeChain)->Unit(benchmark::kMillisecond)->UseRealTime();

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
	static BenchComposition *shared;
	if (state.thread_index() == 0)
		shared = new BenchComposition;
	// Every thread's loop starts together, after thread 0's set-up, and ends together.
	for (auto _ : state)
	{
		uint64_t id = zelGetNextEventId(shared->top);
		zelLockNodes(shared->top, lockSet, 4, id);
		zelUnlockNodes(shared->top, lockSet, 4);
	}
	state.SetItemsProcessed(state.iterations());
	if (state.thread_index() == 0)
	{
		delete shared;
		shared = nullptr;
	}
}
BENCHMARK(BM_ContendedLockSetPairs)->Threads(2)->UseRealTime();

}
