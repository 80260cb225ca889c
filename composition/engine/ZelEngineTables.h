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
	};
}

constexpr TypeOps eventOnlyTypeOps{"event", 0, nullptr, nullptr, nullptr, nullptr, nullptr};

/// One cable from an output (or a trigger port) to an input, in cable order.
struct Cable
{
	uint64_t node;
	uint64_t port;
	const char *portIdentifier;
	bool carriesData;
};

/// An output port of a node (trigger ports are not listed: they fire events of their own).
struct Output
{
	uint64_t port;
	const char *portIdentifier;
	uint64_t typeIndex;
	const Cable *cables;
	size_t cableCount;
};

struct Port
{
	const char *name;
	const char *identifier;
	uint64_t typeIndex;
	/// -1 for outputs and trigger ports; otherwise a ZelPortEventBlocking.
	int blocking;
	bool isTrigger;
	/// The JSON text as the description gives it, "" for none.
	const char *initialValue;
};

/// How a node's class keeps instance data between events.
enum class InstanceData
{
	None,    ///< no instance data
	Object,  ///< a reference-counted pointer: retained and released around each run
	Scalar,  ///< a plain number: no reference counting
};

struct Node
{
	const char *identifier;
	const Port *ports;
	size_t portCount;
	InstanceData instanceData;
	bool isSubcomposition;
	uint64_t outputEventCount;
	const Output *outputs;
	size_t outputCount;
	/// A subcomposition instance's registration: called with a state named "<identifier>/<node>" right after the node.
	void (*addSubcompositionMetadata)(CompositionState *compositionState) = nullptr;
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
	/// The five operations registered with every node.
	ZelCreateContextForNodeFunction createContextForNode;
	ZelSetPortValueFunction setPortValue;
	ZelGetPortValueFunction getPortValue;
	ZelFireTriggerPortEventFunction fireTriggerPortEvent;
	ZelReleasePortDataFunction releasePortData;
	/// The module's own chain-worker-context destructor.
	ZelDeallocateFunction freeChainWorkerContext;
	/// Where the composition's runtime state is bound (see bindRuntimeState).
	ZelRuntimeState *const *boundRuntimeState;
};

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
	const char *nodeIdentifier;
	const char *portIdentifier;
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
};

}
