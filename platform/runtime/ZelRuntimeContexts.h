#pragma once
/**
 * Registration of a composition's nodes and ports, and their contexts.
 *
 * A composition registers its nodes in node-index order (zelAddNodeMetadata),
 * each followed by its ports in port-index order (zelAddPortMetadata), under
 * its composition state's identifier ("Top", "Top/<instance node>"), in the
 * registry of the state's runtime state. zelInitContextForTopLevelComposition
 * then makes every node's context through the node's registered callback, for
 * the top level and every subcomposition instance below it, and sets every
 * data buffer: zero-filled first, then its registered initial JSON (or "", the
 * type's default) through the node's set-port-value callback, before anything
 * else can read it. zelFiniContextForTopLevelComposition releases every port's
 * value through the release callback, zeroes the buffer, and destroys it all.
 *
 * Contexts. A node context owns its port-context array and its instance-data
 * slot (freed with `free`); a port context owns its data buffer (malloc'ed by
 * the composition, freed with `free`), and a trigger port context owns a
 * serial queue named by its label and a semaphore of count 1. Input ports are
 * the ports that were given an event blocking; all others are outputs.
 *
 * Threads: registration and init/fini run on the runtime thread while no
 * event runs. Lookups may come from any thread. Event flags, buffers and
 * instance data are read and written only by the event that holds the node's
 * lock.
 *
 * Bad input (NULL contexts, indices out of range, unknown identifiers) logs a
 * line and gives NULL, 0 or false; it never crashes.
 */

#include "ZelDispatch.h"
#include "ZelRuntimeCompositionState.h"

#include <cstddef>
#include <cstdint>

struct NodeContext;
struct PortContext;
struct json_object;

typedef NodeContext *(*ZelCreateContextForNodeFunction)(uint64_t nodeIndex);
typedef void (*ZelSetPortValueFunction)(CompositionState *compositionState, const char *portIdentifier, const char *valueAsJson,
										int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue, int hasNewValue);
typedef char *(*ZelGetPortValueFunction)(CompositionState *compositionState, const char *portIdentifier, int serializationType, int isThreadSafe);
typedef void (*ZelFireTriggerPortEventFunction)(CompositionState *compositionState, const char *portIdentifier);
typedef void (*ZelReleasePortDataFunction)(void *portData, uint64_t typeIndex);

enum ZelPortEventBlocking
{
	ZelPortEventBlocking_None = 0,
	ZelPortEventBlocking_Door = 1,
	ZelPortEventBlocking_Wall = 2,
};

/// Made by zelCreatePublishedInputWorkerContext; the strings are borrowed.
/// The worker frees the record with `free`.
struct ZelPublishedInputWorkerContext
{
	CompositionState *compositionState;
	const char *portIdentifier;
	const char *valueAsJson;
	bool isThreadSafe;
};

/// Returned for an unknown port by zelGetTypeIndexForPort and zelGetNodeIndexForPort.
constexpr uint64_t ZelRuntimeUnknownIndex = UINT64_MAX;

extern "C" {

// Registration.
void zelAddNodeMetadata(CompositionState *compositionState, const char *nodeIdentifier,
						ZelCreateContextForNodeFunction createContextForNode, ZelSetPortValueFunction setPortValue,
						ZelGetPortValueFunction getPortValue, ZelFireTriggerPortEventFunction fireTriggerPortEvent,
						ZelReleasePortDataFunction releasePortData);
/// Adds a port to the node registered last (logged and ignored when there is none).
/// `initialValue` is JSON text, "" or NULL for the type's default; it is copied.
void zelAddPortMetadata(CompositionState *compositionState, const char *portIdentifier, const char *portName,
						uint64_t typeIndex, const char *initialValue);
void zelInitContextForTopLevelComposition(CompositionState *compositionState, bool isInitialized, uint64_t publishedOutputPortCount);
void zelFiniContextForTopLevelComposition(CompositionState *compositionState);

// Contexts.
NodeContext *zelCreateNodeContext(bool hasInstanceData, bool isSubcomposition, uint64_t outputEventCount);
/// Destroys a node context that was never handed to the runtime (its ports, buffers and slot included).
void zelFreeNodeContext(NodeContext *nodeContext);
PortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueLabel);
/// Marks the port as an input with that blocking; an unknown kind is logged and treated as a wall.
void zelSetPortContextEventBlocking(PortContext *portContext, int eventBlocking);
/// Takes over the malloc'ed array (and the port contexts in it).
void zelSetNodeContextPortContexts(NodeContext *nodeContext, PortContext **portContexts, size_t count);

