#pragma once
/**
 * The graph tables of a composition and the walker that registers them.
 *
 * The composition generator (tools/generator, composition_tables.py) turns a
 * composition description into constant tables of these records: one row per
 * type index, the port signature of every node class (port 0 "refresh"
 * first), one record per class, one row per node and one row per port of the
 * graph in node and port order (identifier, initial JSON text, trigger-queue
 * label). The generated registration entry points hand the tables to
 * addNodeMetadata and createContextForNode, which make the runtime calls.
 *
 * Threads: the tables are constants, read from any thread. Neither walker
 * keeps state between calls or takes a lock.
 */

#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"

#include <cstddef>
#include <cstdint>

namespace zel::tables
{

enum class Direction : uint8_t
{
	Input,
	Output,
	Trigger,
};

/// One port type. An event-only type has a NULL name and no buffer (size 0).
struct TypeRow
{
	const char *name;
	size_t size;
};

/// One port of a class's signature.
struct PortSignature
{
	const char *name;
	Direction direction;
	uint32_t typeIndex;
	/// A ZelPortEventBlocking for an input; -1 for outputs and triggers.
	int8_t blocking;
};

/// A node class: its ports are signatures[firstSignature .. firstSignature + portCount).
struct ClassRow
{
	const char *name;
	uint32_t firstSignature;
	uint32_t portCount;
	bool hasInstanceData;
	bool isSubcomposition;
	uint32_t outputEventCount;
	/// A subcomposition's registration, called with the child composition state; NULL otherwise.
	void (*registerChild)(CompositionState *compositionState);
};

/// What one port of the graph carries besides its class's signature.
struct PortRow
{
	/// "Node:port".
	const char *identifier;
	/// The JSON text exactly as the description gives it; "" for none.
	const char *initialValue;
	/// The trigger port's serial-queue label; "" for a port that is not a trigger.
	const char *triggerQueueLabel;
};

/// A node: its ports are ports[firstPort .. firstPort + its class's portCount).
struct NodeRow
{
	const char *identifier;
	uint32_t classIndex;
	uint32_t firstPort;
	/// "/" and the node identifier for a subcomposition node (appended to the
	/// parent's identifier to name the child); NULL otherwise.
	const char *childSuffix;
};

struct Graph
{
	const char *identifier;
	const TypeRow *types;
	size_t typeCount;
	const PortSignature *signatures;
	size_t signatureCount;
	const ClassRow *classes;
	size_t classCount;
	const NodeRow *nodes;
	size_t nodeCount;
	const PortRow *ports;
	size_t portCount;
	/// The five operations registered with every node, in registration order.
	ZelCreateContextForNodeFunction createContextForNode;
	ZelSetPortValueFunction setPortValue;
	ZelGetPortValueFunction getPortValue;
	ZelFireTriggerPortEventFunction fireTriggerPortEvent;
	ZelReleasePortDataFunction releasePortData;
};

/// Registers every node and port of `graph` with `compositionState`, in
/// node-index and port-index order. Right after the last port of a
/// subcomposition node it makes the child state (the state's identifier plus
/// the node's suffix), lets the child register into it, then frees the state
/// and the identifier. Examines no result.
void addNodeMetadata(const Graph &graph, CompositionState *compositionState);

/// The new node context of node `nodeIndex` with its port contexts (buffers
/// sized by type, trigger flags and labels, input event blocking); the runtime
/// owns all of it. NULL, logged, with no runtime call, for an index outside the graph.
/// Memory exhaustion is logged and ends the process: a partial context would
/// be read by every later event.
NodeContext *createContextForNode(const Graph &graph, uint64_t nodeIndex);

}
