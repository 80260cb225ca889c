#include "ZelEngineWorkers.h"

#include "ZelEngineGraph.h"
#include "ZelEngineNode.h"

#include "ZelDispatch.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeTelemetry.h"
#include "ZelRuntimeWithdrawnEvents.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace zel::engine
{

namespace
{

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

/// Memory from the heap, registered with a count of 0 (see ZelAllocate).
void *allocateCounted(size_t size, ZelDeallocateFunction finalize, const char *moduleKey, const char *label, const char *name)
{
	void *memory = ZelAllocateF(size, finalize, moduleKey, 0, label, name);
	if (!memory)
	{
		ZEL_LOG_ERROR("Out of memory for an event (%zu bytes).", size);
		abort();
	}
	return memory;
}

/// What an event's entry makes, in one block: the event's composition state,
/// the trigger worker's context with its event-id box, then the value copy.
/// The state comes first and the heap allocates the block (so its count needs
/// no lookup), so the block goes with the state's last reference; the trigger worker, which holds one until
/// it returns, is the context's only reader. The context keeps the runtime's
/// field order, so anything that reads a trigger worker context reads it.
struct EventBlock
{
	CompositionState state;
	ZelTriggerWorkerContext trigger;
	/// The context's event-id box; the withdrawals of the event's port when it was fired follow the id.
	struct Box
	{
		uint64_t eventId;
		uint64_t withdrawals;
	} box;
};

/// How often each trigger port (of each runtime) had its pending events withdrawn
/// (ZelRuntimeWithdrawnEvents.h): an event fired before the last withdrawal of its
/// port is withdrawn.
class Withdrawals
{
public:
	uint64_t count(ZelRuntimeState *runtimeState, const Trigger &trigger)
	{
		// Most programs never withdraw: no lock for them.
		if (!any.load(std::memory_order_acquire))
			return 0;
		std::lock_guard<std::mutex> hold(mutex);
		auto found = counts.find({runtimeState, &trigger});
		return found == counts.end() ? 0 : found->second;
	}
	void add(ZelRuntimeState *runtimeState, const Trigger &trigger)
	{
		std::lock_guard<std::mutex> hold(mutex);
		++counts[{runtimeState, &trigger}];
		any.store(true, std::memory_order_release);
	}

private:
	std::atomic<bool> any{false};
	std::mutex mutex;
	std::map<std::pair<ZelRuntimeState *, const Trigger *>, uint64_t> counts;
};

Withdrawals &withdrawals()
{
	static Withdrawals *all = new Withdrawals;  // never destroyed, as the fire order
	return *all;
}

/// Where the value copy starts inside the block (aligned as the heap aligns).
constexpr size_t valueOffset = (sizeof(EventBlock) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

/// The chain-worker context of an event with its event-id box in one block.
struct ChainContextBlock
{
	ChainWorkerContext head;
	uint64_t eventId;
};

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
		uint64_t *waits = nullptr;
		if (chain.waitCount)
		{
			waits = static_cast<uint64_t *>(allocate(sizeof(uint64_t) * chain.waitCount));
			memcpy(waits, chain.waits, sizeof(uint64_t) * chain.waitCount);
		}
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
	if (zelIsWithdrawingTriggerEvents())
	{
		withdrawals().add(runtimeState, trigger);
		return;
	}
	const TypeOps &type = composition.types[trigger.typeIndex];
	bool hasValue = type.size > 0 && value;
	EventBlock *block = static_cast<EventBlock *>(
		allocateCounted(hasValue ? valueOffset + type.size : sizeof(EventBlock), nullptr, composition.moduleKey, trigger.entryLabel, "compositionState"));
	CompositionState *state = &block->state;
	state->runtimeState = runtimeState;
	state->compositionIdentifier = composition.identifier;
	state->record = nullptr;
	ZelRetain(state);
	PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(state, trigger.node), trigger.port);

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
	block->box.eventId = eventId;
	block->box.withdrawals = withdrawals().count(runtimeState, trigger);
	ZelTriggerWorkerContext *context = &block->trigger;
	context->compositionState = state;
	context->eventIdPtr = &block->box.eventId;
	context->dataCopy = nullptr;
	if (hasValue)
	{
		context->dataCopy = reinterpret_cast<unsigned char *>(block) + valueOffset;
		memcpy(context->dataCopy, value, type.size);
		type.retain(context->dataCopy);
	}
	// The events fired at one node take their locks in the order they were
	// fired, although each port has a queue of its own (see zelJoinNodeFireLine).
	auto scheduleWorker = [&] {
		zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, trigger.worker, trigger.minThreads,
								 trigger.maxThreads, eventId, trigger.chainCount);
	};
	zelJoinNodeFireLine(state, trigger.node, eventId, [](void *schedule) { (*static_cast<decltype(scheduleWorker) *>(schedule))(); }, &scheduleWorker);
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

	// An event that does not run ends here, with nothing passed on.
	auto endUnrun = [&] {
		if (hasData && copy)
			type.release(copy);
		zelSendEventFinished(state, eventId);
		if (trigger.mode == TriggerMode::DropThrottled)
			ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
		ZelDispatchGroup_leave(group);
		zelReturnThreadsForTriggerWorker(state, eventId);
		ZelRelease(state); // The context goes with the state (see EventBlock).
	};

	// A start event waits for the pause to end (it builds what the composition
	// shows once); any other event is dropped. Both are dropped while stopping.
	if (trigger.heldWhilePaused ? !zelWaitWhilePaused(state) : zelIsPaused(state))
	{
		zelLeaveNodeFireLine(state, trigger.node, eventId);
		endUnrun();
		return;
	}

	zelAwaitNodeFireTurn(state, trigger.node, eventId);
	lockSet(state, trigger.locks, trigger.lockCount, eventId);
	zelLeaveNodeFireLine(state, trigger.node, eventId);

	// An event withdrawn while it waited gives its locks back.
	const EventBlock::Box *box = reinterpret_cast<const EventBlock::Box *>(incoming->eventIdPtr);
	if (box->withdrawals != withdrawals().count(zelGetCompositionStateRuntimeState(state), trigger))
	{
		zelUnlockNodes(state, trigger.locks, trigger.lockCount);
		endUnrun();
		return;
	}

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
		ChainContextBlock *block = static_cast<ChainContextBlock *>(
			allocateCounted(sizeof(ChainContextBlock), composition.freeChainWorkerContext, composition.moduleKey, trigger.contextLabel, "chainWorkerContext"));
		block->eventId = eventId;
		ChainWorkerContext *context = &block->head;
		context->compositionState = state;
		context->eventIdBox = &block->eventId;
		ZelRetain(state);
		ZelRetain(context);
		zelGrantThreadsToChain(state, 1, 1, eventId, trigger.inlineChain->index);
		schedule(state, context, trigger.roots, trigger.rootCount, eventId);
		runChain(context, *trigger.inlineChain);
	}
	ZelRelease(state); // The context goes with the state (see EventBlock).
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
	// The box is part of the context's block, which the heap takes back (see runTriggerWorker).
	ZelRelease(context->compositionState);
}

}
