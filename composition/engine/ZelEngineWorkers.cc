#include "ZelEngineWorkers.h"

#include "ZelEngineGraph.h"
#include "ZelEngineNode.h"

#include "ZelDispatch.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeTelemetry.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace zel::engine
{

namespace
{

/// The events fired at one node's trigger ports take their node locks in the
/// order they were fired. Each port has a serial queue of its own, so without
/// this a toggle's turnedOn and turnedOff of two quick clicks could reach the
/// locks in either order. An event joins its node's line when fired and
/// leaves it once its trigger worker holds its lock set (or drops the event);
/// a worker waits until the events fired before it at that node have left.
/// The line of a node lives only while events wait in it.
class FireOrder
{
public:
	/// Joins and hands the worker to its queue in one step, so that the workers of one port
	/// stand in their serial queue in the order of the line (else a worker could wait, at the
	/// head of that queue, for one queued behind it).
	template <typename Schedule>
	void join(CompositionState *state, uint64_t node, uint64_t eventId, Schedule schedule)
	{
		std::lock_guard<std::mutex> hold(mutex);
		lines[keyOf(state, node)].push_back(eventId);
		schedule();
	}
	/// Returns at once for an event that never joined (a worker not started by an entry).
	void awaitTurn(CompositionState *state, uint64_t node, uint64_t eventId)
	{
		Key key = keyOf(state, node);
		std::unique_lock<std::mutex> hold(mutex);
		turn.wait(hold, [&] {
			auto line = lines.find(key);
			return line == lines.end() || line->second.front() == eventId ||
				   std::find(line->second.begin(), line->second.end(), eventId) == line->second.end();
		});
	}
	void leave(CompositionState *state, uint64_t node, uint64_t eventId)
	{
		std::lock_guard<std::mutex> hold(mutex);
		auto line = lines.find(keyOf(state, node));
		if (line == lines.end())
			return;
		std::deque<uint64_t> &events = line->second;
		auto at = std::find(events.begin(), events.end(), eventId);
		if (at == events.end())
			return;
		events.erase(at);
		if (events.empty())
			lines.erase(line);
		turn.notify_all();
	}

private:
	typedef std::tuple<ZelRuntimeState *, std::string, uint64_t> Key;
	static Key keyOf(CompositionState *state, uint64_t node)
	{
		return Key(zelGetCompositionStateRuntimeState(state), zelGetCompositionStateCompositionIdentifier(state), node);
	}
	std::mutex mutex;
	std::condition_variable turn;
	std::map<Key, std::deque<uint64_t>> lines;
};

FireOrder &fireOrder()
{
	static FireOrder *order = new FireOrder;  // never destroyed: workers may run during static destruction
	return *order;
}

void *allocate(size_t size)
{
	void *memory = malloc(size ? size : 1);
	if (!memory)
	{
		ZEL_LOG_ERROR("Out of memory for an event (%zu bytes).", size);
		abort();
	}
	return memory;
}

void lockSet(CompositionState *state, const uint64_t *nodes, size_t count, uint64_t eventId)
{
	if (count == 1)
		zelLockNode(state, nodes[0], eventId);
	else if (count > 1)
		zelLockNodes(state, nodes, count, eventId);
}

void schedule(CompositionState *state, void *context, const ScheduledChain *chains, size_t count, uint64_t eventId)
{
	for (size_t i = 0; i < count; ++i)
		ZelRetain(context);
	for (size_t i = 0; i < count; ++i)
	{
		const ScheduledChain &chain = chains[i];
		uint64_t *waits = static_cast<uint64_t *>(allocate(sizeof(uint64_t) * chain.waitCount));
		if (chain.waitCount)
			memcpy(waits, chain.waits, sizeof(uint64_t) * chain.waitCount);
		zelScheduleChainWorker(state, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), context, chain.worker, 1, 1,
							   eventId, chain.chainIndex, waits, chain.waitCount);
	}
}

}

void fireTrigger(const Trigger &trigger, const void *value)
{
	const Composition &composition = *trigger.composition;
	ZelRuntimeState *runtimeState = runtimeStateFor(composition);
	if (!runtimeState)
		return;
	CompositionState *state = zelCreateCompositionState(runtimeState, composition.identifier);
	if (!state)
	{
		ZEL_LOG_ERROR("Out of memory for an event of \"%s\".", portIdentifierOf(composition, trigger.node, trigger.port));
		abort();
	}
	ZelRegisterF(state, free, composition.moduleKey, 0, trigger.entryLabel, "compositionState");
	ZelRetain(state);
	PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, trigger.node), trigger.port);
	const TypeOps &type = composition.types[trigger.typeIndex];
	bool hasValue = type.size > 0 && value;

	if (trigger.mode == TriggerMode::DropThrottled && ZelDispatchSemaphore_wait(zelGetPortContextTriggerSemaphore(port), ZelDispatchTimeNow) != 0)
	{
		if (hasValue)
		{
			type.retain(value);
			type.release(value);
		}
		zelSendEventDropped(state, portIdentifierOf(composition, trigger.node, trigger.port));
		ZelRelease(state);
		return;
	}

	ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
	uint64_t eventId = zelGetNextEventId(state);
	if (trigger.mode == TriggerMode::SpinOff && composition.isSubcomposition)
		zelSpunOffExecutingEvent(zelGetCompositionContext(state), eventId);
	void *copy = nullptr;
	if (hasValue)
	{
		copy = allocate(type.size);
		memcpy(copy, value, type.size);
		type.retain(copy);
	}
	uint64_t *box = static_cast<uint64_t *>(allocate(sizeof(uint64_t)));
	*box = eventId;
	void *context = zelCreateTriggerWorkerContext(state, copy, box);
	fireOrder().join(state, trigger.node, eventId, [&] {
		zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, trigger.worker, trigger.minThreads,
								 trigger.maxThreads, eventId, trigger.chainCount);
	});
}

