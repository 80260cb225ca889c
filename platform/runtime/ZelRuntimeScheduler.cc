#include "ZelRuntimeScheduler.h"

#include "ZelLog.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <algorithm>
#include <cstdlib>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeScheduler", __LINE__, __func__, __VA_ARGS__)

namespace
{
ZelRuntimeScheduler *schedulerOf(CompositionState *compositionState, const char *caller)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
	{
		RUNTIME_LOG("Error: %s: no composition state or runtime state.", caller);
		return nullptr;
	}
	return &compositionState->runtimeState->getScheduler();
}
}

void ZelRuntimeScheduler::dispatchWorker(ZelDispatchQueue queue, void *context, ZelWorkerFunction worker)
{
	workersRunning.fetch_add(1, std::memory_order_relaxed);
	ZelDispatch_async(queue, [this, worker, context] {
		worker(context);
		workerReturned();
	});
}

void ZelRuntimeScheduler::workerReturned()
{
	// The step to idle is taken under the lock: a waiter that has seen the
	// runtime idle may destroy it at once, so nothing of it is touched after
	// the unlock.
	std::lock_guard<std::mutex> lock(mutex);
	if (workersRunning.fetch_sub(1, std::memory_order_acq_rel) == 1)
		idleCondition.notify_all();
}

void ZelRuntimeScheduler::triggerWorkerScheduled(const char *compositionIdentifier, uint64_t eventId, uint64_t chainCount)
{
	std::lock_guard<std::mutex> lock(mutex);
	EventRecord &record = events[Key{compositionIdentifier, eventId}];
	if (record.chainCountKnown && record.chainCount != chainCount)
		RUNTIME_LOG("Warning: Event %llu of \"%s\" scheduled again with %llu chains (was %llu).", (unsigned long long)eventId,
					compositionIdentifier, (unsigned long long)chainCount, (unsigned long long)record.chainCount);
	record.chainCountKnown = true;
	record.chainCount = chainCount;
}

void ZelRuntimeScheduler::scheduleChain(CompositionState *compositionState, ZelDispatchQueue queue, void *context,
										ZelWorkerFunction worker, uint64_t eventId, uint64_t chainIndex, std::vector<uint64_t> upstream)
{
	bool runNow;
	{
		std::lock_guard<std::mutex> lock(mutex);
		EventRecord &record = events[Key{compositionState->compositionIdentifier, eventId}];
		if (record.finishedChains.count(chainIndex) || record.runningChains.count(chainIndex))
			RUNTIME_LOG("Warning: Chain %llu of event %llu in \"%s\" scheduled more than once.", (unsigned long long)chainIndex,
						(unsigned long long)eventId, compositionState->compositionIdentifier);
		runNow = std::all_of(upstream.begin(), upstream.end(), [&](uint64_t u) { return record.finishedChains.count(u) != 0; });
		if (runNow)
			record.runningChains.insert(chainIndex);
		else
			record.pendingChains.push_back(PendingChain{chainIndex, std::move(upstream), queue, context, worker});
	}
	if (runNow)
		dispatchWorker(queue, context, worker);
}

void ZelRuntimeScheduler::chainGranted(const char *compositionIdentifier, uint64_t eventId, uint64_t chainIndex)
{
	std::lock_guard<std::mutex> lock(mutex);
	events[Key{compositionIdentifier, eventId}].runningChains.insert(chainIndex);
}

bool ZelRuntimeScheduler::endIfDone(EventRecord &record, bool triggerWorkerReturned) const
{
	if (!record.runningChains.empty() || !record.pendingChains.empty())
		return false;
	if (triggerWorkerReturned)
		return true;
	if (record.chainCountKnown)
		return record.finishedChains.size() >= record.chainCount;
	return !record.finishedChains.empty();
}

