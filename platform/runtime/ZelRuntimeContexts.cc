/*
 * Keeps each composition's nodes and ports in a registry record and turns those records into live
 * contexts that events and callbacks then look up. Control runs in a fixed order: nodes, each
 * followed by its ports, are registered; init builds the contexts of the whole tree and then fills
 * their buffers; fini releases the values, destroys the contexts and removes the records. The
 * record's contextsReady flag separates the phases: registration is refused while it is set, and
 * lookups by index or port give no context while it is clear. The remaining functions work
 * directly on a node or port context and cover event flags, instance data, trigger ports and the
 * bookkeeping of events running inside a subcomposition.
 */
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeOutputEvents.h"

#include "ZelLog.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeState.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

// A macro rather than a function, so that __LINE__ and __func__ expand at the place that logs.
#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeContexts", __LINE__, __func__, __VA_ARGS__)

extern "C" {

// Registration.

void zelAddNodeMetadata(CompositionState *compositionState, const char *nodeIdentifier,
						ZelCreateContextForNodeFunction createContextForNode, ZelSetPortValueFunction setPortValue,
						ZelGetPortValueFunction getPortValue, ZelFireTriggerPortEventFunction fireTriggerPortEvent,
						ZelReleasePortDataFunction releasePortData)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier || !nodeIdentifier)
	{
		RUNTIME_LOG("Error: A node can't be registered without a composition state, runtime state and node identifier.");
		return;
	}
	// The first node registered under an identifier creates the record, so a composition needs no
	// registration step of its own.
	ZelCompositionRecord *record = compositionState->runtimeState->getRegistry().findOrCreate(compositionState->compositionIdentifier);
	// Once contexts exist, lookups index record->nodes without taking a lock, and a push_back
	// could move the elements under them.
	if (record->contextsReady.load())
	{
		RUNTIME_LOG("Error: Node \"%s\" registered after the contexts of \"%s\" were made; ignored.", nodeIdentifier, record->identifier.c_str());
		return;
	}
	ZelNodeRecord node;
	node.identifier = nodeIdentifier;
	node.createContextForNode = createContextForNode;
	node.setPortValue = setPortValue;
	node.getPortValue = getPortValue;
	node.fireTriggerPortEvent = fireTriggerPortEvent;
	node.releasePortData = releasePortData;
	// nodes.size() is read before the push, so it is the index this node is about to get. On a
	// duplicate, emplace keeps the first entry but the node is still appended: with "A" at 0 and
	// again at 2, the name finds 0 and node 2 is reachable by index only. Skipping the push would
	// shift the index of every later node. The emplace also has to precede the move, which empties
	// node.identifier.
	if (!record->nodesByIdentifier.emplace(node.identifier, record->nodes.size()).second)
		RUNTIME_LOG("Warning: Node identifier \"%s\" registered twice in \"%s\".", nodeIdentifier, record->identifier.c_str());
	record->nodes.push_back(std::move(node));
	record->resizeLocks(record->nodes.size());
}