// Lookups.
NodeContext *zelGetNodeContext(CompositionState *compositionState, uint64_t nodeIndex);
PortContext *zelGetNodeContextPortContext(NodeContext *nodeContext, uint64_t portIndex);
size_t zelGetNodeContextPortCount(NodeContext *nodeContext);
/// For "Top": the top-level composition's own context. For "Top/X": the node
/// context of instance node X in the parent composition.
NodeContext *zelGetCompositionContext(CompositionState *compositionState);
/// The port's buffer, in place; NULL for an event-only port.
void *zelGetPortContextData(PortContext *portContext);
/// By port identifier ("Node:port"): NULL data for an unknown or event-only port.
void *zelGetDataForPort(CompositionState *compositionState, const char *portIdentifier);
uint64_t zelGetTypeIndexForPort(CompositionState *compositionState, const char *portIdentifier);
uint64_t zelGetNodeIndexForPort(CompositionState *compositionState, const char *portIdentifier);

// Event flags.
bool zelGetPortContextEvent(PortContext *portContext);
void zelSetPortContextEvent(PortContext *portContext, bool event);
void zelResetNodeContextEvents(NodeContext *nodeContext);
bool zelEventHitAnyInputPort(NodeContext *nodeContext);
/// After a node ran: when an input of blocking none had the event, every
/// output gets it. Otherwise, when a door input had it, the flags the class
/// set stand. When only walls (or nothing) had it, no output carries it.
void zelSetOutputEventsAfterNodeExecution(NodeContext *nodeContext);

// Instance data.
/// Takes the malloc'ed slot (a previous slot is freed).
void zelSetNodeContextInstanceData(NodeContext *nodeContext, void *instanceData);
void *zelGetNodeContextInstanceData(NodeContext *nodeContext);

// Trigger ports.
void zelSetPortContextTriggerFunction(PortContext *portContext, const void *triggerFunction);
const void *zelGetPortContextTriggerFunction(PortContext *portContext);
ZelDispatchQueue zelGetPortContextTriggerQueue(PortContext *portContext);
ZelDispatchSemaphore zelGetPortContextTriggerSemaphore(PortContext *portContext);

/// Every node is added when the composition starts and removed when it stops:
/// true for any node. The JSON cell is left NULL.
bool zelIsNodeBeingAddedOrReplaced(CompositionState *compositionState, const char *nodeIdentifier, json_object **nodeState);
bool zelIsNodeBeingRemovedOrReplaced(CompositionState *compositionState, const char *nodeIdentifier, json_object **nodeState);

// Subcomposition instances (node contexts made with isSubcomposition).
/// Records `eventId` as executing in the instance (counted for zelFinishedExecutingEvent).
void zelStartedExecutingEvent(NodeContext *compositionContext, uint64_t eventId);
/// Records an event spun off inside the instance. It is not counted for
/// zelFinishedExecutingEvent, so it never keeps a parent's node event waiting.
void zelSpunOffExecutingEvent(NodeContext *compositionContext, uint64_t eventId);
/// One event executing in the instance (a started one first), 0 when none.
uint64_t zelGetOneExecutingEvent(NodeContext *compositionContext);
/// Removes the event; true exactly when it was the last started event executing.
bool zelFinishedExecutingEvent(NodeContext *compositionContext, uint64_t eventId);
ZelDispatchGroup zelGetNodeContextExecutingGroup(NodeContext *compositionContext);
void zelSetNodeContextOutputEvent(NodeContext *nodeContext, size_t index, bool event);
bool zelGetNodeContextOutputEvent(NodeContext *nodeContext, size_t index);
/// The record the engine keeps of an instance's last run: the one installed,
/// or `made` installed first when there is none (`release` frees it with the
/// context; a `made` that lost a race is released at once). NULL `made` only
/// reads. Any thread; the record guards itself.
void *zelTakeNodeContextRunRecord(NodeContext *compositionContext, void *made, void (*release)(void *record));
/// A malloc'ed ZelPublishedInputWorkerContext.
void *zelCreatePublishedInputWorkerContext(CompositionState *compositionState, const char *portIdentifier, const char *valueAsJson, bool isThreadSafe);

}
