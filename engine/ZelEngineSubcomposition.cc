#include "ZelEngineSubcomposition.h"

#include "ZelEngineAccess.h"

#include "ZelEngineGraph.h"
#include "ZelEnginePortValues.h"
#include "ZelEngineWorkers.h"

#include "ZelDispatch.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeTelemetry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zel::engine
{

namespace
{

void *allocate(size_t size)
{
	void *memory = malloc(size ? size : 1);
	if (!memory)
	{
		ZEL_LOG_ERROR("Out of memory for a subcomposition run (%zu bytes).", size);
		abort();
	}
	return memory;
}

constexpr uint64_t triggerPort = 2;

// Runs that a node event has prepared and whose input relay has not yet
// scheduled them, by (composition context, event id). Only such a run may
// enter the instance through the input relay.
std::mutex armedMutex;
std::set<std::pair<const NodeContext *, uint64_t>> armedRuns;

void arm(const NodeContext *compositionContext, uint64_t eventId)
{
	std::lock_guard<std::mutex> lock(armedMutex);
	armedRuns.insert({compositionContext, eventId});
}

bool disarm(const NodeContext *compositionContext, uint64_t eventId)
{
	std::lock_guard<std::mutex> lock(armedMutex);
	return armedRuns.erase({compositionContext, eventId}) != 0;
}

/// The chain-worker context of a run: the engine's two fields first.
struct RunContext
{
	ChainWorkerContext chain;
	NodeContext *compositionContext;
	ZelDispatchGroup executingGroup;
	uint64_t eventId;
};

/// Runs once every chain of the run has let go of the context: the run has
/// ended inside the instance, so the node event may go on.
void finishRun(void *context)
{
	RunContext *run = static_cast<RunContext *>(context);
	ZelDispatchGroup group = run->executingGroup;
	// Normally the published-outputs node has reported the end already; when
	// it was never reached the event is still recorded as executing.
	if (zelFinishedExecutingEvent(run->compositionContext, run->eventId))
		ZEL_LOG_ERROR("Subcomposition event %llu ended without reaching its published outputs.", (unsigned long long)run->eventId);
	ZelRelease(run->chain.compositionState);
	free(run->chain.eventIdBox);
	free(run);
	// Last: once the node event wakes, its parent may finish and tear everything down.
	ZelDispatchGroup_leave(group);
}

PortContext *portOf(CompositionState *state, uint64_t node, uint64_t port)
{
	return zelGetNodeContextPortContext(zelGetNodeContext(state, node), port);
}

/// A repeatable instance's last run: its inputs and outputs as bytes, each
/// value retained while it is kept.
struct RunRecord
{
	std::mutex mutex;
	const Subcomposition *sub = nullptr;
	bool kept = false;
	/// Counts the times the run was forgotten: a run that saw it change did
	/// not run on the ports as they are now, and is not kept.
	uint64_t forgotten = 0;
	std::vector<unsigned char> inputs, outputs;
	std::vector<bool> inputEvents, outputEvents;

	template <class Each>
	void eachValue(Each each)
	{
		const Composition &composition = *sub->composition;
		size_t at = 0;
		for (size_t i = 0; i < sub->publishedInputCount; ++i)
		{
			const TypeOps &type = typeOf(composition, sub->publishedInputsNode, 1 + i);
			each(type, inputs.data() + at);
			at += type.size;
		}
		at = 0;
		for (size_t k = 0; k < sub->publishedOutputCount; ++k)
		{
			const TypeOps &type = typeOf(composition, sub->publishedOutputsNode, 1 + k);
			each(type, outputs.data() + at);
			at += type.size;
		}
	}

	/// Lets go of the kept values. Under `mutex`, or with the record no longer shared.
	void release()
	{
		if (kept)
			eachValue([](const TypeOps &type, const unsigned char *value) { if (type.size) type.release(value); });
		kept = false;
	}

	/// Lets go of the kept run: the ports it ran on are changing.
	void forget()
	{
		release();
		++forgotten;
	}
};

void releaseRunRecord(void *record)
{
	RunRecord *run = static_cast<RunRecord *>(record);
	run->release();
	delete run;
}

/// The instance's record, made on first use; NULL unless the subcomposition is repeatable.
RunRecord *runRecordOf(const Subcomposition &sub, NodeContext *instance, bool make)
{
	if (!sub.repeatable || !instance)
		return nullptr;
	void *installed = zelTakeNodeContextRunRecord(instance, nullptr, nullptr);
	if (installed || !make)
		return static_cast<RunRecord *>(installed);
	RunRecord *made = new RunRecord;
	made->sub = &sub;
	return static_cast<RunRecord *>(zelTakeNodeContextRunRecord(instance, made, releaseRunRecord));
}

/// The kept run's outputs, when `inputs` and `inputEvents` are those it ran
/// with. Otherwise false, with `forgotten` set for keepRun.
bool repeatKeptRun(RunRecord *record, const void *const *inputs, const bool *inputEvents, void *const *outputs, bool *outputEvents,
				   uint64_t *forgotten)
{
	const Subcomposition &sub = *record->sub;
	const Composition &composition = *sub.composition;
	std::lock_guard<std::mutex> lock(record->mutex);
	*forgotten = record->forgotten;
	if (!record->kept)
		return false;
	size_t at = 0;
	for (size_t i = 0; i < sub.publishedInputCount; ++i)
	{
		size_t size = typeOf(composition, sub.publishedInputsNode, 1 + i).size;
		if (record->inputEvents[i] != inputEvents[i] || (size && memcmp(record->inputs.data() + at, inputs[i], size) != 0))
			return false;
		at += size;
	}
	at = 0;
	for (size_t k = 0; k < sub.publishedOutputCount; ++k)
	{
		size_t size = typeOf(composition, sub.publishedOutputsNode, 1 + k).size;
		if (size && outputs[k])
			memcpy(outputs[k], record->outputs.data() + at, size);
		outputEvents[k] = record->outputEvents[k];
		at += size;
	}
	return true;
}

/// Keeps a run that ended, unless the record was forgotten since `forgotten` was read.
void keepRun(RunRecord *record, uint64_t forgotten, const void *const *inputs, const bool *inputEvents, CompositionState *state,
			 const bool *outputEvents)
{
	const Subcomposition &sub = *record->sub;
	const Composition &composition = *sub.composition;
	std::lock_guard<std::mutex> lock(record->mutex);
	if (record->forgotten != forgotten)
		return;
	record->release();
	record->inputs.clear();
	record->outputs.clear();
	record->inputEvents.assign(inputEvents, inputEvents + sub.publishedInputCount);
	record->outputEvents.assign(outputEvents, outputEvents + sub.publishedOutputCount);
	for (size_t i = 0; i < sub.publishedInputCount; ++i)
	{
		size_t size = typeOf(composition, sub.publishedInputsNode, 1 + i).size;
		const unsigned char *bytes = static_cast<const unsigned char *>(inputs[i]);
		record->inputs.insert(record->inputs.end(), bytes, bytes + size);
	}
	NodeContext *publishedOutputs = zelGetNodeContext(state, sub.publishedOutputsNode);
	for (size_t k = 0; k < sub.publishedOutputCount; ++k)
	{
		size_t size = typeOf(composition, sub.publishedOutputsNode, 1 + k).size;
		const unsigned char *slot = static_cast<const unsigned char *>(zelGetPortContextData(zelGetNodeContextPortContext(publishedOutputs, 1 + k)));
		if (size && !slot)
			return;  // not kept: nothing to give again
		record->outputs.insert(record->outputs.end(), slot, slot + size);
	}
	record->eachValue([](const TypeOps &type, const unsigned char *value) { if (type.size) type.retain(value); });
	record->kept = true;
}

/// Forgets the instance's last run: its ports are about to change.
void forgetRun(const Subcomposition &sub, CompositionState *state)
{
	if (RunRecord *record = runRecordOf(sub, zelGetCompositionContext(state), false))
	{
		std::lock_guard<std::mutex> lock(record->mutex);
		record->forget();
	}
}

}

// Child side -----------------------------------------------------------------

namespace
{

/// The data-only push of PublishedInputs; `setUp`: without locks and telemetry (nothing runs yet).
void push(const Subcomposition &sub, CompositionState *state, bool setUp)
{
	const Composition &composition = *sub.composition;
	const Node &node = composition.nodes[sub.publishedInputsNode];
	NodeContext *nodeContext = zelGetNodeContext(state, sub.publishedInputsNode);
	if (!nodeContext)
	{
		ZEL_LOG_ERROR("%s: \"%s\" is not a registered instance; its published inputs are not pushed.", composition.symbolPrefix,
					  zelGetCompositionStateCompositionIdentifier(state));
		return;
	}
	if (!setUp)
		lockSet(state, sub.receivers, sub.receiverCount, zelGetNextEventId(state));
	for (size_t i = 0; i < sub.publishedInputCount; ++i)
		zelSetPortContextEvent(zelGetNodeContextPortContext(nodeContext, 1 + i), true);
	sub.runPublishedInputsClass(state);

	for (size_t o = 0; o < node.outputCount; ++o)
	{
		const Output &output = node.outputs[o];
		const TypeOps &type = typeOf(composition, sub.publishedInputsNode, output.port);
		void *value = zelGetPortContextData(zelGetNodeContextPortContext(nodeContext, output.port));
		if (!type.size || !value)
			continue;
		std::vector<char> answers(output.cableCount);
		bool any = false;
		for (size_t c = 0; c < output.cableCount && !setUp; ++c)
			any |= answers[c] = zelShouldSendPortDataTelemetry(state, portIdentifierOf(composition, output.cables[c].node, output.cables[c].port));
		any |= !setUp && zelShouldSendPortDataTelemetry(state, portIdentifierOf(composition, sub.publishedInputsNode, output.port));
		char *summary = any ? type.getSummary(value) : nullptr;
		for (size_t c = 0; c < output.cableCount; ++c)
		{
			const Cable &cable = output.cables[c];
			void *inputData = zelGetPortContextData(portOf(state, cable.node, cable.port));
			if (!cable.carriesData || !inputData)
				continue;
			type.retain(value);
			type.release(inputData);
			memcpy(inputData, value, type.size);
			if (!setUp)
				zelSendInputPortsUpdated(state, portIdentifierOf(composition, cable.node, cable.port), false, answers[c], answers[c] ? summary : nullptr);
		}
		free(summary);
	}
	zelResetNodeContextEvents(nodeContext);
	for (size_t i = 0; i < sub.receiverCount && !setUp; ++i)
		zelUnlockNode(state, sub.receivers[i]);
}

}

void pushPublishedInputs(const Subcomposition &sub, CompositionState *state)
{
	push(sub, state, false);
}

void performSubcompositionDataOnlyTransmissions(const Subcomposition &sub, const PortValuePlans &plans, CompositionState *state)
{
	performDataOnlyTransmissions(*sub.composition, plans, state);
	push(sub, state, true);
	forgetRun(sub, state);
}

void nodeEvent(const Subcomposition &sub, CompositionState *state, const void *const *inputs, const bool *inputEvents, void *const *outputs,
			   bool *outputEvents)
{
	const Composition &composition = *sub.composition;
	for (size_t k = 0; k < sub.publishedOutputCount; ++k)
		outputEvents[k] = false;
	NodeContext *instance = zelGetCompositionContext(state);
	uint64_t eventId = instance ? zelGetOneExecutingEvent(instance) : 0;
	if (!eventId)
	{
		ZEL_LOG_ERROR("%s: no parent event executes in \"%s\"; the run is refused.", composition.symbolPrefix,
					  zelGetCompositionStateCompositionIdentifier(state));
		return;
	}
	const uint64_t entry[] = {sub.publishedInputsTriggerNode, sub.publishedInputsNode};
	zelLockNodes(state, entry, 2, eventId);

	// A run that repeats the last gives what that one gave. Telemetry would
	// miss the nodes' reports, and a paused run passes nothing on.
	RunRecord *record = telemetryQuiet(state) && !zelIsPaused(state) ? runRecordOf(sub, instance, true) : nullptr;
	uint64_t forgotten = 0;
	if (record && repeatKeptRun(record, inputs, inputEvents, outputs, outputEvents, &forgotten))
	{
		for (size_t k = 0; k < sub.publishedOutputCount; ++k)
			zelSetNodeContextOutputEvent(instance, k, outputEvents[k]);
		zelUnlockNodes(state, entry, 2);
		zelFinishedExecutingEvent(instance, eventId);
		return;
	}

	NodeContext *publishedInputs = zelGetNodeContext(state, sub.publishedInputsNode);
	for (size_t i = 0; i < sub.publishedInputCount; ++i)
	{
		const TypeOps &type = typeOf(composition, sub.publishedInputsNode, 1 + i);
		void *slot = zelGetPortContextData(zelGetNodeContextPortContext(publishedInputs, 1 + i));
		if (!type.size || !slot)
			continue;
		type.retain(inputs[i]);
		type.release(slot);
		memcpy(slot, inputs[i], type.size);
	}
	pushPublishedInputs(sub, state);
	for (size_t i = 0; i < sub.publishedInputCount; ++i)
		zelSetPortContextEvent(zelGetNodeContextPortContext(publishedInputs, 1 + i), inputEvents[i]);
	for (size_t k = 0; k < sub.publishedOutputCount; ++k)
		zelSetNodeContextOutputEvent(instance, k, false);

	ZelDispatchGroup group = zelGetNodeContextExecutingGroup(instance);
	PortContext *relayPort = portOf(state, sub.publishedInputsTriggerNode, triggerPort);
	auto relay = reinterpret_cast<void (*)(void)>(const_cast<void *>(zelGetPortContextTriggerFunction(relayPort)));
	// This thread would only wait for the run: it runs it itself, its trigger
	// worker and its chains one after another, rather than wake threads for them.
	ZelRuntimeScheduler::RunHere here(state, eventId);
	ZelDispatchGroup_enter(group);
	arm(instance, eventId);
	if (relay)
		relay();
	if (disarm(instance, eventId))
	{
		// Nothing took the run over: undo what the run would have released.
		ZEL_LOG_ERROR("%s: \"%s\" has no input relay; the run is refused.", composition.symbolPrefix,
					  zelGetCompositionStateCompositionIdentifier(state));
		zelResetNodeContextEvents(publishedInputs);
		zelUnlockNodes(state, entry, 2);
		zelFinishedExecutingEvent(instance, eventId);
		ZelDispatchGroup_leave(group);
		return;
	}
	here.drain();
	// Over at once, unless a worker of the run went to another thread.
	ZelDispatchGroup_wait(group, ZelDispatchTimeForever);

	NodeContext *publishedOutputs = zelGetNodeContext(state, sub.publishedOutputsNode);
	for (size_t k = 0; k < sub.publishedOutputCount; ++k)
	{
		const TypeOps &type = typeOf(composition, sub.publishedOutputsNode, 1 + k);
		void *slot = zelGetPortContextData(zelGetNodeContextPortContext(publishedOutputs, 1 + k));
		if (type.size && slot && outputs[k])
			memcpy(outputs[k], slot, type.size);
		outputEvents[k] = zelGetNodeContextOutputEvent(instance, k);
	}
	// Kept only when the run reached its published outputs (it holds them
	// now) and nothing paused it meanwhile.
	if (zelGetNodeLockOwner(state, sub.publishedOutputsNode) == eventId)
	{
		if (record && !zelIsPaused(state))
			keepRun(record, forgotten, inputs, inputEvents, state, outputEvents);
		zelUnlockNode(state, sub.publishedOutputsNode);
	}
}

void runPublishedInputsWorker(void *triggerWorkerContext, const Subcomposition &sub)
{
	const Composition &composition = *sub.composition;
	ZelTriggerWorkerContext *incoming = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
	CompositionState *state = incoming->compositionState;
	uint64_t eventId = *incoming->eventIdPtr;
	NodeContext *instance = zelGetCompositionContext(state);

	zelUnlockNode(state, sub.publishedInputsTriggerNode);
	ZelDispatchGroup_leave(zelGetTriggerWorkersScheduled(state));

	RunContext *run = static_cast<RunContext *>(allocate(sizeof(RunContext)));
	run->chain.compositionState = state;
	run->chain.eventIdBox = static_cast<uint64_t *>(allocate(sizeof(uint64_t)));
	*run->chain.eventIdBox = eventId;
	run->compositionContext = instance;
	run->executingGroup = zelGetNodeContextExecutingGroup(instance);
	run->eventId = eventId;
	ZelRegisterF(run, finishRun, composition.moduleKey, 0, sub.contextLabel, "chainWorkerContext");
	ZelRetain(state);
	ZelRetain(run);
	zelGrantThreadsToChain(state, 1, 1, eventId, sub.firstChain->index);
	// The run holds the state from here; nothing of this worker may outlive the run.
	zelFreeTriggerWorkerContext(triggerWorkerContext);
	ZelRelease(state);
	runChain(run, *sub.firstChain);
}

void runManualFireWorker(void *triggerWorkerContext, const Subcomposition &sub)
{
	const Composition &composition = *sub.composition;
	ZelTriggerWorkerContext *incoming = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
	CompositionState *state = incoming->compositionState;
	uint64_t eventId = *incoming->eventIdPtr;
	ZelDispatchGroup group = zelGetTriggerWorkersScheduled(state);
	if (zelIsPaused(state))
	{
		uint64_t lockId = zelGetNextEventId(state);
		zelLockNode(state, sub.publishedOutputsNode, lockId);
		zelSendEventFinished(state, eventId);
		zelUnlockNode(state, sub.publishedOutputsNode);
	}
	else
	{
		zelLockNode(state, sub.manuallyFirableNode, eventId);
		zelSendOutputPortsUpdated(state, portIdentifierOf(composition, sub.manuallyFirableNode, triggerPort), true, false, nullptr);
		zelUnlockNode(state, sub.manuallyFirableNode);
	}
	zelReturnThreadsForTriggerWorker(state, eventId);
	zelFreeTriggerWorkerContext(triggerWorkerContext);
	ZelRelease(state);
	ZelDispatchGroup_leave(group);
}

bool executePublishedOutputs(const Subcomposition &sub, CompositionState *state, uint64_t eventId)
{
	NodeContext *nodeContext = zelGetNodeContext(state, sub.publishedOutputsNode);
	NodeContext *instance = zelGetCompositionContext(state);
	bool hit = nodeContext && zelEventHitAnyInputPort(nodeContext);
	for (size_t k = 0; k < sub.publishedOutputCount; ++k)
		zelSetNodeContextOutputEvent(instance, k, zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, 1 + k)));
	// The last event executing in the instance keeps the node for the node event to read.
	if (!zelFinishedExecutingEvent(instance, eventId))
		zelUnlockNode(state, sub.publishedOutputsNode);
	return hit;
}