void ZelRuntimeScheduler::chainReturned(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)
{
	std::vector<PendingChain> ready;
	bool ended = false, report = false;
	Key key{compositionState->compositionIdentifier, eventId};
	{
		std::lock_guard<std::mutex> lock(mutex);
		auto found = events.find(key);
		if (found == events.end())
		{
			RUNTIME_LOG("Error: Chain %llu returned threads for event %llu of \"%s\", which isn't running.", (unsigned long long)chainIndex,
						(unsigned long long)eventId, compositionState->compositionIdentifier);
			return;
		}
		EventRecord &record = found->second;
		record.runningChains.erase(chainIndex);
		record.finishedChains.insert(chainIndex);
		for (auto it = record.pendingChains.begin(); it != record.pendingChains.end();)
		{
			if (std::all_of(it->upstream.begin(), it->upstream.end(), [&](uint64_t u) { return record.finishedChains.count(u) != 0; }))
			{
				record.runningChains.insert(it->chainIndex);
				ready.push_back(std::move(*it));
				it = record.pendingChains.erase(it);
			}
			else
				++it;
		}
		if (record.chainCountKnown && record.finishedChains.size() >= record.chainCount && !record.pendingChains.empty())
			RUNTIME_LOG("Error: Event %llu of \"%s\" ran its %llu chains but %zu still wait.", (unsigned long long)eventId,
						compositionState->compositionIdentifier, (unsigned long long)record.chainCount, record.pendingChains.size());
		ended = endIfDone(record, false);
		report = !record.finishedReported;
	}
	for (PendingChain &chain : ready)
		dispatchWorker(chain.queue, chain.context, chain.worker);
	if (ended)
		finishEvent(compositionState, key, report);
}

void ZelRuntimeScheduler::triggerWorkerReturned(CompositionState *compositionState, uint64_t eventId)
{
	Key key{compositionState->compositionIdentifier, eventId};
	bool ended = false, report = false;
	{
		std::lock_guard<std::mutex> lock(mutex);
		auto found = events.find(key);
		if (found == events.end())
		{
			// A trigger worker whose event was never scheduled through the runtime (none of ours).
			report = false;
			ended = false;
		}
		else
		{
			ended = endIfDone(found->second, true);
			report = !found->second.finishedReported;
		}
	}
	if (ended)
		finishEvent(compositionState, key, report);
}

void ZelRuntimeScheduler::finishEvent(CompositionState *compositionState, const Key &key, bool report)
{
	(void)compositionState;
	// Everything the end does comes before the record goes: once the event is
	// gone from the table, a waiter may tear the composition down.
	ZelRuntime_forgetSpunOffEvent(ZelRuntime_findCompositionContext(runtimeState, key.compositionIdentifier), key.eventId);
	if (report)
		if (ZelRuntimeTelemetrySink *sink = runtimeState->getTelemetrySink())
			sink->eventFinished(key.compositionIdentifier.c_str(), key.eventId);
	std::lock_guard<std::mutex> lock(mutex);
	events.erase(key);
	if (isIdle())
		idleCondition.notify_all();
}

void ZelRuntimeScheduler::eventFinishedReported(const char *compositionIdentifier, uint64_t eventId)
{
	std::lock_guard<std::mutex> lock(mutex);
	auto found = events.find(Key{compositionIdentifier, eventId});
	if (found != events.end())
		found->second.finishedReported = true;
}

size_t ZelRuntimeScheduler::getEventsInFlight() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return events.size();
}

template <class Predicate>
bool ZelRuntimeScheduler::waitFor(ZelDispatchTime deadline, Predicate done)
{
	std::unique_lock<std::mutex> lock(mutex);
	while (!done())
	{
		ZelDispatchTime now = ZelDispatch_now();
		if (deadline != ZelDispatchTimeForever && now >= deadline)
			return false;
		if (deadline == ZelDispatchTimeForever)
			idleCondition.wait(lock);
		else
			idleCondition.wait_for(lock, std::chrono::nanoseconds(deadline - now));
	}
	return true;
}

