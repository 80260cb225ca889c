#pragma once
/**
 * Event ids and node locks.
 *
 * Each node of a composition (per composition identifier and node index) has
 * one lock, owned by an event id. Locking a node that the same event already
 * holds returns at once; one unlock frees the node however often its event
 * locked it. Requests for a held node wait in line and get it in the order
 * they were made (all of one event's waiting requests together), so two
 * events that want the same node proceed in arrival order. Sets are taken
 * node by node in the order given, which callers keep ascending so that two
 * events never wait on each other in a cycle. Nodes do not share a lock: a
 * lock call touches only the nodes it names.
 *
 * Locks block the calling thread (never the main thread: the main thread must
 * not take node locks). Unknown compositions and out-of-range indices are
 * logged and ignored. Any thread.
 */

#include "ZelRuntimeCompositionState.h"

#include <cstddef>
#include <cstdint>

extern "C" {

/// A new event id, unique in the process, never 0.
uint64_t zelGetNextEventId(CompositionState *compositionState);

void zelLockNode(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId);
void zelLockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count, uint64_t eventId);
void zelUnlockNode(CompositionState *compositionState, uint64_t nodeIndex);
void zelUnlockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count);

/// For tests and diagnostics: the event holding the node, 0 when free.
uint64_t zelGetNodeLockOwner(CompositionState *compositionState, uint64_t nodeIndex);
/// For tests and diagnostics: the lock requests waiting for the node.
size_t zelGetNodeLockWaitingCount(CompositionState *compositionState, uint64_t nodeIndex);

}
