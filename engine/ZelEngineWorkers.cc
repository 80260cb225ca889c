#include "ZelEngineWorkers.h"

#include "ZelEngineAccess.h"

#include "ZelEngineGraph.h"
#include "ZelEngineNode.h"

#include "ZelDispatch.h"
#include "ZelHeapInline.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeRegistry.h"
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
/// the runtime's record of the event, the trigger worker's context with its
/// event-id box, then the value copy.
/// The state comes first and the heap allocates the block (so its count needs
/// no lookup), so the block goes with the state's last reference; the trigger worker, which holds one until
/// it returns, is the context's only reader. The context keeps the runtime's
/// field order, so anything that reads a trigger worker context reads it.
struct EventBlock
{
	CompositionState state;
	alignas(ZelRuntimeEventRecord) unsigned char eventRecord[sizeof(ZelRuntimeEventRecord)];
	ZelTriggerWorkerContext trigger;
	/// The context's event-id box; the withdrawals of the event's port when it was fired follow the id.
	struct Box
	{
		uint64_t eventId;
		uint64_t withdrawals;
		/// The port whose count of queued workers the event is in (NULL: the event is in the group itself).
		PortContext *queuedAt;
	} box;
};

/// Asks for the lines of the block of the event whose trigger worker context
/// is `context`, to write them. A port's next event waits behind the one its
/// worker runs now, and its block was filled in on the firing thread: this
/// worker's event takes long enough for those lines to come over before the
/// next one reads them (and writes its record and its count). Only a hint:
/// the lines are not read here, and a prefetch never faults.
void prefetchEventBlock(void *context)
{
	const unsigned char *block = static_cast<const unsigned char *>(context) - offsetof(EventBlock, trigger);
	zel::heap::prefetchForWriting(block - sizeof(zel::heap::BlockHeader), sizeof(zel::heap::BlockHeader) + sizeof(EventBlock));
}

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

/// The block's finalize: the event's record goes before the block does.
void finalizeEventBlock(void *block)
{
	ZelRuntime_detachEventRecord(&static_cast<EventBlock *>(block)->state);
}

