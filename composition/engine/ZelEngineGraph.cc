/*
 * Links a composition's constant tables to the runtime: nodes and ports are registered along with
 * callbacks, the contexts built here give ports their buffers, and values then move between
 * buffers and JSON text by port identifier. Trigger functions go in once the contexts exist, since
 * their ports are found through them. The type table drives all value handling; size 0 marks an
 * event-only type, which has no buffer and no operations to call.
 */
#include "ZelEngineGraph.h"

#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"

#include <cstdlib>
#include <string>

/// The process's runtime state, published by the process entry. Weak, so that
/// test programs that bind their compositions to states of their own link
/// without the entry.
extern "C" __attribute__((weak)) ZelRuntimeState *zelRuntimeState;

namespace zel::engine
{

ZelRuntimeState *runtimeStateFor(const Composition &composition)
{
	// The table holds the address of a variable, so a state bound later is still seen; until then
	// the variable may be null.
	if (composition.boundRuntimeState && *composition.boundRuntimeState)
		return *composition.boundRuntimeState;
	// An undefined weak symbol has a null address, so the address is tested before the variable is
	// read.
	return &zelRuntimeState ? zelRuntimeState : nullptr;
}

void addNodeMetadata(const Composition &composition, CompositionState *compositionState)
{
	for (size_t n = 0; n < composition.nodeCount; ++n)
	{
		const Node &node = composition.nodes[n];
		zelAddNodeMetadata(compositionState, node.identifier, composition.createContextForNode, composition.setPortValue,
						   composition.getPortValue, composition.fireTriggerPortEvent, composition.releasePortData);
		// Table order matters: cables and triggers refer to ports by the index they are registered
		// under.
		for (size_t p = 0; p < node.portCount; ++p)
		{
			const Port &port = node.ports[p];
			zelAddPortMetadata(compositionState, port.identifier, port.name, port.typeIndex, port.initialValue);
		}
		if (node.addSubcompositionMetadata)
		{
			// The registry copies the identifier; the child state lives for the call only.
			std::string child = std::string(zelGetCompositionStateCompositionIdentifier(compositionState)) + "/" + node.identifier;
			CompositionState *childState = zelCreateCompositionState(zelGetCompositionStateRuntimeState(compositionState), child.c_str());
			// If the child registers through addNodeMetadata too, paths nest: node "A" under "Top"
			// gives "Top/A", and its own subcomposition "B" gives "Top/A/B".
			node.addSubcompositionMetadata(childState);
			zelFreeCompositionState(childState);
		}
	}
}

NodeContext *createContextForNode(const Composition &composition, uint64_t nodeIndex)
{
	if (nodeIndex >= composition.nodeCount)
	{
		ZEL_LOG_ERROR("%s: no node %llu.", composition.symbolPrefix, (unsigned long long)nodeIndex);
		return nullptr;
	}
	const Node &node = composition.nodes[nodeIndex];
	NodeContext *context = zelCreateNodeContext(node.instanceData != InstanceData::None, node.isSubcomposition, node.outputEventCount);
	// calloc may return null for zero elements, which would look like exhausted memory, so a node
	// without ports still gets one slot.
	PortContext **ports = static_cast<PortContext **>(calloc(node.portCount ? node.portCount : 1, sizeof(PortContext *)));
	if (!context || !ports)
	{
		ZEL_LOG_ERROR("Out of memory for the context of node \"%s\".", node.identifier);
		abort();
	}
	for (size_t p = 0; p < node.portCount; ++p)
	{
		const Port &port = node.ports[p];
		size_t size = composition.types[port.typeIndex].size;
		// An event-only port keeps a null buffer, which lookUp later reports as no data port.
		void *buffer = size ? calloc(1, size) : nullptr;
		if (size && !buffer)
		{
			ZEL_LOG_ERROR("Out of memory for port \"%s\".", port.identifier);
			abort();
		}
		std::string label = port.isTrigger ? std::string(composition.queueLabelPrefix) + ".composition." + port.identifier : "";
		ports[p] = zelCreatePortContext(buffer, port.isTrigger, label.c_str());
	}
	// Outputs and trigger ports carry -1 and are skipped.
	for (size_t p = 0; p < node.portCount; ++p)
		if (node.ports[p].blocking >= 0)
			zelSetPortContextEventBlocking(ports[p], node.ports[p].blocking);
	zelSetNodeContextPortContexts(context, ports, node.portCount);
	return context;
}

// The two arrays run in parallel, count long. A trigger whose port context is not found is skipped
// silently.
void installTriggerFunctions(CompositionState *compositionState, const Trigger *const *triggers, const void *const *entries, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(compositionState, triggers[i]->node), triggers[i]->port);
		if (port)
			zelSetPortContextTriggerFunction(port, entries[i]);
	}
}

