/*
 * Walks a composition's constant tables and turns their rows into runtime calls: one function
 * registers the nodes and ports, the other builds the context of a single node from its index.
 * Both go from a node row to its class row through classIndex, then pair each signature of the
 * class with the node's port row at the same offset. Only nodeIndex is checked against the graph,
 * so the indices inside the tables must agree with each other.
 */
#include "ZelCompositionTables.h"

#include "ZelModuleLog.h"

#include <cstdlib>

namespace zel::tables
{

void addNodeMetadata(const Graph &graph, CompositionState *compositionState)
{
	for (size_t n = 0; n < graph.nodeCount; ++n)
	{
		const NodeRow &node = graph.nodes[n];
		const ClassRow &nodeClass = graph.classes[node.classIndex];
		zelAddNodeMetadata(compositionState, node.identifier, graph.createContextForNode, graph.setPortValue, graph.getPortValue,
						   graph.fireTriggerPortEvent, graph.releasePortData);
		for (uint32_t p = 0; p < nodeClass.portCount; ++p)
		{
			// Signatures are shared by the nodes of a class, while port rows belong to one node.
			// With firstSignature 4 and firstPort 10, port 2 takes signatures[6] and ports[12].
			const PortSignature &signature = graph.signatures[nodeClass.firstSignature + p];
			const PortRow &port = graph.ports[node.firstPort + p];
			zelAddPortMetadata(compositionState, port.identifier, signature.name, signature.typeIndex, port.initialValue);
		}
		if (nodeClass.registerChild && node.childSuffix)
		{
			ZelRuntimeState *runtimeState = zelGetCompositionStateRuntimeState(compositionState);
			const char *identifier = zelGetCompositionStateCompositionIdentifier(compositionState);
			// An identifier "Main" and the suffix "/Blur" give "Main/Blur". The string is freed
			// after the child state, so it stays valid while the child registers.
			char *childIdentifier = zelConcatenateStrings2(identifier, node.childSuffix);
			CompositionState *childState = zelCreateCompositionState(runtimeState, childIdentifier);
			nodeClass.registerChild(childState);
			zelFreeCompositionState(childState);
			free(childIdentifier);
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

NodeContext *createContextForNode(const Graph &graph, uint64_t nodeIndex)
{
	if (nodeIndex >= graph.nodeCount)
	{
		ZEL_LOG_ERROR("\"%s\" has no node %llu; no context made.", graph.identifier, (unsigned long long)nodeIndex);
		return nullptr;
	}
	const NodeRow &node = graph.nodes[nodeIndex];
	const ClassRow &nodeClass = graph.classes[node.classIndex];
	NodeContext *context = zelCreateNodeContext(nodeClass.hasInstanceData, nodeClass.isSubcomposition, nodeClass.outputEventCount);
	PortContext **portContexts = static_cast<PortContext **>(malloc(nodeClass.portCount * sizeof(PortContext *)));
	if (!context || !portContexts)
		outOfMemory("node context", node.identifier);
	for (uint32_t p = 0; p < nodeClass.portCount; ++p)
	{
		const PortSignature &signature = graph.signatures[nodeClass.firstSignature + p];
		const PortRow &port = graph.ports[node.firstPort + p];
		size_t size = graph.types[signature.typeIndex].size;
		void *buffer = nullptr;
		if (size)
		{
			// Zeroed, so the port reads as zero bytes until a value is stored. A type of size 0
			// keeps a null buffer.
			buffer = calloc(1, size);
			if (!buffer)
				outOfMemory("data buffer", port.identifier);
		}
		portContexts[p] = zelCreatePortContext(buffer, signature.direction == Direction::Trigger, port.triggerQueueLabel);
		if (!portContexts[p])
			outOfMemory("port context", port.identifier);
	}
	for (uint32_t p = 0; p < nodeClass.portCount; ++p)
	{
		const PortSignature &signature = graph.signatures[nodeClass.firstSignature + p];
		if (signature.direction == Direction::Input)
			zelSetPortContextEventBlocking(portContexts[p], signature.blocking);
	}
	// From here the runtime owns the array and its port contexts, so neither is freed here.
	zelSetNodeContextPortContexts(context, portContexts, nodeClass.portCount);
	return context;
}

}