void setSubcompositionPortValue(const Subcomposition &sub, const PortValuePlans &plans, CompositionState *state, const char *portIdentifier,
								const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers, int shouldSendTelemetry, int hasOldValue,
								int hasNewValue)
{
	const Composition &composition = *sub.composition;
	void *buffer = portIdentifier ? zelGetDataForPort(state, portIdentifier) : nullptr;
	uint64_t typeIndex = buffer ? zelGetTypeIndexForPort(state, portIdentifier) : 0;
	uint64_t nodeIndex = buffer ? zelGetNodeIndexForPort(state, portIdentifier) : 0;
	if (!buffer || typeIndex >= composition.typeCount || !composition.types[typeIndex].size || nodeIndex >= composition.nodeCount)
	{
		ZEL_LOG_ERROR("%s: no data port \"%s\".", composition.symbolPrefix, portIdentifier ? portIdentifier : "(null)");
		return;
	}
	// Every other node is set as in any composition: a maker re-runs its plan, under one ascending lock call.
	// A run kept from before may have read the port: forgotten once it is set.
	if (nodeIndex != sub.publishedInputsNode)
	{
		zel::engine::setPortValue(composition, plans, state, portIdentifier, valueAsJson, isThreadSafe, shouldUpdateTriggers,
								  shouldSendTelemetry, hasOldValue, hasNewValue);
		forgetRun(sub, state);
		return;
	}
	if (isThreadSafe)
		zelLockNode(state, nodeIndex, zelGetNextEventId(state));
	zel::engine::setPortValue(composition, plans, state, portIdentifier, valueAsJson, 0, shouldUpdateTriggers, 0, hasOldValue, hasNewValue);
	char *summary = hasNewValue && shouldSendTelemetry ? composition.types[typeIndex].getSummary(buffer) : nullptr;
	if (shouldUpdateTriggers)
		push(sub, state, false);
	forgetRun(sub, state);
	if (isThreadSafe)
		zelUnlockNode(state, nodeIndex);
	if (shouldSendTelemetry)
		zelSendInputPortsUpdated(state, portIdentifier, false, true, summary);
	free(summary);
}

