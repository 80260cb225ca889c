/*
 * Sets, reads, releases and fires ports that callers name by identifier, and runs the data-only
 * steps that precede the first event. A set resolves the identifier to a live buffer and its type
 * operations, swaps the value in, then follows the node's update plan so that what depends on the
 * port is recomputed. The same maker routine serves those updates, with telemetry, and set-up,
 * without it. Reference counts follow one pattern: a new value is retained before the old one is
 * released, and a buffer owns the reference it holds. Plans and trigger ports are found by binary
 * search, so the generated tables must stay sorted.
 */
#include "ZelEnginePortValues.h"

#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeTelemetry.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace zel::engine
{

namespace
{

// What an identifier resolves to. A successful lookup can still leave `type` NULL, so callers test
// it before they touch the value.
struct PortLookup
{
	// The port's live buffer, not a copy: reading or writing it needs the node's lock once events
	// can run.
	void *buffer = nullptr;
	uint64_t typeIndex = ZelRuntimeUnknownIndex;
	uint64_t nodeIndex = ZelRuntimeUnknownIndex;
	/// NULL when the type index names no data type of the composition.
	const TypeOps *type = nullptr;
};

/// False for an unknown port or one without a buffer.
bool lookUp(const Composition &composition, CompositionState *compositionState, const char *portIdentifier, PortLookup &out)
{
	if (!portIdentifier)
		return false;
	out.buffer = zelGetDataForPort(compositionState, portIdentifier);
	if (!out.buffer)
		return false;
	out.typeIndex = zelGetTypeIndexForPort(compositionState, portIdentifier);
	out.nodeIndex = zelGetNodeIndexForPort(compositionState, portIdentifier);
	// A type of size 0 carries no value, so it is treated like an index outside the table.
	if (out.typeIndex < composition.typeCount && composition.types[out.typeIndex].size)
		out.type = &composition.types[out.typeIndex];
	return true;
}

// Re-runs one maker and copies its output into the one input it feeds. It takes no locks itself:
// `update` holds the fed nodes around it, and set-up runs before anything else does.
void runMaker(const Composition &composition, CompositionState *compositionState, const MakerStep &step, bool report)
{
	NodeContext *nodeContext = zelGetNodeContext(compositionState, step.node);
	NodeContext *fedContext = zelGetNodeContext(compositionState, step.fedNode);
	if (!nodeContext || !fedContext)
	{
		ZEL_LOG_ERROR("Maker %llu can't run: its node or the node it feeds is missing.", (unsigned long long)step.node);
		return;
	}
	const TypeOps &type = typeOf(composition, step.node, step.outputPort);
	const NodeClass &nodeClass = *composition.nodes[step.node].nodeClass;
	// The input events are set by hand because no real event reached this node; they are cleared
	// again at the end.
	for (size_t p = 1; p < nodeClass.portCount; ++p)
		if (nodeClass.ports[p].direction == Direction::Input)
			setPortEvent(nodeContext, p, true);
	const char *outputIdentifier = portIdentifierOf(composition, step.node, step.outputPort);
	const char *fedIdentifier = portIdentifierOf(composition, step.fedNode, step.fedPort);

	void *output = portData(nodeContext, step.outputPort);
	void *fed = portData(fedContext, step.fedPort);
	if (!output || !fed || type.size > maxValueSize)
		return;
	// The class writes its output in place, so the old bytes are kept here to be released
	// afterwards. Retaining first matters when the class returns the object it returned before:
	// with a count of 1, releasing first would destroy it.
	alignas(16) unsigned char previous[maxValueSize];
	memcpy(previous, output, type.size);
	step.run(compositionState, nodeContext);
	type.retain(output);
	type.release(previous);
	zelSetOutputEventsAfterNodeExecution(nodeContext);

	// One summary serves the two reports. It is made only if either port is watched, and the fed
	// port receives it only if that port is watched itself.
	bool fedWatched = false, outputWatched = false;
	char *summary = nullptr;
	if (report)
	{
		fedWatched = zelShouldSendPortDataTelemetry(compositionState, fedIdentifier);
		outputWatched = zelShouldSendPortDataTelemetry(compositionState, outputIdentifier);
		if (fedWatched || outputWatched)
			summary = type.getSummary(output);
		zelSendOutputPortsUpdated(compositionState, outputIdentifier, false, fedWatched || outputWatched, summary);
	}
	// The output and the fed input each own a reference, so the byte copy needs its own retain. It
	// comes first because the input may already hold the same object.
	type.retain(output);
	type.release(fed);
	memcpy(fed, output, type.size);
	if (report)
	{
		zelSendInputPortsUpdated(compositionState, fedIdentifier, false, fedWatched, fedWatched ? summary : nullptr);
		free(summary);
	}
	zelResetNodeContextEvents(nodeContext);
}

/// Brings the node up to date after one of its ports was set. `locksHeld`: the
/// caller already holds the plan's lock set (it is unlocked here all the same).
void update(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState, uint64_t nodeIndex,
			bool locksHeld)
{
	const UpdatePlan *plan = updatePlanFor(plans, nodeIndex);
	if (!plan)
		return;
	// A trigger update replaces the maker plan: no maker runs and no plan lock is taken or
	// released here.
	if (plan->triggerUpdate)
	{
		if (NodeContext *nodeContext = zelGetNodeContext(compositionState, nodeIndex))
			callWithSlot(compositionState, nodeContext, plan->triggerUpdate);
		return;
	}
	if (!locksHeld && plan->lockCount)
		zelLockNodes(compositionState, plan->locks, plan->lockCount, zelGetNextEventId(compositionState));
	for (size_t i = 0; i < plan->makerCount; ++i)
		runMaker(composition, compositionState, *plan->makers[i], true);
	for (size_t i = 0; i < plan->lockCount; ++i)
		zelUnlockNode(compositionState, plan->locks[i]);
}

}

const UpdatePlan *updatePlanFor(const PortValuePlans &plans, uint64_t node)
{
	const UpdatePlan *end = plans.updates + plans.updateCount;
	// The search stops at the first node not below `node`, so equality is checked after it. With
	// plans for nodes 3, 8 and 12, looking for 5 lands on 8 and gives NULL; looking for 20 lands
	// on the end.
	const UpdatePlan *found = std::lower_bound(plans.updates, end, node, [](const UpdatePlan &p, uint64_t n) { return p.node < n; });
	return found != end && found->node == node ? found : nullptr;
}

void setPortValue(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState,
				  const char *portIdentifier, const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers,
				  int shouldSendTelemetry, int hasOldValue, int hasNewValue)
{
	PortLookup port;
	if (!lookUp(composition, compositionState, portIdentifier, port))
	{
		ZEL_LOG_ERROR("%s: no data port \"%s\".", composition.symbolPrefix, portIdentifier ? portIdentifier : "(null)");
		return;
	}

	// The port's node, and the fed nodes of its maker plan, in one ascending call.
	std::vector<uint64_t> held;
	// For a port on node 4 whose maker plan locks 7 and 9, `held` becomes 4, 7, 9. `update`
	// unlocks 7 and 9, and the last step here unlocks 4. The condition for adding the plan's locks
	// must match what `update` unlocks.
	if (isThreadSafe)
	{
		held.push_back(port.nodeIndex);
		const UpdatePlan *plan = shouldUpdateTriggers ? updatePlanFor(plans, port.nodeIndex) : nullptr;
		if (plan && !plan->triggerUpdate)
			held.insert(held.end(), plan->locks, plan->locks + plan->lockCount);
		std::sort(held.begin(), held.end());
		held.erase(std::unique(held.begin(), held.end()), held.end());
		zelLockNodes(compositionState, held.data(), held.size(), zelGetNextEventId(compositionState));
	}

	// Made while the node is still locked, so the report sent after unlocking need not read the
	// buffer. It stays NULL when nothing is stored.
	char *summary = nullptr;
	if (port.type)
	{
		const TypeOps &type = *port.type;
		alignas(16) unsigned char made[maxValueSize];
		bool store = hasNewValue && type.size <= maxValueSize;
		if (hasNewValue && !store)
			ZEL_LOG_ERROR("Port \"%s\": type %s is too large to set.", portIdentifier, type.name);
		if (store)
		{
			// NULL, empty text and the JSON text `null` give the type's default without a log
			// line. The parser returns NULL for `null` as well as for bad text, hence the string
			// comparison.
			json_object *json = nullptr;
			if (valueAsJson && *valueAsJson)
			{
				json = json_tokener_parse(valueAsJson);
				if (!json && strcmp(valueAsJson, "null") != 0)
					ZEL_LOG_ERROR("Port \"%s\": unreadable JSON %s; the type's default is used.", portIdentifier, valueAsJson);
			}
			// The new value is complete and retained before the old one is released, in case they
			// share an object.
			type.makeFromJson(made, json);
			type.retain(made);
			json_object_put(json);
		}
		// Without `hasOldValue` the buffer's bytes are overwritten and nothing is released. With
		// it but without a value to store, the buffer ends up zeroed.
		if (hasOldValue)
		{
			type.release(port.buffer);
			// Never leave the released value where the next reader would find it.
			memset(port.buffer, 0, type.size);
		}
		if (store)
		{
			memcpy(port.buffer, made, type.size);
			if (shouldSendTelemetry)
				summary = type.getSummary(port.buffer);
		}
	}

	// Runs after the store, because the makers read the new value from the port's buffer.
	if (shouldUpdateTriggers)
		update(composition, plans, compositionState, port.nodeIndex, isThreadSafe != 0);

	// A maker plan's update has unlocked its fed nodes; the port's own node goes now.
	if (isThreadSafe)
		zelUnlockNode(compositionState, port.nodeIndex);
	if (shouldSendTelemetry)
	{
		zelSendInputPortsUpdated(compositionState, portIdentifier, false, true, summary);
		free(summary);
	}
}

char *getPortValue(const Composition &composition, CompositionState *compositionState, const char *portIdentifier,
				   int serializationType, int isThreadSafe)
{
	PortLookup port;
	if (!lookUp(composition, compositionState, portIdentifier, port))
		return nullptr;
	// Held until the text is made, since a concurrent set could release the value while it is
	// being serialized. Without `isThreadSafe` the caller has to keep writers out.
	if (isThreadSafe)
		zelLockNode(compositionState, port.nodeIndex, zelGetNextEventId(compositionState));
	char *text = nullptr;
	if (port.type)
	{
		const TypeOps &type = *port.type;
		if (serializationType == 0)
			text = type.getSummary(port.buffer);
		else if (serializationType != 1 && type.getInterprocessString)
			text = type.getInterprocessString(port.buffer);
		else
			text = type.getString(port.buffer);
	}
	if (isThreadSafe)
		zelUnlockNode(compositionState, port.nodeIndex);
	return text;
}

void releasePortValue(const Composition &composition, void *portData, uint64_t typeIndex)
{
	if (typeIndex >= composition.typeCount)
	{
		ZEL_LOG_ERROR("%s: no type %llu.", composition.symbolPrefix, (unsigned long long)typeIndex);
		return;
	}
	const TypeOps &type = composition.types[typeIndex];
	if (!portData || !type.size)
		return;
	type.release(portData);
	memset(portData, 0, type.size);
}

void fireTriggerPortEvent(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState,
						  const char *portIdentifier)
{
	// The table holds only node and port numbers; the identifier is looked up for each comparison,
	// so the table's order must match `strcmp`.
	auto identifierOf = [&](const FirePort &port) { return portIdentifierOf(composition, port.node, port.port); };
	const FirePort *end = plans.firePorts + plans.firePortCount;
	const FirePort *found = portIdentifier
		? std::lower_bound(plans.firePorts, end, portIdentifier,
						   [&](const FirePort &p, const char *id) { return strcmp(identifierOf(p), id) < 0; })
		: end;
	// An identifier that names no trigger port fires nothing and is not logged: the runtime
	// library may ask for any port, and nothing is locked or changed for it.
	if (found == end || strcmp(identifierOf(*found), portIdentifier) != 0)
		return;
	NodeContext *nodeContext = zelGetNodeContext(compositionState, found->node);
	const void *function = nodeContext ? portTriggerFunction(nodeContext, found->port) : nullptr;
	if (!function)
	{
		ZEL_LOG_ERROR("%s: trigger \"%s\" has no entry installed; nothing is fired.", composition.symbolPrefix, portIdentifier);
		return;
	}
	// A type without a thunk has no value to pass: the function is called without arguments and no
	// lock is taken.
	uint64_t typeIndex = signatureOf(composition, found->node, found->port).typeIndex;
	FireWithValue thunk = typeIndex < plans.fireThunkCount ? plans.fireThunks[typeIndex] : nullptr;
	if (!thunk)
	{
		reinterpret_cast<void (*)(void)>(const_cast<void *>(function))();
		return;
	}
	zelLockNode(compositionState, found->node, zelGetNextEventId(compositionState));
	if (const void *buffer = portData(nodeContext, found->port))
		thunk(function, buffer);
	zelUnlockNode(compositionState, found->node);
}

void performDataOnlyTransmissions(const Composition &composition, const PortValuePlans &plans, CompositionState *compositionState)
{
	for (size_t i = 0; i < plans.setupRunCount; ++i)
		runMaker(composition, compositionState, *plans.setupRuns[i], false);
	// Each instance is addressed through a temporary state whose identifier is the parent's, a
	// slash and the node's, such as `Top/Child`.
	for (size_t i = 0; i < plans.setupInstanceCount; ++i)
	{
		const SetupInstance &instance = plans.setupInstances[i];
		const Node &node = composition.nodes[instance.node];
		std::string identifier = std::string(zelGetCompositionStateCompositionIdentifier(compositionState)) + "/" + node.identifier;
		CompositionState *child = zelCreateCompositionState(zelGetCompositionStateRuntimeState(compositionState), identifier.c_str());
		// The first two data inputs, with their initial values.
		size_t given = 0;
		// Only data inputs count towards the two. With an event input followed by data inputs A, B
		// and C, A and B are given and C is not.
		for (size_t p = 1; p < node.nodeClass->portCount && given < 2; ++p)
		{
			const PortSignature &signature = node.nodeClass->ports[p];
			if (signature.direction != Direction::Input || !composition.types[signature.typeIndex].size)
				continue;
			instance.setPublishedInput(child, signature.name, composition.ports[node.firstPort + p].initialValue, 0);
			++given;
		}
		// Follows the inputs, so that the child's own set-up starts from the values just given.
		instance.performDataOnlyTransmissions(child);
		zelFreeCompositionState(child);
	}
}

}