/// Where the value copy starts inside the block (aligned as the heap aligns).
constexpr size_t valueOffset = (sizeof(EventBlock) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

/// The runtime's record of the composition an entry fired into last on this
/// thread. A record stays at its address for as long as its registry lives,
/// and a registry's serial is unique in the process, so a new event's state
/// can start with it instead of looking its identifier up.
struct LastRecord
{
	uint64_t registrySerial = 0;
	const Composition *composition = nullptr;
	ZelCompositionRecord *record = nullptr;
};
thread_local LastRecord lastRecord;

/// The chain-worker context of an event with its event-id box in one block.
struct ChainContextBlock
{
	ChainWorkerContext head;
	uint64_t eventId;
};

/// Whether the trigger's events join their node's fire line. A node with
/// one trigger port needs none: that port's serial queue runs its workers
/// one by one in fire order, and each takes its lock set before it returns.
bool joinsFireLine(const Trigger &trigger, PortContext *port)
{
	return trigger.sharesNode || !port || !port->triggerQueue;
}

/// The runtime's group of trigger workers (zelGetTriggerWorkersScheduled) is
/// held while any trigger worker is scheduled and not past its hand-over. It
/// is entered and left per port, when the port's first worker is queued and
/// when its last one is through, so the events of one port touch the group's
/// count, which every port shares, only when the port's queue fills or empties.
void enterTriggerWorkers(CompositionState *state, PortContext *port)
{
	if (!port || port->triggerWorkersQueued.fetch_add(1, std::memory_order_acq_rel) == 0)
		ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
}

/// The hand-over of a worker of `trigger` counted at `port`. While the
/// port's next worker already waits behind this one in the port's queue, it
/// was counted before it was queued, so the count stays above 0 whether or
/// not this hand-over is taken off: it is owed instead, and the first worker
/// with nothing of the port queued behind it takes off all that is owed with
/// its own. So while the firing threads are ahead of the port's worker, only
/// they write the count's line. `nextSeenQueued` tells that the worker
/// already saw the next one queued behind it (which stays so until it
/// returns), so the queue needn't be looked at again.
void leaveTriggerWorkers(ZelDispatchGroup group, PortContext *port, const Trigger &trigger, bool nextSeenQueued)
{
	if (!port)
	{
		ZelDispatchGroup_leave(group);
		return;
	}
	if (nextSeenQueued || ZelRuntimeScheduler::nextQueuedWorkerIs(trigger.worker))
	{
		++port->handOversOwed;
		return;
	}
	size_t handOvers = port->handOversOwed + 1;
	port->handOversOwed = 0;
	if (port->triggerWorkersQueued.fetch_sub(handOvers, std::memory_order_acq_rel) == handOvers)
		ZelDispatchGroup_leave(group);
}

void schedule(CompositionState *state, void *context, const ScheduledChain *chains, size_t count, uint64_t eventId)
{
	for (size_t i = 0; i < count; ++i)
		zel::heap::retain(context);
	for (size_t i = 0; i < count; ++i)
	{
		const ScheduledChain &chain = chains[i];
		// The generated tables outlive every event: the waits are lent, not copied.
		zel::runtime::scheduleChainWorker(state, ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), context, chain.worker, eventId,
										  chain.chainIndex, chain.waits, chain.waitCount);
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
		allocateCounted(hasValue ? valueOffset + type.size : sizeof(EventBlock), finalizeEventBlock, composition.moduleKey, trigger.entryLabel,
						"compositionState"));
	CompositionState *state = &block->state;
	state->runtimeState = runtimeState;
	state->compositionIdentifier = composition.identifier;
	uint64_t registrySerial = runtimeState->getRegistry().serial;
	LastRecord &last = lastRecord;
	bool known = last.registrySerial == registrySerial && last.composition == &composition;
	state->record = known ? last.record : nullptr;
	ZelRuntime_attachEventRecord(state, block->eventRecord);
	zel::heap::retain(state);
	PortContext *port = ZelRuntime_portContext(ZelRuntime_nodeContext(state, trigger.node), trigger.port);
	if (!known)
	{
		// Found (and kept in the state) by the lookup above, when the composition is registered.
		if (ZelCompositionRecord *found = std::atomic_ref<ZelCompositionRecord *>(state->record).load(std::memory_order_acquire))
			last = LastRecord{registrySerial, &composition, found};
	}

	if (trigger.mode == TriggerMode::DropThrottled && ZelDispatchSemaphore_wait(zelGetPortContextTriggerSemaphore(port), ZelDispatchTimeNow) != 0)
	{
		if (hasValue)
		{
			type.retain(value);
			type.release(value);
		}
		zelSendEventDropped(state, portIdentifierOf(composition, trigger.node, trigger.port));
		zel::heap::release(state);
		return;
	}

	enterTriggerWorkers(state, port);
	block->box.queuedAt = port;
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
		copyValue(context->dataCopy, value, type.size);
		type.retain(context->dataCopy);
	}
	// The events fired at one node take their locks in the order they were
	// fired, although each port has a queue of its own (see zelJoinNodeFireLine).
	auto scheduleWorker = [&] {
		zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, trigger.worker, trigger.minThreads,
								 trigger.maxThreads, eventId, trigger.chainCount);
	};
	if (joinsFireLine(trigger, port))
		zelJoinNodeFireLine(state, trigger.node, eventId, [](void *schedule) { (*static_cast<decltype(scheduleWorker) *>(schedule))(); }, &scheduleWorker);
	else
		scheduleWorker();
}

namespace
{
void runChainSteps(ChainWorkerContext *context, const Chain &chain);
}

