/*
 * Takes the stateful nodes of a composition through init, trigger start, trigger stop and fini by
 * walking the rows of a Lifecycle table. Init and fini ask the runtime which nodes are being
 * added, removed or replaced and touch only those, while start and stop hold all nodes and run
 * each listed step. The node's instance slot links the phases: init allocates and fills it, the
 * steps may change its datum through callWithSlot, and fini gives up the reference it holds.
 */
#include "ZelEngineLifecycle.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"

#include <json-c/json.h>

#include <cstdlib>

namespace zel::engine
{

namespace
{

PortContext *portContext(NodeContext *nodeContext, uint64_t port)
{
	PortContext *context = nodeContext ? zelGetNodeContextPortContext(nodeContext, port) : nullptr;
	if (!context)
		ZEL_LOG_ERROR("No port %llu on this node.", (unsigned long long)port);
	return context;
}

// Copies a whole pointer out of the slot, so the slot must have at least that many bytes; a null
// slot gives a null datum.
void *slotDatum(void *slot)
{
	void *datum = nullptr;
	if (slot)
		memcpy(&datum, slot, sizeof(void *));
	return datum;
}

void lockAll(const Lifecycle &lifecycle, CompositionState *compositionState)
{
	zelLockNodes(compositionState, lifecycle.allNodes, lifecycle.nodeCount, zelGetNextEventId(compositionState));
}

void runSteps(const TriggerStep *steps, size_t count, CompositionState *compositionState)
{
	for (size_t i = 0; i < count; ++i)
	{
		// A step whose node has no context is passed over, and the steps after it still run.
		NodeContext *nodeContext = zelGetNodeContext(compositionState, steps[i].node);
		if (!nodeContext)
			continue;
		callWithSlot(compositionState, nodeContext, steps[i].call);
	}
}

}

void *portData(NodeContext *nodeContext, uint64_t port)
{
	PortContext *context = portContext(nodeContext, port);
	return context ? zelGetPortContextData(context) : nullptr;
}

bool portEvent(NodeContext *nodeContext, uint64_t port)
{
	PortContext *context = portContext(nodeContext, port);
	return context && zelGetPortContextEvent(context);
}

void setPortEvent(NodeContext *nodeContext, uint64_t port, bool event)
{
	if (PortContext *context = portContext(nodeContext, port))
		zelSetPortContextEvent(context, event);
}

const void *portTriggerFunction(NodeContext *nodeContext, uint64_t port)
{
	PortContext *context = portContext(nodeContext, port);
	return context ? zelGetPortContextTriggerFunction(context) : nullptr;
}

void callWithSlot(CompositionState *compositionState, NodeContext *nodeContext, SlotCall call)
{
	void *slot = zelGetNodeContextInstanceData(nodeContext);
	if (!slot)
	{
		// A node that was never initialised has no datum for its class to work on.
		ZEL_LOG_ERROR("A stateful node has no instance data; its class is not called.");
		return;
	}
	// The class may overwrite the slot, so the old datum is remembered first. The retain must come
	// before the release: if the class leaves the same datum with a count of 1, it goes to 2 and
	// back to 1, whereas releasing first would take it to 0 and destroy it.
	void *before = slotDatum(slot);
	call(compositionState, nodeContext, slot);
	ZelRetain(slotDatum(slot));
	ZelRelease(before);
}

void nodeInstanceInit(const Lifecycle &lifecycle, CompositionState *compositionState)
{
	for (size_t i = 0; i < lifecycle.instanceCount; ++i)
	{
		const Instance &instance = lifecycle.instances[i];
		const char *identifier = lifecycle.composition->nodes[instance.node].identifier;
		json_object *nodeState = nullptr;
		// A node that is neither new nor replaced keeps its existing slot. Once this returns true,
		// nodeState has to be put on each way out of the iteration, also when no context is found.
		if (!zelIsNodeBeingAddedOrReplaced(compositionState, identifier, &nodeState))
			continue;
		NodeContext *nodeContext = zelGetNodeContext(compositionState, instance.node);
		if (!nodeContext)
		{
			json_object_put(nodeState);
			continue;
		}
		uint64_t result = 0;
		instance.init(compositionState, nodeContext, &result);
		// The init call writes from the first byte of result, so copying size bytes from there
		// fits each kind: one byte for a Boolean, eight for the others.
		size_t size = instance.kind == InstanceKind::Boolean ? 1 : sizeof(uint64_t);
		void *slot = malloc(size);
		if (!slot)
		{
			ZEL_LOG_ERROR("Out of memory for the instance data of node \"%s\".", identifier);
			abort();
		}
		memcpy(slot, &result, size);
		zelSetNodeContextInstanceData(nodeContext, slot);
		// This is the slot's own reference, which fini releases later. Identifiers and Booleans
		// aren't counted.
		if (instance.kind == InstanceKind::Heap)
			ZelRetain(slotDatum(zelGetNodeContextInstanceData(nodeContext)));
		json_object_put(nodeState);
	}
}

void nodeInstanceTriggerStart(const Lifecycle &lifecycle, CompositionState *compositionState)
{
	lockAll(lifecycle, compositionState);
	runSteps(lifecycle.starts, lifecycle.startCount, compositionState);
	zelUnlockNodes(compositionState, lifecycle.allNodes, lifecycle.nodeCount);
}

void nodeInstanceTriggerStop(const Lifecycle &lifecycle, CompositionState *compositionState)
{
	// The stop steps run with all nodes held, but the locks are given back before the wait below.
	// Waiting with them held would deadlock with a worker that still needs a node to finish.
	lockAll(lifecycle, compositionState);
	runSteps(lifecycle.stops, lifecycle.stopCount, compositionState);
	zelUnlockNodes(compositionState, lifecycle.allNodes, lifecycle.nodeCount);

	// Events under way may fire new ones (a spin-off, a widget) while they
	// finish; those enter the group after a single wait would have returned.
	// So: wait, let every event release its nodes, and repeat until no trigger
	// worker entered meanwhile.
	ZelDispatchGroup triggerWorkers = zelGetTriggerWorkersScheduled(compositionState);
	for (;;)
	{
		if (triggerWorkers)
			ZelDispatchGroup_wait(triggerWorkers, ZelDispatchTimeForever);
		// Getting every node means that the events which held one have let go; the locks protect
		// no work here and are returned at once.
		lockAll(lifecycle, compositionState);
		zelUnlockNodes(compositionState, lifecycle.allNodes, lifecycle.nodeCount);
		// A wait without a timeout period only probes the group: 0 means it is empty, anything
		// else that a worker entered since the last wait, so another round follows. Without a
		// group, one pass over the locks is enough.
		if (!triggerWorkers || ZelDispatchGroup_wait(triggerWorkers, ZelDispatchTimeNow) == 0)
			break;
	}
}

void nodeInstanceFini(const Lifecycle &lifecycle, CompositionState *compositionState)
{
	for (size_t i = 0; i < lifecycle.instanceCount; ++i)
	{
		const Instance &instance = lifecycle.instances[i];
		json_object *nodeState = nullptr;
		if (!zelIsNodeBeingRemovedOrReplaced(compositionState, lifecycle.composition->nodes[instance.node].identifier, &nodeState))
			continue;
		NodeContext *nodeContext = zelGetNodeContext(compositionState, instance.node);
		void *slot = nodeContext ? zelGetNodeContextInstanceData(nodeContext) : nullptr;
		if (slot && instance.kind == InstanceKind::Heap)
		{
			// Finishing comes before the release, while the slot's reference still keeps the datum
			// alive.
			if (instance.fini == FiniKind::FinishAndRelease && instance.finish)
				callWithSlot(compositionState, nodeContext, instance.finish);
			if (instance.fini != FiniKind::Nothing)
			{
				// The slot is read again because finish may have put another datum there;
				// callWithSlot has then already moved the reference to the new one.
				ZelRelease(slotDatum(zelGetNodeContextInstanceData(nodeContext)));
				// The slot stays with the node context; it no longer holds the datum.
				memset(slot, 0, sizeof(void *));
			}
		}
		json_object_put(nodeState);
	}
}

}