void zelAddPortMetadata(CompositionState *compositionState, const char *portIdentifier, const char *portName,
						uint64_t typeIndex, const char *initialValue)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier || !portIdentifier)
	{
		RUNTIME_LOG("Error: A port can't be registered without a composition state, runtime state and port identifier.");
		return;
	}
	// Uses find, not findOrCreate: a port belongs to a node that is already there and must not
	// bring an empty composition into being.
	ZelCompositionRecord *record = compositionState->runtimeState->getRegistry().find(compositionState->compositionIdentifier);
	if (!record || record->nodes.empty())
	{
		RUNTIME_LOG("Error: Port \"%s\" registered before any node; ignored.", portIdentifier);
		return;
	}
	if (record->contextsReady.load())
	{
		RUNTIME_LOG("Error: Port \"%s\" registered after the contexts were made; ignored.", portIdentifier);
		return;
	}
	// The port goes to the node registered last, so registration order alone ties ports to nodes.
	// The reference stays valid here because nothing is added to record->nodes below.
	ZelNodeRecord &node = record->nodes.back();
	ZelPortRecord port;
	port.identifier = portIdentifier;
	port.name = portName ? portName : "";
	port.typeIndex = typeIndex;
	port.initialValue = initialValue ? initialValue : "";
	// Stores the pair of node index and port index, again taken before the push. For the first
	// port of the third node, nodes.size() is 3 and node.ports.size() is 0, which gives (2, 0). A
	// duplicate keeps the first pair, yet the port still takes its slot so that later ports line
	// up with the context's array.
	if (!record->portsByIdentifier.emplace(port.identifier, std::make_pair(record->nodes.size() - 1, node.ports.size())).second)
		RUNTIME_LOG("Warning: Port identifier \"%s\" registered twice in \"%s\".", portIdentifier, record->identifier.c_str());
	node.ports.push_back(std::move(port));
}

// Works in two passes over the tree: the first makes and publishes every context, the second
// writes the initial values. The split lets a set-port-value callback look ports up by identifier,
// which succeeds only when the contexts are ready.
void zelInitContextForTopLevelComposition(CompositionState *compositionState, bool isInitialized, uint64_t publishedOutputPortCount)
{
	(void)isInitialized;
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return;
	}
	ZelRuntimeRegistry &registry = compositionState->runtimeState->getRegistry();
	// findOrCreate gives a composition without any nodes a record too, so it still gets a
	// composition context. It runs before findTree so that the tree is collected with that record
	// in place.
	ZelCompositionRecord *top = registry.findOrCreate(compositionState->compositionIdentifier);
	std::vector<ZelCompositionRecord *> tree = registry.findTree(compositionState->compositionIdentifier);

	for (ZelCompositionRecord *record : tree)
	{
		if (record->contextsReady.load())
		{
			RUNTIME_LOG("Error: The contexts of \"%s\" already exist; not made again.", record->identifier.c_str());
			continue;
		}
		for (size_t i = 0; i < record->nodes.size(); ++i)
		{
			ZelNodeRecord &node = record->nodes[i];
			// The callback receives the node's registration index. When it is absent or returns
			// NULL, an empty context stands in, so the value pass can read node.context->portCount
			// without a NULL check.
			NodeContext *context = node.createContextForNode ? node.createContextForNode(i) : nullptr;
			if (!context)
			{
				RUNTIME_LOG("Error: No context was made for node \"%s\" of \"%s\"; it gets an empty one.", node.identifier.c_str(), record->identifier.c_str());
				context = zelCreateNodeContext(false, false, 0);
			}
			// A mismatch is only logged. The loops in init and fini go up to the smaller count, so
			// with 3 registered ports and 2 in the context they handle ports 0 and 1.
			if (context->portCount != node.ports.size())
				RUNTIME_LOG("Error: Node \"%s\" of \"%s\" registered %zu ports but its context has %zu.", node.identifier.c_str(),
							record->identifier.c_str(), node.ports.size(), context->portCount);
			node.context = context;
		}
		// The top level has no parent node to borrow a context from, so its record owns one
		// through ownContext. A subcomposition's compositionContext is only a pointer to the
		// parent's node context, which is destroyed with that node.
		if (record == top)
			record->ownContext = record->compositionContext = zelCreateNodeContext(false, true, publishedOutputPortCount);
		else
		{
			// "P/X": X's node context in P, whose contexts exist already (parents come first).
			std::string_view identifier = record->identifier;
			// Splits at the last slash, so nesting of any depth works: in "Top/A/B" it is at 5,
			// which gives the parent "Top/A" and the node "B".
			size_t slash = identifier.rfind('/');
			ZelCompositionRecord *parent = slash == std::string_view::npos ? nullptr : registry.find(identifier.substr(0, slash));
			// The value-initialised iterator only gives both arms of the conditional the same
			// type. It must not be compared with end(), and the parent test in the next statement
			// sees to that by short-circuiting.
			auto found = parent ? parent->nodesByIdentifier.find(identifier.substr(slash + 1)) : decltype(parent->nodesByIdentifier.end()){};
			record->compositionContext = parent && found != parent->nodesByIdentifier.end() ? parent->nodes[found->second].context : nullptr;
		}
		record->resizeLocks(0);
		record->resizeLocks(record->nodes.size());
		record->publishContexts();
		// Set last: zelGetNodeContext and findPort load this flag with acquire before they read a
		// node's context, so a thread that sees true also sees the contexts written above.
		record->contextsReady.store(true);
	}

	// Every buffer is zero-filled, then receives its initial value, before anything reads it.
	for (ZelCompositionRecord *record : tree)
	{
		// The callbacks need a state that names this record, not the top level. It borrows the
		// record's identifier, so it is freed before the record can go away.
		CompositionState *state = zelCreateCompositionState(compositionState->runtimeState, record->identifier.c_str());
		for (ZelNodeRecord &node : record->nodes)
		{
			size_t count = std::min(node.ports.size(), node.context->portCount);
			for (size_t p = 0; p < count; ++p)
			{
				PortContext *port = node.context->ports[p];
				// Event-only ports have no buffer and therefore no initial value.
				if (!port || !port->data)
					continue;
				// The port context doesn't store the buffer's size, so the allocator is asked for
				// it. This is why data must be the start of a malloc'ed block, and the size can be
				// larger than what was requested.
				memset(port->data, 0, malloc_usable_size(port->data));
				if (!node.setPortValue)
				{
					RUNTIME_LOG("Error: Node \"%s\" has no set-port-value function; \"%s\" stays zero.", node.identifier.c_str(), node.ports[p].identifier.c_str());
					continue;
				}
				// The flags say: not thread-safe, no trigger update, no telemetry, no old value,
				// but a new value. There is no old value to release because the buffer has just
				// been zeroed.
				node.setPortValue(state, node.ports[p].identifier.c_str(), node.ports[p].initialValue.c_str(), 0, 0, 0, 0, 1);
			}
		}
		zelFreeCompositionState(state);
	}
}