void setPublishedInputPortValue(const Subcomposition &sub, CompositionState *state, const char *name, const char *valueAsJson, int isRunning)
{
	const Composition &composition = *sub.composition;
	const char *portIdentifier = nullptr;
	for (size_t i = 0; name && i < sub.publishedInputCount; ++i)
		if (strcmp(name, signatureOf(composition, sub.publishedInputsNode, 1 + i).name) == 0)
			portIdentifier = portIdentifierOf(composition, sub.publishedInputsNode, 1 + i);
	// Any other name (exact, case-sensitive comparison; NULL included) sets nothing, silently.
	if (!portIdentifier)
		return;
	void *context = zelCreatePublishedInputWorkerContext(state, portIdentifier, valueAsJson, isRunning != 0);
	if (!context)
	{
		ZEL_LOG_ERROR("Out of memory for a published input of \"%s\".", composition.symbolPrefix);
		abort();
	}
	ZelDispatchQueue queue = zelGetPortContextTriggerQueue(portOf(state, sub.publishedInputsTriggerNode, triggerPort));
	if (!queue || ZelDispatch_isCurrentQueue(queue))
		sub.setWorker(context);
	else
		ZelDispatch_sync(queue, [&sub, context] { sub.setWorker(context); });
}

void runPublishedInputWorker(void *publishedInputWorkerContext, ZelSetPortValueFunction setPortValue)
{
	ZelPublishedInputWorkerContext *incoming = static_cast<ZelPublishedInputWorkerContext *>(publishedInputWorkerContext);
	CompositionState *workerState = incoming->compositionState;
	const char *identifier = incoming->portIdentifier;
	const char *value = incoming->valueAsJson;
	int running = incoming->isThreadSafe ? 1 : 0;
	free(incoming);
	setPortValue(workerState, identifier, value, running, running, running, 1, 1);
}

