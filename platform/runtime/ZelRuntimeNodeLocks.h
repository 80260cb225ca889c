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

/// A new event id, unique in the process, never 0. The ids one thread gets
/// increase; those of different threads say nothing about which came first.
uint64_t zelGetNextEventId(CompositionState *compositionState);

void zelLockNode(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId);
void zelLockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count, uint64_t eventId);
void zelUnlockNode(CompositionState *compositionState, uint64_t nodeIndex);
void zelUnlockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count);

/// Fire order. The events fired at one node's trigger ports take their lock
/// sets in the order they were fired, although each port has a queue of its
/// own: an event joins its node's line when fired and leaves it once its
/// trigger worker holds its lock set (or drops the event); a worker waits
/// until the events fired before it at that node have left. Joining runs
/// schedule(context) in the same step, so the workers of one port stand in
/// their queue in the order of the line. Calls for a composition that is not
/// registered, or an event that never joined, do nothing (not logged).
typedef void (*ZelFireLineScheduleFunction)(void *context);
void zelJoinNodeFireLine(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId, ZelFireLineScheduleFunction schedule, void *context);
void zelAwaitNodeFireTurn(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId);
void zelLeaveNodeFireLine(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId);

/// For tests and diagnostics: the event holding the node, 0 when free.
uint64_t zelGetNodeLockOwner(CompositionState *compositionState, uint64_t nodeIndex);
/// For tests and diagnostics: the lock requests waiting for the node.
size_t zelGetNodeLockWaitingCount(CompositionState *compositionState, uint64_t nodeIndex);

}