bool ZelRuntimeScheduler::waitUntilNoWorkersRunning(ZelDispatchTime deadline)
{
	return waitFor(deadline, [this] { return workersRunning.load(std::memory_order_acquire) == 0; });
}

bool ZelRuntimeScheduler::waitUntilNoEventsInFlight(ZelDispatchTime deadline)
{
	return waitFor(deadline, [this] { return isIdle(); });
}

extern "C" {

void *zelCreateTriggerWorkerContext(CompositionState *compositionState, void *dataCopy, uint64_t *eventIdPtr)
{
	ZelTriggerWorkerContext *context = static_cast<ZelTriggerWorkerContext *>(malloc(sizeof(ZelTriggerWorkerContext)));
	if (!context)
		return nullptr;
	context->compositionState = compositionState;
	context->dataCopy = dataCopy;
	context->eventIdPtr = eventIdPtr;
	return context;
}

void zelFreeTriggerWorkerContext(void *triggerWorkerContext)
{
	ZelTriggerWorkerContext *context = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
	if (!context)
		return;
	free(context->dataCopy);
	free(context->eventIdPtr);
	free(context);
}

void zelScheduleTriggerWorker(CompositionState *compositionState, ZelDispatchQueue triggerQueue, void *context,
							  ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
							  uint64_t chainCount)
{
	(void)minThreadsNeeded;
	(void)maxThreadsNeeded;
	if (!worker)
	{
		RUNTIME_LOG("Error: No trigger worker to schedule.");
		return;
	}
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->triggerWorkerScheduled(compositionState->compositionIdentifier, eventId, chainCount);
	if (!triggerQueue)
	{
		RUNTIME_LOG("Error: No trigger queue; the trigger worker runs on the default global queue.");
		triggerQueue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	}
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->dispatchWorker(triggerQueue, context, worker);
	else
		ZelDispatch_async(triggerQueue, [worker, context] { worker(context); });
}

ZelDispatchGroup zelGetTriggerWorkersScheduled(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return nullptr;
	}
	return compositionState->runtimeState->getTriggerWorkersGroup();
}

void zelScheduleChainWorker(CompositionState *compositionState, ZelDispatchQueue chainQueue, void *context,
							ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
							uint64_t chainIndex, uint64_t *upstreamChainIndices, size_t upstreamChainIndicesCount)
{
	(void)minThreadsNeeded;
	(void)maxThreadsNeeded;
	std::vector<uint64_t> upstream;
	if (upstreamChainIndices)
		upstream.assign(upstreamChainIndices, upstreamChainIndices + upstreamChainIndicesCount);
	free(upstreamChainIndices);
	ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__);
	if (!scheduler || !worker)
	{
		RUNTIME_LOG("Error: Chain %llu of event %llu can't be scheduled.", (unsigned long long)chainIndex, (unsigned long long)eventId);
		return;
	}
	if (!chainQueue)
		chainQueue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	scheduler->scheduleChain(compositionState, chainQueue, context, worker, eventId, chainIndex, std::move(upstream));
}

void zelGrantThreadsToChain(CompositionState *compositionState, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId, uint64_t chainIndex)
{
	(void)minThreadsNeeded;
	(void)maxThreadsNeeded;
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->chainGranted(compositionState->compositionIdentifier, eventId, chainIndex);
}

void zelGrantThreadsToSubcomposition(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex, const char *subcompositionIdentifier)
{
	// Threads are lent to the instance for bookkeeping only; nothing to hold back.
	(void)compositionState;
	(void)eventId;
	(void)chainIndex;
	(void)subcompositionIdentifier;
}

void zelReturnThreadsForChainWorker(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)
{
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->chainReturned(compositionState, eventId, chainIndex);
}

void zelReturnThreadsForTriggerWorker(CompositionState *compositionState, uint64_t eventId)
{
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->triggerWorkerReturned(compositionState, eventId);
}

bool zelIsPaused(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return false;
	}
	return compositionState->runtimeState->isPaused();
}

}
