#pragma once
/**
 * The event path's direct reads of the runtime's records (engine sources
 * only, never generated code).
 *
 * Each helper gives what the exported call it stands for gives, without the
 * call: node locks take their uncontended cases inline (ZelNodeLock::tryLock
 * and tryUnlock) and go through zelLockNode / zelUnlockNode for everything
 * else (a held node, a waiting request, an unknown composition or index, an
 * event id of 0), so the order and the log lines stay the runtime's own.
 * Any thread; the caller holds a reference to the state.
 */

#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeState.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel::engine
{

/// zelIsTelemetryQuiet, inline.
inline bool telemetryQuiet(CompositionState *state)
{
	return !state || !state->runtimeState || state->runtimeState->isTelemetryQuiet();
}

/// The state's record when it is live and its locks exist, else NULL.
inline ZelCompositionRecord *liveLockRecord(CompositionState *state)
{
	ZelCompositionRecord *record = state ? std::atomic_ref<ZelCompositionRecord *>(state->record).load(std::memory_order_acquire) : nullptr;
	return record && record->live.load(std::memory_order_acquire) ? record : nullptr;
}

/// The uncontended lock and unlock of a node of `record` (NULL: none), without a call.
inline bool tryLockIn(ZelCompositionRecord *record, uint64_t nodeIndex, uint64_t eventId)
{
	return record && nodeIndex < record->lockCount && record->locks[nodeIndex].tryLock(eventId);
}

inline bool tryUnlockIn(ZelCompositionRecord *record, uint64_t nodeIndex)
{
	return record && nodeIndex < record->lockCount && record->locks[nodeIndex].tryUnlock();
}

inline void lockNode(CompositionState *state, uint64_t nodeIndex, uint64_t eventId)
{
	if (!tryLockIn(liveLockRecord(state), nodeIndex, eventId))
		zelLockNode(state, nodeIndex, eventId);
}

inline void unlockNode(CompositionState *state, uint64_t nodeIndex)
{
	if (!tryUnlockIn(liveLockRecord(state), nodeIndex))
		zelUnlockNode(state, nodeIndex);
}

/// zelLockNodes: the nodes one by one in the order given (ascending; a set
/// that is not goes through zelLockNodes, which says so).
inline void lockSet(CompositionState *state, const uint64_t *nodes, size_t count, uint64_t eventId)
{
	for (size_t i = 1; i < count; ++i)
		if (nodes[i] < nodes[i - 1])
		{
			zelLockNodes(state, nodes, count, eventId);
			return;
		}
	// A record stays live while its events run, so one look serves the whole set.
	ZelCompositionRecord *record = liveLockRecord(state);
	for (size_t i = 0; i < count; ++i)
		if (!tryLockIn(record, nodes[i], eventId))
			zelLockNode(state, nodes[i], eventId);
}

inline void unlockSet(CompositionState *state, const uint64_t *nodes, size_t count)
{
	ZelCompositionRecord *record = count ? liveLockRecord(state) : nullptr;
	for (size_t i = 0; i < count; ++i)
		if (!tryUnlockIn(record, nodes[i]))
			zelUnlockNode(state, nodes[i]);
}

/// Whether two port buffers of `size` bytes hold the same value (the same bytes).
inline bool sameValue(const void *a, const void *b, size_t size)
{
	if (size == sizeof(uint64_t))
	{
		uint64_t x, y;
		memcpy(&x, a, sizeof x);
		memcpy(&y, b, sizeof y);
		return x == y;
	}
	return memcmp(a, b, size) == 0;
}

inline void copyValue(void *to, const void *from, size_t size)
{
	if (size == sizeof(uint64_t))
		memcpy(to, from, sizeof(uint64_t));
	else
		memcpy(to, from, size);
}

}
