#pragma once
/**
 * Trigger entries, trigger workers and chain workers.
 *
 * An event's road: fireTrigger (the entry, any thread, never blocks) makes
 * the event's composition state, takes an event id, copies and retains the
 * fired value and schedules the trigger worker on the port's serial queue. A
 * drop-throttled trigger admits one event at a time and reports the others
 * dropped. runTriggerWorker drops the event when the composition is paused
 * (a start event instead waits until the pause ends, and is dropped only when
 * the composition stops; it holds no node lock while it waits); otherwise it locks the trigger's lock set in one ascending call, stores the
 * value, passes it along the trigger's cables, unlocks the trigger node
 * (unless a chain runs it again), schedules the root chains and runs the
 * inline chain itself. runChain runs a chain's nodes (execute, lock,
 * transmit, unlock), schedules the chains that it is named to schedule with
 * their wait lists, and returns its threads.
 *
 * Order: the events fired at the trigger ports of one node take their lock
 * sets in the order they were fired, although each port has its own serial
 * queue (a toggle's turnedOn and turnedOff of two quick clicks apply in click
 * order); events of different nodes are ordered only by the node locks.
 * Only the events of a node with several trigger ports join its fire line
 * (zelJoinNodeFireLine): a lone port's serial queue keeps that order itself.
 *
 * Reference counts: the entry's reference to the composition state travels
 * to the trigger worker, which releases it. The chain-worker context holds
 * one more and is itself counted: one reference per chain that uses it; the
 * last chain's release runs the composition's freeChainWorkerContext. Both
 * blocks come from the heap (ZelAllocate), which takes them back. An event
 * whose inline chain is its only chain (no other chain is scheduled) keeps
 * that chain's context on the trigger worker's stack instead, borrowing the
 * worker's reference to the state.
 *
 * Failure: allocation failure of a context, box or wait list logs and
 * terminates (the event could not be accounted for otherwise).
 */

#include "ZelEngineTables.h"

namespace zel::engine
{

/// The chain-worker context: two fields, in this order.
struct ChainWorkerContext
{
	CompositionState *compositionState;
	uint64_t *eventIdBox;
};

/// The entry of `trigger`. `value` points to the fired value (NULL for an event-only trigger).
void fireTrigger(const Trigger &trigger, const void *value);
void runTriggerWorker(void *triggerWorkerContext, const Trigger &trigger);
void runChain(void *chainWorkerContext, const Chain &chain);
/// Releases the composition state held by the context (the heap then takes the context back, its event-id box with it).
void freeChainWorkerContext(void *chainWorkerContext);

}