void runTriggerWorker(void *triggerWorkerContext, const Trigger &trigger)
{
	const Composition &composition = *trigger.composition;
	ZelTriggerWorkerContext *incoming = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
	CompositionState *state = incoming->compositionState;
	void *copy = incoming->dataCopy;
	uint64_t eventId = *incoming->eventIdPtr;
	NodeContext *nodeContext = zelGetNodeContext(state, trigger.node);
	PortContext *port = zelGetNodeContextPortContext(nodeContext, trigger.port);
	ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);
	const TypeOps &type = composition.types[trigger.typeIndex];
	bool hasData = type.size > 0;

	// A start event waits for the pause to end (it builds what the composition
	// shows once); any other event is dropped. Both are dropped while stopping.
	if (trigger.heldWhilePaused ? !zelWaitWhilePaused(state) : zelIsPaused(state))
	{
		fireOrder().leave(state, trigger.node, eventId);
		if (hasData && copy)
			type.release(copy);
		zelSendEventFinished(state, eventId);
		if (trigger.mode == TriggerMode::DropThrottled)
			ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
		ZelDispatchGroup_leave(group);
		zelReturnThreadsForTriggerWorker(state, eventId);
		zelFreeTriggerWorkerContext(triggerWorkerContext);
		ZelRelease(state);
		return;
	}

	fireOrder().awaitTurn(state, trigger.node, eventId);
	lockSet(state, trigger.locks, trigger.lockCount, eventId);
	fireOrder().leave(state, trigger.node, eventId);

	void *portData = zelGetPortContextData(port);
	if (hasData && portData)
	{
		// The entry's reference passes to the port.
		type.release(portData);
		if (copy)
			memcpy(portData, copy, type.size);
		else
			memset(portData, 0, type.size);
	}

	fanOut(state, composition, portIdentifierOf(composition, trigger.node, trigger.port), type, hasData ? portData : nullptr,
		   trigger.cables, trigger.cableCount);

	if (trigger.unlockTriggerNode)
		zelUnlockNode(state, trigger.node);
	if (trigger.mode == TriggerMode::DropThrottled)
		ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
	ZelDispatchGroup_leave(group);

	if (!trigger.inlineChain)
	{
		zelReturnThreadsForTriggerWorker(state, eventId);
	}
	else
	{
		uint64_t *box = static_cast<uint64_t *>(allocate(sizeof(uint64_t)));
		*box = eventId;
		ChainWorkerContext *context = static_cast<ChainWorkerContext *>(allocate(sizeof(ChainWorkerContext)));
		context->compositionState = state;
		context->eventIdBox = box;
		ZelRegisterF(context, composition.freeChainWorkerContext, composition.moduleKey, 0, trigger.contextLabel, "chainWorkerContext");
		ZelRetain(state);
		ZelRetain(context);
		zelGrantThreadsToChain(state, 1, 1, eventId, trigger.inlineChain->index);
		schedule(state, context, trigger.roots, trigger.rootCount, eventId);
		runChain(context, *trigger.inlineChain);
	}
	zelFreeTriggerWorkerContext(triggerWorkerContext);
	ZelRelease(state);
}

void runChain(void *chainWorkerContext, const Chain &chain)
{
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(chainWorkerContext);
	CompositionState *state = context->compositionState;
	uint64_t eventId = *context->eventIdBox;
	for (size_t i = 0; i < chain.stepCount; ++i)
	{
		const ChainStep &step = chain.steps[i];
		bool ran = step.execute(state, eventId, chain.index);
		lockSet(state, step.locks, step.lockCount, eventId);
		step.transmit(state, ran);
		for (size_t u = 0; u < step.unlockCount; ++u)
			zelUnlockNode(state, step.unlocks[u]);
	}
	schedule(state, context, chain.schedules, chain.scheduleCount, eventId);
	zelReturnThreadsForChainWorker(state, eventId, chain.index);
	ZelRelease(context);
}

void freeChainWorkerContext(void *chainWorkerContext)
{
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(chainWorkerContext);
	ZelRelease(context->compositionState);
	free(context->eventIdBox);
	free(context);
}

}