// Parent side ----------------------------------------------------------------

InstanceRun::InstanceRun(CompositionState *parentState, const Composition &parent, uint64_t nodeIndex, uint64_t eventId, uint64_t chainIndex)
{
	const Node &node = parent.nodes[nodeIndex];
	zelStartedExecutingEvent(zelGetNodeContext(parentState, nodeIndex), eventId);
	std::string suffix = std::string("/") + node.identifier;
	char *lent = zelConcatenateStrings2(zelGetCompositionStateCompositionIdentifier(parentState), suffix.c_str());
	zelGrantThreadsToSubcomposition(parentState, eventId, chainIndex, lent);
	free(lent);
	identifier = zelConcatenateStrings2(zelGetCompositionStateCompositionIdentifier(parentState), suffix.c_str());
	childState = zelCreateCompositionState(zelGetCompositionStateRuntimeState(parentState), identifier);
	if (!identifier || !childState)
	{
		ZEL_LOG_ERROR("Out of memory for a run of \"%s\".", node.identifier);
		abort();
	}
}

InstanceRun::~InstanceRun()
{
	zelFreeCompositionState(childState);
	free(identifier);
}

namespace
{

/// The relay's state, or NULL (logged) while no runtime state is bound.
CompositionState *relayState(const Composition &parent, const char *identifier, const char *label)
{
	ZelRuntimeState *runtimeState = runtimeStateFor(parent);
	if (!runtimeState)
		return nullptr;
	CompositionState *state = zelCreateCompositionState(runtimeState, identifier);
	if (!state)
	{
		ZEL_LOG_ERROR("Out of memory for an event of \"%s\".", identifier);
		abort();
	}
	ZelRegisterF(state, free, parent.moduleKey, 0, label, "compositionState");
	ZelRetain(state);
	return state;
}

}