void zelFiniContextForTopLevelComposition(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return;
	}
	ZelRuntimeRegistry &registry = compositionState->runtimeState->getRegistry();
	std::vector<ZelCompositionRecord *> tree = registry.findTree(compositionState->compositionIdentifier);
	// Every record is withdrawn and emptied before the next loop destroys anything, because a
	// subcomposition's compositionContext points into its parent's nodes.
	for (ZelCompositionRecord *record : tree)
	{
		record->withdrawContexts();
		// Cleared before the values are released, so that index and port lookups stop handing out
		// these contexts first.
		record->contextsReady.store(false);
		for (ZelNodeRecord &node : record->nodes)
		{
			// Nodes that were registered but never initialised have no context and nothing to
			// release.
			if (!node.context)
				continue;
			size_t count = std::min(node.ports.size(), node.context->portCount);
			for (size_t p = 0; p < count; ++p)
			{
				PortContext *port = node.context->ports[p];
				if (!port || !port->data)
					continue;
				// Releases what the value refers to, not the buffer, which is still written below
				// and goes with its port context in the next loop.
				if (node.releasePortData)
					node.releasePortData(port->data, node.ports[p].typeIndex);
				// Never leave a released value behind in the buffer.
				memset(port->data, 0, malloc_usable_size(port->data));
			}
		}
	}
	for (ZelCompositionRecord *record : tree)
	{
		for (ZelNodeRecord &node : record->nodes)
		{
			ZelRuntime_destroyNodeContext(node.context);
			node.context = nullptr;
		}
		// Init sets ownContext for the top record only; the composition contexts of the
		// subcompositions were already destroyed as nodes of their parents.
		ZelRuntime_destroyNodeContext(record->ownContext);
		record->ownContext = nullptr;
	}
	// Comes last, since both loops work through the record pointers in tree.
	registry.removeTree(compositionState->compositionIdentifier);
}

