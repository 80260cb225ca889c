#pragma once
/**
 * The tables that a generated composition hands to the event engine.
 *
 * The generator (tools/generator) turns a composition description into
 * constant tables of these records plus thin functions with the documented
 * names (execute and transmit per node, chain and loop workers, trigger
 * workers, trigger entries). The engine's helpers do the work from the
 * tables. All tables are static constants: they are read from any thread and
 * never written.
 *
 * One normalised schema: type rows (TypeOps), class signatures (NodeClass
 * and its PortSignature rows), node rows (Node) and port rows (PortRow, each
 * port of the graph once), then cables, triggers and chains; the lifecycle
 * and port-value tables (ZelEngineLifecycle.h, ZelEnginePortValues.h) name
 * nodes and ports by index into these.
 *
 * Numbering: node index and port index as registered (port 0 is "refresh");
 * type indices are the composition's own, one of them event-only.
 */

#include "ZelHeap.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeScheduler.h"

#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

class ZelRuntimeState;

namespace zel::engine
{

/// The operations of one port type, over its buffer (a value held by value).
/// An event-only type has size 0 and no operations.
struct TypeOps
{
	const char *name;
	size_t size;
	void (*retain)(const void *buffer);
	void (*release)(const void *buffer);
	/// A malloc'ed summary of the value; the caller frees it.
	char *(*getSummary)(const void *buffer);
	/// A malloc'ed JSON text of the value; the caller frees it.
	char *(*getString)(const void *buffer);
	/// Writes the value that `json` gives (the type's default for NULL or bad JSON), not retained.
	void (*makeFromJson)(void *buffer, json_object *json);
	/// A malloc'ed text of the value for a reader in another process (images
	/// and what holds them); NULL for the types whose JSON text serves.
	char *(*getInterprocessString)(const void *buffer);
};

template <class T, void (*Retain)(T), void (*Release)(T), char *(*GetSummary)(T), char *(*GetString)(T), T (*MakeFromJson)(json_object *)>
constexpr TypeOps makeTypeOps(const char *name)
{
	return TypeOps{
		name,
		sizeof(T),
		[](const void *buffer) { T value; memcpy(&value, buffer, sizeof(T)); Retain(value); },
		[](const void *buffer) { T value; memcpy(&value, buffer, sizeof(T)); Release(value); },
		[](const void *buffer) { T value; memcpy(&value, buffer, sizeof(T)); return GetSummary(value); },
		[](const void *buffer) { T value; memcpy(&value, buffer, sizeof(T)); return GetString(value); },
		[](void *buffer, json_object *json) { T value = MakeFromJson(json); memcpy(buffer, &value, sizeof(T)); },
		nullptr,
	};
}

/// `ops` with the type's interprocess text.
template <class T, char *(*GetInterprocessString)(T)>
constexpr TypeOps withInterprocessString(TypeOps ops)
{
	ops.getInterprocessString = [](const void *buffer) { T value; memcpy(&value, buffer, sizeof(T)); return GetInterprocessString(value); };
	return ops;
}

constexpr TypeOps eventOnlyTypeOps{"event", 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

/// The engine's limits per node: a node's outputs are saved around its run in
/// fixed room, so no node has more than `maxOutputs` outputs and no value is
/// wider than `maxValueSize` bytes. The generator refuses a description that
/// goes beyond them.
constexpr size_t maxOutputs = 32;
constexpr size_t maxValueSize = 128;

enum class Direction : uint8_t
{
	Input,
	Output,
	Trigger,
};

/// One port of a class's signature (port 0 is "refresh").
struct PortSignature
{
	const char *name;
	Direction direction;
	uint32_t typeIndex;
	/// A ZelPortEventBlocking for an input; -1 for outputs and trigger ports.
	int8_t blocking;
};

/// How a node's class keeps instance data between events.
enum class InstanceData
{
	None,    ///< no instance data
	Object,  ///< a reference-counted pointer: retained and released around each run
	Scalar,  ///< a plain number: no reference counting
};

/// A node class: its signature and how its nodes' contexts are made.
struct NodeClass
{
	const char *name;
	const PortSignature *ports;
	size_t portCount;
	InstanceData instanceData;
	/// A subcomposition class: its nodes are instances with `outputEventCount` output-event slots.
	bool isSubcomposition;
	uint64_t outputEventCount;
	/// A subcomposition's registration: called with a state named "<identifier>/<node>" right after the node.
	void (*addSubcompositionMetadata)(CompositionState *compositionState);
};

/// What one port of the graph carries besides its class's signature, in node and port order.
struct PortRow
{
	/// "Node:port".
	const char *identifier;
	/// The JSON text as the description gives it, "" for none.
	const char *initialValue;
};

/// One cable from an output (or a trigger port) to an input, in cable order.
struct Cable
{
	uint64_t node;
	uint64_t port;
	bool carriesData;
};

/// An output port of a node and its cables (trigger ports are not listed: they fire events of their own).
struct Output
{
	uint64_t port;
	const Cable *cables;
	size_t cableCount;
};

/// A node: its ports are the composition's ports[firstPort .. firstPort + its class's portCount).
struct Node
{
	const char *identifier;
	const NodeClass *nodeClass;
	uint64_t firstPort;
	const Output *outputs;
	size_t outputCount;
};

/// The per-composition record every helper takes.
struct Composition
{
	const char *symbolPrefix;
	const char *moduleKey;
	/// "Top" for the top level; a subcomposition's instances get their own.
	const char *identifier;
	bool isSubcomposition;
	/// Trigger queues are labelled with this, ".composition." and the port identifier.
	const char *queueLabelPrefix;
	const TypeOps *types;
	size_t typeCount;
	const Node *nodes;
	size_t nodeCount;
	const PortRow *ports;
	size_t portCount;
	/// The five operations registered with every node.
	ZelCreateContextForNodeFunction createContextForNode;
	ZelSetPortValueFunction setPortValue;
	ZelGetPortValueFunction getPortValue;
	ZelFireTriggerPortEventFunction fireTriggerPortEvent;
	ZelReleasePortDataFunction releasePortData;
	/// The module's own chain-worker-context destructor.
	ZelDeallocateFunction freeChainWorkerContext;
	/// The runtime state the composition's entries make their states from
	/// (`<prefix>__bindRuntimeState`); NULL until bound.
	ZelRuntimeState *const *boundRuntimeState;
};

inline const PortSignature &signatureOf(const Composition &composition, uint64_t node, uint64_t port)
{
	return composition.nodes[node].nodeClass->ports[port];
}

inline const char *portIdentifierOf(const Composition &composition, uint64_t node, uint64_t port)
{
	return composition.ports[composition.nodes[node].firstPort + port].identifier;
}

inline const TypeOps &typeOf(const Composition &composition, uint64_t node, uint64_t port)
{
	return composition.types[signatureOf(composition, node, port).typeIndex];
}

typedef bool (*ExecuteFunction)(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex);
typedef void (*TransmitFunction)(CompositionState *compositionState, bool ran);

/// One node of a chain: execute, lock `locks`, transmit, unlock `unlocks`.
/// A node that a later worker of the same event still runs or writes into
/// (a loop run) is left out of `unlocks`; that worker unlocks it.
struct ChainStep
{
	ExecuteFunction execute;
	TransmitFunction transmit;
	const uint64_t *locks;
	size_t lockCount;
	const uint64_t *unlocks;
	size_t unlockCount;
};

/// A chain that a worker schedules once it has done its own nodes.
struct ScheduledChain
{
	uint64_t chainIndex;
	ZelWorkerFunction worker;
	const uint64_t *waits;
	size_t waitCount;
};

struct Chain
{
	uint64_t index;
	const ChainStep *steps;
	size_t stepCount;
	const ScheduledChain *schedules;
	size_t scheduleCount;
};

enum class TriggerMode
{
	Plain,
	DropThrottled,  ///< one event at a time between entry and hand-over; others are dropped
	SpinOff,        ///< recorded as spun off from the events running in the composition
};

struct Trigger
{
	const Composition *composition;
	uint64_t node;
	uint64_t port;
	/// Labels of the event's composition state and chain-worker context (static texts).
	const char *entryLabel;
	const char *contextLabel;
	uint64_t typeIndex;
	TriggerMode mode;
	int minThreads;
	int maxThreads;
	uint64_t chainCount;
	const uint64_t *locks;
	size_t lockCount;
	/// False when a chain of the event runs the trigger node again and unlocks it.
	bool unlockTriggerNode;
	const Cable *cables;
	size_t cableCount;
	ZelWorkerFunction worker;
	const Chain *inlineChain;
	/// The other root chains, ascending.
	const ScheduledChain *roots;
	size_t rootCount;
	/// A start event (fired by a fires-on-start class during trigger start):
	/// held while the composition is paused instead of dropped.
	bool heldWhilePaused;
	/// The trigger's node has other trigger ports (its events join the node's fire line).
	bool sharesNode;
};

}