void runTriggerWorker(void *triggerWorkerContext, const Trigger &trigger)
{
	const Composition &composition = *trigger.composition;
	ZelTriggerWorkerContext *incoming = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
	CompositionState *state = incoming->compositionState;
	void *copy = incoming->dataCopy;
	uint64_t eventId = *incoming->eventIdPtr;
	const EventBlock::Box *box = reinterpret_cast<const EventBlock::Box *>(incoming->eventIdPtr);
	NodeContext *nodeContext = ZelRuntime_nodeContext(state, trigger.node);
	PortContext *port = ZelRuntime_portContext(nodeContext, trigger.port);
	ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);
	const TypeOps &type = composition.types[trigger.typeIndex];
	bool hasData = type.size > 0;
	void *nextContext = nullptr;
	bool nextSeenQueued = ZelRuntimeScheduler::nextQueuedWorkerIs(trigger.worker, &nextContext);
	if (nextSeenQueued)
		prefetchEventBlock(nextContext);

	// An event that does not run ends here, with nothing passed on.
	auto endUnrun = [&] {
		if (hasData && copy)
			type.release(copy);
		zelSendEventFinished(state, eventId);
		if (trigger.mode == TriggerMode::DropThrottled)
			ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
		leaveTriggerWorkers(group, box->queuedAt, trigger, nextSeenQueued);
		zelReturnThreadsForTriggerWorker(state, eventId);
		zel::heap::release(state); // The context goes with the state (see EventBlock).
	};

	bool inLine = joinsFireLine(trigger, port);
	// A start event waits for the pause to end (it builds what the composition
	// shows once); any other event is dropped. Both are dropped while stopping.
	if (trigger.heldWhilePaused ? !zelWaitWhilePaused(state) : zelIsPaused(state))
	{
		if (inLine)
			zelLeaveNodeFireLine(state, trigger.node, eventId);
		endUnrun();
		return;
	}

	if (inLine)
		zelAwaitNodeFireTurn(state, trigger.node, eventId);
	lockSet(state, trigger.locks, trigger.lockCount, eventId);
	if (inLine)
		zelLeaveNodeFireLine(state, trigger.node, eventId);

	// An event withdrawn while it waited gives its locks back.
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
			copyValue(portData, copy, type.size);
		else
			memset(portData, 0, type.size);
	}

	fanOut(state, composition, portIdentifierOf(composition, trigger.node, trigger.port), type, hasData ? portData : nullptr,
		   trigger.cables, trigger.cableCount);

	if (trigger.unlockTriggerNode)
		unlockNode(state, trigger.node);
	if (trigger.mode == TriggerMode::DropThrottled)
		ZelDispatchSemaphore_signal(zelGetPortContextTriggerSemaphore(port));
	leaveTriggerWorkers(group, box->queuedAt, trigger, nextSeenQueued);

	if (!trigger.inlineChain)
	{
		zelReturnThreadsForTriggerWorker(state, eventId);
	}
	else if (trigger.rootCount == 0 && trigger.inlineChain->scheduleCount == 0)
	{
		// The inline chain is the event's only worker: its context lives on
		// this stack and borrows the trigger worker's reference to the state.
		ChainContextBlock block{{state, nullptr}, eventId};
		block.head.eventIdBox = &block.eventId;
		zelGrantThreadsToChain(state, 1, 1, eventId, trigger.inlineChain->index);
		runChainSteps(&block.head, *trigger.inlineChain);
	}
	else
	{
		ChainContextBlock *block = static_cast<ChainContextBlock *>(
			allocateCounted(sizeof(ChainContextBlock), composition.freeChainWorkerContext, composition.moduleKey, trigger.contextLabel, "chainWorkerContext"));
		block->eventId = eventId;
		ChainWorkerContext *context = &block->head;
		context->compositionState = state;
		context->eventIdBox = &block->eventId;
		zel::heap::retain(state);
		zel::heap::retain(context);
		zelGrantThreadsToChain(state, 1, 1, eventId, trigger.inlineChain->index);
		schedule(state, context, trigger.roots, trigger.rootCount, eventId);
		runChain(context, *trigger.inlineChain);
	}
	zel::heap::release(state); // The context goes with the state (see EventBlock).
}

namespace
{
/// The chain's nodes, the chains it schedules and the return of its threads.
void runChainSteps(ChainWorkerContext *context, const Chain &chain)
{
	CompositionState *state = context->compositionState;
	uint64_t eventId = *context->eventIdBox;
	for (size_t i = 0; i < chain.stepCount; ++i)
	{
		const ChainStep &step = chain.steps[i];
		bool ran = step.execute(state, eventId, chain.index);
		lockSet(state, step.locks, step.lockCount, eventId);
		step.transmit(state, ran);
		unlockSet(state, step.unlocks, step.unlockCount);
	}
	ZelRuntimeScheduler::Finishing finishing;
	schedule(state, context, chain.schedules, chain.scheduleCount, eventId);
	zelReturnThreadsForChainWorker(state, eventId, chain.index);
}
}

void runChain(void *chainWorkerContext, const Chain &chain)
{
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(chainWorkerContext);
	runChainSteps(context, chain);
	zel::heap::release(context);
}

void freeChainWorkerContext(void *chainWorkerContext)
{
	ChainWorkerContext *context = static_cast<ChainWorkerContext *>(chainWorkerContext);
	// The box is part of the context's block, which the heap takes back (see runTriggerWorker).
	zel::heap::release(context->compositionState);
}

}
