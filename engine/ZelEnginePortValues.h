#pragma once
/**
 * Port values by type index, firing a trigger port by identifier, the
 * set-up data-only transmissions, and the updates after a port is set.
 *
 * A composition's generated tables give: the update plan of each node that
 * has one (a trigger update, or the re-run of a maker and the makers its
 * output reaches, with the lock set of the fed nodes), its trigger ports
 * sorted by identifier, one fire thunk per type index, the set-up maker
 * runs and the subcomposition instances that get published inputs.
 *
 * Locks: with `isThreadSafe`, setting a port takes the port's node and,
 * when it updates a maker plan, the plan's lock set in ONE ascending call
 * under one fresh event id, so a set from outside never waits for a node
 * out of ascending order (a trigger worker holding a fed node and waiting
 * for the maker cannot deadlock with it). Getting holds the port's node.
 * Firing a data trigger holds the trigger's node while the value is read.
 * Set-up takes no lock (nothing runs yet).
 *
 * Bad input (an unknown port, an event-only port, an identifier that is not
 * a trigger port, text that is not JSON) logs and does nothing, or stores
 * the type's default. A released value is never left in a buffer.
 *
 * Threads: any thread, except set-up (the runtime thread, before start).
 */

#include "ZelEngineTables.h"
#include "ZelEngineLifecycle.h"

namespace zel::engine
{

/// Reads a maker's inputs (and flags) and calls its class with the output buffer.
typedef void (*MakerCall)(CompositionState *compositionState, NodeContext *nodeContext);
/// Calls trigger function `function` with the value in `buffer` (by value).
typedef void (*FireWithValue)(const void *function, const void *buffer);

/// A maker (one data output, no trigger, no instance data) and the one input its output feeds.
struct MakerStep
{
	uint64_t node;
	uint64_t outputPort;
	uint64_t fedNode;
	uint64_t fedPort;
	MakerCall run;
};

/// The update of one node: a trigger update (`triggerUpdate`) or a maker plan.
struct UpdatePlan
{
	uint64_t node;
	SlotCall triggerUpdate;
	const MakerStep *const *makers;
	size_t makerCount;
	/// Fed nodes, ascending, without `node`.
	const uint64_t *locks;
	size_t lockCount;
};

/// A trigger port that can be fired by identifier.
struct FirePort
{
	uint64_t node;
	uint64_t port;
};

/// A subcomposition instance that gets the initial values of its first two
/// data inputs as published inputs at set-up (its state: the parent's
/// identifier, "/" and the node's identifier).
struct SetupInstance
{
	uint64_t node;
	void (*setPublishedInput)(CompositionState *compositionState, const char *portName, const char *valueAsJson, int isThreadSafe);
	void (*performDataOnlyTransmissions)(CompositionState *compositionState);
};

struct PortValuePlans
{
	/// Ascending by node.
	const UpdatePlan *updates;
	size_t updateCount;
	/// Ascending byte order of port identifier.
	const FirePort *firePorts;
	size_t firePortCount;
	/// By type index; NULL for event-only.
	const FireWithValue *fireThunks;
	size_t fireThunkCount;
	const MakerStep *const *setupRuns;
	size_t setupRunCount;
	const SetupInstance *setupInstances;
	size_t setupInstanceCount;
};

template <class T>
void fireWith(const void *function, const void *buffer)
{
	T value;
	memcpy(static_cast<void *>(&value), buffer, sizeof(T));
	reinterpret_cast<void (*)(T)>(const_cast<void *>(function))(value);
}

/// compositionSetPortValue.
void setPortValue(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState,
				  const char *portIdentifier, const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers,
				  int shouldSendTelemetry, int hasOldValue, int hasNewValue);
/// compositionGetPortValue: 0 gives the summary, 1 the JSON text, any other
/// kind the interprocess text of a type that has one (images, movie frames)
/// and the JSON text of the others. Malloc'ed, or NULL for an unknown or event-only port.
char *getPortValue(const Composition &composition, CompositionState *compositionState, const char *portIdentifier,
				   int serializationType, int isThreadSafe);
/// compositionReleasePortData: releases the value and zeroes the buffer.
void releasePortValue(const Composition &composition, void *portData, uint64_t typeIndex);
/// compositionFireTriggerPortEvent: an identifier that names no trigger port (NULL
/// included) does nothing, silently; a trigger port without an installed entry logs.
void fireTriggerPortEvent(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState,
						  const char *portIdentifier);
/// compositionPerformDataOnlyTransmissions.
void performDataOnlyTransmissions(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState);

/// The update plan of `node`, or NULL.
const UpdatePlan *updatePlanFor(const PortValuePlans &plans, uint64_t node);

}