// Contexts.

NodeContext *zelCreateNodeContext(bool hasInstanceData, bool isSubcomposition, uint64_t outputEventCount)
{
	// The context starts without ports; zelSetNodeContextPortContexts attaches them later.
	NodeContext *context = new NodeContext;
	context->hasInstanceData = hasInstanceData;
	context->isSubcomposition = isSubcomposition;
	// The group and the output flags exist for subcompositions only. For other contexts
	// outputEventCount is not recorded.
	if (isSubcomposition)
	{
		context->executingGroup = ZelDispatchGroup_create();
		context->outputEventCount = outputEventCount;
		context->outputEvents = std::make_unique<std::atomic<bool>[]>(outputEventCount);
		// The stores give each flag a definite false without relying on what the atomic's default
		// constructor does.
		for (size_t i = 0; i < outputEventCount; ++i)
			context->outputEvents[i].store(false);
	}
	return context;
}

void zelFreeNodeContext(NodeContext *nodeContext)
{
	ZelRuntime_destroyNodeContext(nodeContext);
}

PortContext *zelCreatePortContext(void *data, bool isTrigger, const char *triggerQueueLabel)
{
	PortContext *context = new PortContext;
	context->data = data;
	context->isTrigger = isTrigger;
	// A count of 1 lets one holder pass and makes the next wait until it signals, so the semaphore
	// works as a lock. A missing label becomes "" for the queue.
	if (isTrigger)
	{
		context->triggerQueue = ZelDispatch_createSerialQueue(triggerQueueLabel ? triggerQueueLabel : "");
		context->triggerSemaphore = ZelDispatchSemaphore_create(1);
	}
	return context;
}

namespace
{
/// The node's masks of ports by kind, from its ports' event blockings.
void updateEventMasks(NodeContext *nodeContext)
{
	NodeContext::Events &events = nodeContext->events;
	// The masks are rebuilt from zero, so a port whose kind changed leaves no bit behind in its
	// old mask.
	events.noneInputs = events.doorInputs = events.inputs = events.outputs = 0;
	// Ports at eventBits and beyond have no bit in these masks.
	for (size_t i = 0; i < nodeContext->portCount && i < NodeContext::eventBits; ++i)
	{
		PortContext *port = nodeContext->ports[i];
		if (!port)
			continue;
		uint64_t bit = uint64_t(1) << i;
		// A negative blocking means the port was never given one, which makes it an output. For
		// ports 0 to 3 being none, door, wall and unset, the results are inputs 0b0111, noneInputs
		// 0b0001, doorInputs 0b0010 and outputs 0b1000. A wall is thus an input found in neither
		// of the narrower masks.
		if (port->eventBlocking < 0)
			events.outputs |= bit;
		else
		{
			events.inputs |= bit;
			if (port->eventBlocking == ZelPortEventBlocking_None)
				events.noneInputs |= bit;
			else if (port->eventBlocking == ZelPortEventBlocking_Door)
				events.doorInputs |= bit;
		}
	}
}
}

void zelSetPortContextEventBlocking(PortContext *portContext, int eventBlocking)
{
	if (!portContext)
	{
		RUNTIME_LOG("Error: No port context.");
		return;
	}
	// The range check also keeps out negative values, which updateEventMasks would take as the
	// mark of an output.
	if (eventBlocking < ZelPortEventBlocking_None || eventBlocking > ZelPortEventBlocking_Wall)
	{
		RUNTIME_LOG("Error: Unknown event blocking %d; the port blocks like a wall.", eventBlocking);
		eventBlocking = ZelPortEventBlocking_Wall;
	}
	portContext->eventBlocking = eventBlocking;
	// A port not yet attached needs nothing here, because attaching it computes the masks.
	// Blocking can therefore be set before or after the port joins its node.
	if (portContext->node)
		updateEventMasks(portContext->node);
}

