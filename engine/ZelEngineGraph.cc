/*
 * Connects a composition's generated tables to the runtime: it looks up the bound runtime state,
 * registers nodes and ports, builds node contexts and installs trigger entries. Registration and
 * context creation both follow a node to its class by pointer and match port p of the class with
 * row firstPort + p of the composition. Trigger entries go onto port contexts that are reached
 * through the composition state, so the node contexts must exist before they are installed.
 */
#include "ZelEngineGraph.h"

#include "ZelModuleLog.h"

#include <cstdlib>
#include <string>

namespace zel::engine
{

ZelRuntimeState *runtimeStateFor(const Composition &composition)
{
	// boundRuntimeState points to the variable that holds the binding, so each call sees its
	// current value. A missing variable and an empty one both end in the log line below.
	ZelRuntimeState *state = composition.boundRuntimeState ? *composition.boundRuntimeState : nullptr;
	if (!state)
		ZEL_LOG_ERROR("%s: no runtime state is bound; the event is dropped.", composition.symbolPrefix);
	return state;
}

void addNodeMetadata(const Composition &composition, CompositionState *compositionState)
{
	for (size_t n = 0; n < composition.nodeCount; ++n)
	{
		const Node &node = composition.nodes[n];
		const NodeClass &nodeClass = *node.nodeClass;
		zelAddNodeMetadata(compositionState, node.identifier, composition.createContextForNode, composition.setPortValue,
						   composition.getPortValue, composition.fireTriggerPortEvent, composition.releasePortData);
		for (size_t p = 0; p < nodeClass.portCount; ++p)
		{
			const PortRow &port = composition.ports[node.firstPort + p];
			zelAddPortMetadata(compositionState, port.identifier, nodeClass.ports[p].name, nodeClass.ports[p].typeIndex, port.initialValue);
		}
		// Runs after the node's own ports, so a parent's row is registered before its child's. A
		// state "Main" and a node "Blur" give the child "Main/Blur".
		if (nodeClass.addSubcompositionMetadata)
		{
			// The registry copies the identifier; the child state lives for the call only.
			std::string child = std::string(zelGetCompositionStateCompositionIdentifier(compositionState)) + "/" + node.identifier;
			CompositionState *childState = zelCreateCompositionState(zelGetCompositionStateRuntimeState(compositionState), child.c_str());
			nodeClass.addSubcompositionMetadata(childState);
			zelFreeCompositionState(childState);
		}
	}
}

namespace
{

[[noreturn]] void outOfMemory(const char *what, const char *identifier)
{
	ZEL_LOG_ERROR("Out of memory for the %s of \"%s\".", what, identifier);
	abort();
}

}

NodeContext *createContextForNode(const Composition &composition, uint64_t nodeIndex)
{
	if (nodeIndex >= composition.nodeCount)
	{
		ZEL_LOG_ERROR("\"%s\" has no node %llu; no context made.", composition.identifier, (unsigned long long)nodeIndex);
		return nullptr;
	}
	const Node &node = composition.nodes[nodeIndex];
	const NodeClass &nodeClass = *node.nodeClass;
	NodeContext *context = zelCreateNodeContext(nodeClass.instanceData != InstanceData::None, nodeClass.isSubcomposition,
												nodeClass.outputEventCount);
	// A class without ports still asks for one element: calloc may return NULL for a count of
	// zero, and the test below would take that for exhausted memory and abort.
	PortContext **ports = static_cast<PortContext **>(calloc(nodeClass.portCount ? nodeClass.portCount : 1, sizeof(PortContext *)));
	if (!context || !ports)
		outOfMemory("node context", node.identifier);
	for (size_t p = 0; p < nodeClass.portCount; ++p)
	{
		const PortSignature &signature = nodeClass.ports[p];
		const char *identifier = composition.ports[node.firstPort + p].identifier;
		size_t size = composition.types[signature.typeIndex].size;
		void *buffer = size ? calloc(1, size) : nullptr;
		if (size && !buffer)
			outOfMemory("data buffer", identifier);
		bool isTrigger = signature.direction == Direction::Trigger;
		// With the prefix "app", a trigger port "Blur:fire" gets the label
		// "app.composition.Blur:fire"; other ports get an empty one. The string lives until the
		// end of this iteration, which covers the call.
		std::string label = isTrigger ? std::string(composition.queueLabelPrefix) + ".composition." + identifier : "";
		ports[p] = zelCreatePortContext(buffer, isTrigger, label.c_str());
		if (!ports[p])
			outOfMemory("port context", identifier);
	}
	for (size_t p = 0; p < nodeClass.portCount; ++p)
		if (nodeClass.ports[p].direction == Direction::Input)
			zelSetPortContextEventBlocking(ports[p], nodeClass.ports[p].blocking);
	// Hands over the array with its port contexts; freeing either here would leave the node
	// context with dangling pointers.
	zelSetNodeContextPortContexts(context, ports, nodeClass.portCount);
	return context;
}

void installTriggerFunctions(CompositionState *compositionState, const Trigger *const *triggers, const void *const *entries, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		// triggers and entries run in parallel, so both need count elements. A port that isn't
		// found is logged and the remaining entries are still installed.
		PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(compositionState, triggers[i]->node), triggers[i]->port);
		if (port)
			zelSetPortContextTriggerFunction(port, entries[i]);
		else
			ZEL_LOG_ERROR("%s: no trigger port %llu of node %llu to install an entry on.", triggers[i]->composition->symbolPrefix,
						  (unsigned long long)triggers[i]->port, (unsigned long long)triggers[i]->node);
	}
}

}
