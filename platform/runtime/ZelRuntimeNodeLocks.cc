#include "ZelRuntimeNodeLocks.h"

#include "ZelLog.h"
#include "ZelRuntimeRegistry.h"

#include <atomic>
#include <mutex>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeNodeLocks", __LINE__, __func__, __VA_ARGS__)

namespace
{
std::atomic<uint64_t> nextEventId{1};

bool checkIndex(ZelCompositionRecord *record, uint64_t nodeIndex, const char *caller)
{
	if (nodeIndex < record->lockOwners.size())
		return true;
	RUNTIME_LOG("Error: %s: node index %llu is out of range in \"%s\".", caller, (unsigned long long)nodeIndex, record->identifier.c_str());
	return false;
}

/// Called with the record's lock mutex held.
void lockOne(ZelCompositionRecord *record, std::unique_lock<std::mutex> &lock, uint64_t nodeIndex, uint64_t eventId)
{
	uint64_t &owner = record->lockOwners[nodeIndex];
	if (owner == eventId)
		return;
	if (owner != 0)
	{
		++record->lockWaiters;
		record->lockCondition.wait(lock, [&] { return record->lockOwners[nodeIndex] == 0; });
		--record->lockWaiters;
	}
	record->lockOwners[nodeIndex] = eventId;
}
}

extern "C" {

uint64_t zelGetNextEventId(CompositionState *compositionState)
{
	(void)compositionState;
	return nextEventId.fetch_add(1, std::memory_order_relaxed);
}

void zelLockNode(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId)
{
	zelLockNodes(compositionState, &nodeIndex, 1, eventId);
}

void zelLockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count, uint64_t eventId)
{
	ZelCompositionRecord *record = ZelRuntime_findRecord(compositionState, __func__);
	if (!record || (!nodeIndices && count))
		return;
	if (eventId == 0)
		RUNTIME_LOG("Warning: Locking with event id 0, which no event has.");
	std::unique_lock<std::mutex> lock(record->lockMutex);
	for (size_t i = 0; i < count; ++i)
	{
		if (i > 0 && nodeIndices[i] < nodeIndices[i - 1])
			RUNTIME_LOG("Warning: Lock set of \"%s\" is not ascending at %llu.", record->identifier.c_str(), (unsigned long long)nodeIndices[i]);
		if (checkIndex(record, nodeIndices[i], __func__))
			lockOne(record, lock, nodeIndices[i], eventId);
	}
}

void zelUnlockNode(CompositionState *compositionState, uint64_t nodeIndex)
{
	zelUnlockNodes(compositionState, &nodeIndex, 1);
}

void zelUnlockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count)
{
	ZelCompositionRecord *record = ZelRuntime_findRecord(compositionState, __func__);
	if (!record || (!nodeIndices && count))
		return;
	bool wake;
	{
		std::lock_guard<std::mutex> lock(record->lockMutex);
		for (size_t i = 0; i < count; ++i)
			if (checkIndex(record, nodeIndices[i], __func__))
				record->lockOwners[nodeIndices[i]] = 0;
		wake = record->lockWaiters > 0;
	}
	if (wake)
		record->lockCondition.notify_all();
}

uint64_t zelGetNodeLockOwner(CompositionState *compositionState, uint64_t nodeIndex)
{
	ZelCompositionRecord *record = ZelRuntime_findRecord(compositionState, __func__);
	if (!record)
		return 0;
	std::lock_guard<std::mutex> lock(record->lockMutex);
	return nodeIndex < record->lockOwners.size() ? record->lockOwners[nodeIndex] : 0;
}

}