void zelSetNodeContextPortContexts(NodeContext *nodeContext, PortContext **portContexts, size_t count)
{
	if (!nodeContext)
	{
		RUNTIME_LOG("Error: No node context.");
		return;
	}
	// The previous ports and their array are destroyed before the new array is stored, so the
	// caller must pass a different array with different port contexts. A NULL array leaves the
	// node with no ports, whatever the count says.
	for (size_t i = 0; i < nodeContext->portCount; ++i)
		ZelRuntime_destroyPortContext(nodeContext->ports[i]);
	free(nodeContext->ports);
	nodeContext->ports = portContexts;
	nodeContext->portCount = portContexts ? count : 0;
	// The first ports keep their flags in the node's word from now on (a flag already set moves with them).
	uint64_t word = 0;
	for (size_t i = 0; i < nodeContext->portCount; ++i)
	{
		PortContext *port = nodeContext->ports[i];
		if (!port)
			continue;
		// Set for ports beyond eventBits too, so that a later change of blocking finds the node.
		port->node = nodeContext;
		if (i >= NodeContext::eventBits)
			continue;
		// The flag is read before the port is pointed at the node's word, which doesn't hold it
		// yet. With ports 0 and 2 flagged, word becomes 0b101.
		if (ZelRuntime_portEvent(port))
			word |= uint64_t(1) << i;
		port->eventWord = &nodeContext->events.word;
		port->eventBit = uint64_t(1) << i;
	}
	// One store replaces the whole word, so flags of the previous ports don't carry over.
	nodeContext->events.word.store(word, std::memory_order_relaxed);
	updateEventMasks(nodeContext);
}

// Lookups.

NodeContext *zelGetNodeContext(CompositionState *compositionState, uint64_t nodeIndex)
{
	ZelCompositionRecord *record = ZelRuntime_findRecord(compositionState, __func__);
	if (!record)
		return nullptr;
	if (!record->contextsReady.load(std::memory_order_acquire))
	{
		RUNTIME_LOG("Error: The contexts of \"%s\" don't exist (yet or any more).", record->identifier.c_str());
		return nullptr;
	}
	if (nodeIndex >= record->nodes.size())
	{
		RUNTIME_LOG("Error: Node index %llu is out of range in \"%s\" (%zu nodes).", (unsigned long long)nodeIndex, record->identifier.c_str(), record->nodes.size());
		return nullptr;
	}
	return record->nodes[nodeIndex].context;
}

// NULL can also mean an empty slot in the port array, and that case is not logged.
PortContext *zelGetNodeContextPortContext(NodeContext *nodeContext, uint64_t portIndex)
{
	if (!nodeContext)
	{
		RUNTIME_LOG("Error: No node context.");
		return nullptr;
	}
	if (portIndex >= nodeContext->portCount)
	{
		RUNTIME_LOG("Error: Port index %llu is out of range (%zu ports).", (unsigned long long)portIndex, nodeContext->portCount);
		return nullptr;
	}
	return nodeContext->ports[portIndex];
}

size_t zelGetNodeContextPortCount(NodeContext *nodeContext)
{
	return nodeContext ? nodeContext->portCount : 0;
}

NodeContext *zelGetCompositionContext(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return nullptr;
	}
	NodeContext *context = ZelRuntime_compositionContextOf(ZelRuntime_recordForEvents(compositionState), compositionState->runtimeState);
	if (!context)
		RUNTIME_LOG("Error: \"%s\" has no composition context.", compositionState->compositionIdentifier);
	return context;
}

void *zelGetPortContextData(PortContext *portContext)
{
	return portContext ? portContext->data : nullptr;
}