namespace
{

struct PortLookup
{
	void *buffer = nullptr;
	uint64_t typeIndex = 0;
	uint64_t nodeIndex = 0;
	const TypeOps *type = nullptr;
};

// Fills `out` even when it fails, so callers use it only after true. The index is checked before
// the type table is read with it.
bool lookUp(const Composition &composition, CompositionState *compositionState, const char *portIdentifier, PortLookup &out)
{
	out.buffer = zelGetDataForPort(compositionState, portIdentifier);
	out.typeIndex = zelGetTypeIndexForPort(compositionState, portIdentifier);
	out.nodeIndex = zelGetNodeIndexForPort(compositionState, portIdentifier);
	if (!out.buffer || out.typeIndex >= composition.typeCount || !composition.types[out.typeIndex].size)
		return false;
	out.type = &composition.types[out.typeIndex];
	return true;
}

}

void setPortValue(const Composition &composition, CompositionState *compositionState, const char *portIdentifier,
				  const char *valueAsJson, int isThreadSafe, int hasOldValue, int hasNewValue)
{
	PortLookup port;
	if (!lookUp(composition, compositionState, portIdentifier, port))
	{
		ZEL_LOG_ERROR("%s: no data port \"%s\".", composition.symbolPrefix, portIdentifier ? portIdentifier : "(null)");
		return;
	}
	uint64_t eventId = 0;
	if (isThreadSafe)
	{
		// The lock is held under an event id of its own. Without isThreadSafe, the caller must
		// keep other users off the node's buffer.
		eventId = zelGetNextEventId(compositionState);
		zelLockNode(compositionState, port.nodeIndex, eventId);
	}
	if (hasOldValue)
	{
		port.type->release(port.buffer);
		// Clearing the bytes keeps a reference just given up from being released again when no new
		// value follows.
		memset(port.buffer, 0, port.type->size);
	}
	if (hasNewValue)
	{
		// Null, empty and "null" text all leave this null without an error, and makeFromJson then
		// writes the default: 0 for a number like BenchReal.
		json_object *json = nullptr;
		if (valueAsJson && *valueAsJson)
		{
			json = json_tokener_parse(valueAsJson);
			if (!json && strcmp(valueAsJson, "null") != 0)
				ZEL_LOG_ERROR("Port \"%s\": unreadable JSON %s; the type's default is used.", portIdentifier, valueAsJson);
		}
		port.type->makeFromJson(port.buffer, json);
		// The new value is not yet retained and may depend on the JSON object, so it is retained
		// before that object is let go.
		port.type->retain(port.buffer);
		json_object_put(json);
	}
	if (isThreadSafe)
		zelUnlockNode(compositionState, port.nodeIndex);
}

char *getPortValue(const Composition &composition, CompositionState *compositionState, const char *portIdentifier, int isThreadSafe)
{
	PortLookup port;
	if (!lookUp(composition, compositionState, portIdentifier, port))
		return nullptr;
	uint64_t eventId = 0;
	if (isThreadSafe)
	{
		eventId = zelGetNextEventId(compositionState);
		zelLockNode(compositionState, port.nodeIndex, eventId);
	}
	// The text is made under the lock, as another thread could otherwise replace the value while
	// it is being read.
	char *text = port.type->getString(port.buffer);
	if (isThreadSafe)
		zelUnlockNode(compositionState, port.nodeIndex);
	return text;
}

void reportFireByIdentifierUnavailable(const Composition &composition, const char *portIdentifier)
{
	ZEL_LOG_ERROR("%s: firing \"%s\" by identifier is not available; the request is ignored.", composition.symbolPrefix,
				  portIdentifier ? portIdentifier : "(null)");
}

void releasePortData(const Composition &composition, void *portData, uint64_t typeIndex)
{
	if (typeIndex >= composition.typeCount)
	{
		ZEL_LOG_ERROR("%s: no type %llu.", composition.symbolPrefix, (unsigned long long)typeIndex);
		return;
	}
	// The size test also guards the call: an event-only type's release pointer is null.
	if (portData && composition.types[typeIndex].size)
		composition.types[typeIndex].release(portData);
}

}