void relayPublishedInputs(const Composition &parent, const Subcomposition &sub, const char *identifier, const char *label)
{
	CompositionState *state = relayState(parent, identifier, label);
	if (!state)
		return;
	NodeContext *instance = zelGetCompositionContext(state);
	uint64_t eventId = instance ? zelGetOneExecutingEvent(instance) : 0;
	if (!eventId || !disarm(instance, eventId))
	{
		ZEL_LOG_ERROR("\"%s\": the input relay runs only from the instance's node event; the request is refused.", identifier);
		ZelRelease(state);
		return;
	}
	PortContext *port = portOf(state, sub.publishedInputsTriggerNode, triggerPort);
	ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
	uint64_t *box = static_cast<uint64_t *>(allocate(sizeof(uint64_t)));
	*box = eventId;
	void *context = zelCreateTriggerWorkerContext(state, nullptr, box);
	zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, sub.publishedInputsWorker, -1, -1, eventId, sub.chainCount);
}

void relayManualFire(const Composition &parent, const Subcomposition &sub, const char *identifier, const char *label)
{
	CompositionState *state = relayState(parent, identifier, label);
	if (!state)
		return;
	NodeContext *instance = zelGetCompositionContext(state);
	PortContext *port = portOf(state, sub.manuallyFirableNode, triggerPort);
	if (!instance || !port)
	{
		ZEL_LOG_ERROR("\"%s\" is not a registered instance; the fire request is ignored.", identifier);
		ZelRelease(state);
		return;
	}
	ZelDispatchGroup_enter(zelGetTriggerWorkersScheduled(state));
	uint64_t eventId = zelGetNextEventId(state);
	zelSpunOffExecutingEvent(instance, eventId);
	uint64_t *box = static_cast<uint64_t *>(allocate(sizeof(uint64_t)));
	*box = eventId;
	void *context = zelCreateTriggerWorkerContext(state, nullptr, box);
	zelScheduleTriggerWorker(state, zelGetPortContextTriggerQueue(port), context, sub.manualFireWorker, 1, 1, eventId, 0);
}

void installRelays(CompositionState *parentState, const Subcomposition &sub, const char *identifier, const void *inputRelay,
				   const void *manualRelay)
{
	const std::pair<uint64_t, const void *> relays[] = {{sub.publishedInputsTriggerNode, inputRelay}, {sub.manuallyFirableNode, manualRelay}};
	for (const auto &[node, relay] : relays)
	{
		CompositionState *state = zelCreateCompositionState(zelGetCompositionStateRuntimeState(parentState), identifier);
		if (PortContext *port = state ? portOf(state, node, triggerPort) : nullptr)
			zelSetPortContextTriggerFunction(port, relay);
		else
			ZEL_LOG_ERROR("\"%s\": no trigger port on node %llu for its relay.", identifier, (unsigned long long)node);
		zelFreeCompositionState(state);
	}
}

}