// Fails without logging. recordOut and indicesOut are filled as soon as the identifier is found,
// even when NULL is returned because the contexts aren't ready. Callers must therefore start with
// a NULL record, test it to learn whether the port is known, and read the indices only after that
// test.
static PortContext *findPort(CompositionState *compositionState, const char *portIdentifier, ZelCompositionRecord **recordOut,
							 std::pair<size_t, size_t> *indicesOut)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier || !portIdentifier)
		return nullptr;
	ZelCompositionRecord *record = ZelRuntime_recordForEvents(compositionState);
	if (!record || !record->live.load(std::memory_order_acquire))
		return nullptr;
	auto found = record->portsByIdentifier.find(std::string_view(portIdentifier));
	if (found == record->portsByIdentifier.end())
		return nullptr;
	*recordOut = record;
	*indicesOut = found->second;
	if (!record->contextsReady.load(std::memory_order_acquire))
		return nullptr;
	NodeContext *node = record->nodes[found->second.first].context;
	// Init accepts a context with fewer ports than were registered, so a registered port index can
	// lie past the end of the context's array.
	if (!node || found->second.second >= node->portCount)
		return nullptr;
	return node->ports[found->second.second];
}

void *zelGetDataForPort(CompositionState *compositionState, const char *portIdentifier)
{
	ZelCompositionRecord *record = nullptr;
	std::pair<size_t, size_t> indices;
	PortContext *port = findPort(compositionState, portIdentifier, &record, &indices);
	return port ? port->data : nullptr;
}

uint64_t zelGetTypeIndexForPort(CompositionState *compositionState, const char *portIdentifier)
{
	ZelCompositionRecord *record = nullptr;
	std::pair<size_t, size_t> indices;
	findPort(compositionState, portIdentifier, &record, &indices);
	// Tests the record, not the returned port: a registered port has a type even when its context
	// is missing.
	if (!record)
		return ZelRuntimeUnknownIndex;
	return record->nodes[indices.first].ports[indices.second].typeIndex;
}

uint64_t zelGetNodeIndexForPort(CompositionState *compositionState, const char *portIdentifier)
{
	ZelCompositionRecord *record = nullptr;
	std::pair<size_t, size_t> indices;
	findPort(compositionState, portIdentifier, &record, &indices);
	if (!record)
		return ZelRuntimeUnknownIndex;
	// For an identifier registered twice this is the node of the first registration.
	return indices.first;
}

// Event flags.

bool zelGetPortContextEvent(PortContext *portContext)
{
	return portContext && ZelRuntime_portEvent(portContext);
}

void zelSetPortContextEvent(PortContext *portContext, bool event)
{
	if (!portContext)
	{
		RUNTIME_LOG("Error: No port context.");
		return;
	}
	ZelRuntime_setPortEvent(portContext, event);
}

void zelResetNodeContextEvents(NodeContext *nodeContext)
{
	if (nodeContext)
		ZelRuntime_resetEvents(nodeContext);
}

bool zelEventHitAnyInputPort(NodeContext *nodeContext)
{
	return nodeContext && ZelRuntime_inputEvents(nodeContext).any;
}

// Call this while the input flags of the run are still set, before zelResetNodeContextEvents,
// because the hits are worked out from them here.
void zelSetOutputEventsAfterNodeExecution(NodeContext *nodeContext)
{
	// An output's stored event is the class's flag (set by the caller after the call), false when it has none.
	if (nodeContext)
		ZelRuntime_completeOutputEvents(nodeContext, ZelRuntime_inputEvents(nodeContext).hits);
}

// Instance data.

void zelSetNodeContextInstanceData(NodeContext *nodeContext, void *instanceData)
{
	if (!nodeContext)
	{
		RUNTIME_LOG("Error: No node context.");
		return;
	}
	// Setting the same pointer again must not free it, or the slot would keep a dangling pointer.
	// Passing NULL frees the old data and empties the slot.
	if (nodeContext->instanceData && nodeContext->instanceData != instanceData)
		free(nodeContext->instanceData);
	nodeContext->instanceData = instanceData;
}

void *zelGetNodeContextInstanceData(NodeContext *nodeContext)
{
	return nodeContext ? nodeContext->instanceData : nullptr;
}

// Trigger ports.

void zelSetPortContextTriggerFunction(PortContext *portContext, const void *triggerFunction)
{
	if (!portContext)
	{
		RUNTIME_LOG("Error: No port context.");
		return;
	}
	// Stored and loaded atomically, so a thread that reads the function during a change gets the
	// old pointer or the new one, never a mixture.
	portContext->triggerFunction.store(triggerFunction);
}

const void *zelGetPortContextTriggerFunction(PortContext *portContext)
{
	return portContext ? portContext->triggerFunction.load() : nullptr;
}

ZelDispatchQueue zelGetPortContextTriggerQueue(PortContext *portContext)
{
	return portContext ? portContext->triggerQueue : nullptr;
}

ZelDispatchSemaphore zelGetPortContextTriggerSemaphore(PortContext *portContext)
{
	return portContext ? portContext->triggerSemaphore : nullptr;
}

bool zelIsNodeBeingAddedOrReplaced(CompositionState *compositionState, const char *nodeIdentifier, json_object **nodeState)
{
	(void)compositionState;
	(void)nodeIdentifier;
	// The cell is written so that the caller never reads an uninitialised pointer.
	if (nodeState)
		*nodeState = nullptr;
	return true;
}

bool zelIsNodeBeingRemovedOrReplaced(CompositionState *compositionState, const char *nodeIdentifier, json_object **nodeState)
{
	(void)compositionState;
	(void)nodeIdentifier;
	if (nodeState)
		*nodeState = nullptr;
	return true;
}

// Subcomposition instances.

static bool checkSubcomposition(NodeContext *context, const char *caller)
{
	if (context && context->isSubcomposition)
		return true;
	// The caller's name is passed in because __func__ would name this helper in the log.
	RUNTIME_LOG("Error: %s: %s.", caller, context ? "not a subcomposition context" : "no context");
	return false;
}

void zelStartedExecutingEvent(NodeContext *compositionContext, uint64_t eventId)
{
	if (!checkSubcomposition(compositionContext, __func__))
		return;
	std::lock_guard<std::mutex> lock(compositionContext->executingMutex);
	compositionContext->executingEvents.insert(eventId);
}

void zelSpunOffExecutingEvent(NodeContext *compositionContext, uint64_t eventId)
{
	if (!checkSubcomposition(compositionContext, __func__))
		return;
	std::lock_guard<std::mutex> lock(compositionContext->executingMutex);
	compositionContext->spunOffEvents.insert(eventId);
	// Both functions that change spunOffEvents update this copy of its size under the mutex, so
	// the two agree whenever the mutex is free. The release store suits readers that check the
	// count without locking.
	compositionContext->spunOffCount.store(compositionContext->spunOffEvents.size(), std::memory_order_release);
}

uint64_t zelGetOneExecutingEvent(NodeContext *compositionContext)
{
	if (!checkSubcomposition(compositionContext, __func__))
		return 0;
	std::lock_guard<std::mutex> lock(compositionContext->executingMutex);
	if (!compositionContext->executingEvents.empty())
		return *compositionContext->executingEvents.begin();
	if (!compositionContext->spunOffEvents.empty())
		return *compositionContext->spunOffEvents.begin();
	// As 0 means that nothing is executing, an event numbered 0 could not be told apart from none.
	return 0;
}

// With 5 and 6 started and 7 spun off, finishing 5 gives false, 7 gives false, and 6 gives true.
// An unknown event gives false even when nothing is executing.
bool zelFinishedExecutingEvent(NodeContext *compositionContext, uint64_t eventId)
{
	if (!checkSubcomposition(compositionContext, __func__))
		return false;
	std::lock_guard<std::mutex> lock(compositionContext->executingMutex);
	auto found = compositionContext->executingEvents.find(eventId);
	if (found != compositionContext->executingEvents.end())
	{
		compositionContext->executingEvents.erase(found);
		// The erase and the test share one lock, so when two threads finish the last two events,
		// exactly one of them gets true.
		return compositionContext->executingEvents.empty();
	}
	auto spunOff = compositionContext->spunOffEvents.find(eventId);
	if (spunOff != compositionContext->spunOffEvents.end())
	{
		compositionContext->spunOffEvents.erase(spunOff);
		compositionContext->spunOffCount.store(compositionContext->spunOffEvents.size(), std::memory_order_release);
	}
	return false;
}

ZelDispatchGroup zelGetNodeContextExecutingGroup(NodeContext *compositionContext)
{
	if (!checkSubcomposition(compositionContext, __func__))
		return nullptr;
	return compositionContext->executingGroup;
}

void zelSetNodeContextOutputEvent(NodeContext *nodeContext, size_t index, bool event)
{
	if (!nodeContext || index >= nodeContext->outputEventCount)
	{
		RUNTIME_LOG("Error: No output event %zu in this context.", index);
		return;
	}
	nodeContext->outputEvents[index].store(event);
}

bool zelGetNodeContextOutputEvent(NodeContext *nodeContext, size_t index)
{
	if (!nodeContext || index >= nodeContext->outputEventCount)
	{
		RUNTIME_LOG("Error: No output event %zu in this context.", index);
		return false;
	}
	// Reading doesn't clear the flag.
	return nodeContext->outputEvents[index].load();
}

// The caller gives up made with the call: it is either installed or passed to release, so only the
// returned pointer may be used afterwards.
void *zelTakeNodeContextRunRecord(NodeContext *compositionContext, void *made, void (*release)(void *record))
{
	if (!compositionContext || !compositionContext->isSubcomposition)
	{
		if (made && release)
			release(made);
		return nullptr;
	}
	// The acquire load pairs with the exchange below, so a thread that finds a record also sees
	// its contents.
	void *installed = compositionContext->runRecord.load(std::memory_order_acquire);
	if (installed || !made)
	{
		if (made && release)
			release(made);
		return installed;
	}
	// Set before the record can be seen: whoever sees it may rely on the context freeing it.
	{
		std::lock_guard<std::mutex> lock(compositionContext->executingMutex);
		// Two threads can both get here with a record of their own, and the first release function
		// stays even if the other thread's record wins. All callers for one context must therefore
		// pass a function that can free any of these records.
		if (!compositionContext->releaseRunRecord)
			compositionContext->releaseRunRecord = release;
	}
	// installed is NULL here, so the exchange succeeds only while the slot is empty. On failure it
	// writes the winner's record into installed, which is what the last return hands back. The
	// strong form matters: a spurious failure would release made and return NULL.
	if (compositionContext->runRecord.compare_exchange_strong(installed, made, std::memory_order_acq_rel))
		return made;
	if (release)
		release(made);
	return installed;
}

void *zelCreatePublishedInputWorkerContext(CompositionState *compositionState, const char *portIdentifier, const char *valueAsJson, bool isThreadSafe)
{
	ZelPublishedInputWorkerContext *context = static_cast<ZelPublishedInputWorkerContext *>(malloc(sizeof(ZelPublishedInputWorkerContext)));
	if (!context)
		return nullptr;
	// The state is borrowed just like the strings, so all three pointers must stay valid until the
	// worker has finished with them.
	context->compositionState = compositionState;
	context->portIdentifier = portIdentifier;
	context->valueAsJson = valueAsJson;
	context->isThreadSafe = isThreadSafe;
	return context;
}

}
