/*
 * Surrounds one node's execution with its bookkeeping and then carries its outputs to other nodes.
 * A NodeRun reads the input events on construction, copies output values and the instance datum
 * before the class changes them, and in finish settles the reference counts and completes the
 * output events. After that, transmit follows the cables of each output that has an event, stores
 * the value in the receiving inputs, marks them and resets the node's own events. The receivers
 * must be locked by then. When telemetry is quiet, the same deliveries are made without reports or
 * summaries.
 */
#include "ZelEngineNode.h"

#include "ZelEngineAccess.h"

#include "ZelModuleLog.h"
#include "ZelRuntimeOutputEvents.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeTelemetry.h"

#include <cassert>
#include <cstdlib>
#include <memory>

namespace zel::engine
{

NodeRun::NodeRun(CompositionState *compositionState, const Composition &composition, uint64_t nodeIndex)
	: compositionState(compositionState), composition(composition), node(composition.nodes[nodeIndex]),
	  nodeContext(ZelRuntime_nodeContext(compositionState, nodeIndex)), quiet(telemetryQuiet(compositionState))
{
	if (!nodeContext)
		return;
	portCount = nodeContext->portCount;
	ports = nodeContext->ports;
	// Taken once, before the class runs; finish uses these same hits to complete the output
	// events.
	ZelRuntimeInputEvents events = ZelRuntime_inputEvents(nodeContext);
	anyHit = events.any;
	hits = events.hits;
}

void NodeRun::started()
{
	if (!quiet)
		zelSendNodeExecutionStarted(compositionState, node.identifier);
}

PortContext *NodeRun::portContext(uint64_t port)
{
	return ZelRuntime_portContext(nodeContext, port);
}

void *NodeRun::dataOutOfRange(uint64_t port)
{
	return zelGetPortContextData(portContext(port));
}

bool NodeRun::inEvent(uint64_t port)
{
	return zelGetPortContextEvent(portContext(port));
}

// Has to be called before the class writes to the port: finish compares these bytes with the
// buffer to see whether the value was replaced. The copy takes no reference of its own; it stands
// for the one the buffer held.
void *NodeRun::saveOutput(uint64_t port)
{
	void *buffer = data(port);
	const TypeOps &type = composition.types[node.nodeClass->ports[port].typeIndex];
	if (savedCount == maxOutputs || type.size > maxValueSize)
	{
		// The generator keeps nodes within these bounds; a value not saved is not released.
		ZEL_LOG_ERROR("Node \"%s\": output %llu can't be saved.", node.identifier, (unsigned long long)port);
		return buffer;
	}
	Saved &slot = saved[savedCount++];
	slot.port = port;
	memcpy(slot.bytes, buffer, type.size);
	return buffer;
}

void *NodeRun::saveInstance()
{
	void *slot = zelGetNodeContextInstanceData(nodeContext);
	// Only an Object slot holds a counted datum. For other kinds the slot is returned without
	// being saved, and finish leaves the counts alone.
	if (slot && node.nodeClass->instanceData == InstanceData::Object)
	{
		memcpy(&oldInstance, slot, sizeof(void *));
		instanceSaved = true;
	}
	return slot;
}

void NodeRun::setOutEvent(uint64_t port, bool event)
{
	zelSetPortContextEvent(portContext(port), event);
}

const void *NodeRun::triggerFunction(uint64_t port)
{
	return zelGetPortContextTriggerFunction(portContext(port));
}

bool NodeRun::finish(bool report)
{
	// A value the class left as it was keeps its reference (a retain and a
	// release of the same value would cancel out).
	const TypeOps *released[maxOutputs];
	// All new values are retained before any old one is released, hence two loops. Say two outputs
	// hold X and Y with one reference each and the class swaps them: both counts go to 2 and back
	// to 1. In a single loop, X would be released to 0 before the second output could retain it.
	for (size_t i = 0; i < savedCount; ++i)
	{
		const TypeOps &type = composition.types[node.nodeClass->ports[saved[i].port].typeIndex];
		void *now = data(saved[i].port);
		// A null entry marks an unchanged value, which the second loop skips.
		released[i] = sameValue(now, saved[i].bytes, type.size) ? nullptr : &type;
		if (released[i])
			type.retain(now);
	}
	for (size_t i = 0; i < savedCount; ++i)
		if (released[i])
			released[i]->release(saved[i].bytes);
	if (instanceSaved)
	{
		void *newInstance;
		memcpy(&newInstance, zelGetNodeContextInstanceData(nodeContext), sizeof(void *));
		// Retained first, so an instance the class left in place never drops to zero.
		ZelRetain(newInstance);
		ZelRelease(oldInstance);
	}
	// The outputs' events (zelSetOutputEventsAfterNodeExecution), from the inputs read at the start.
	if (nodeContext)
		ZelRuntime_completeOutputEvents(nodeContext, hits);
	// quiet was read in the constructor, so the start and finish reports of a run agree even if
	// telemetry is switched in between.
	if (report && !quiet)
		zelSendNodeExecutionFinished(compositionState, node.identifier);
	return true;
}

void reportInput(CompositionState *compositionState, const Composition &composition, PortContext *input, const Cable &cable,
				 bool answer, bool dataFromSource, const char *sharedSummary)
{
	const char *identifier = portIdentifierOf(composition, cable.node, cable.port);
	void *inputData = zelGetPortContextData(input);
	if (!inputData)
	{
		zelSendInputPortsUpdated(compositionState, identifier, true, false, nullptr);
		return;
	}
	// The input has just received the source's value, so the summary made once for the source
	// serves here too. It belongs to the caller and isn't freed.
	if (cable.carriesData && dataFromSource)
	{
		zelSendInputPortsUpdated(compositionState, identifier, true, answer, answer ? sharedSummary : nullptr);
		return;
	}
	// The event alone: the input's own value is summarised when it is wanted.
	char *own = answer ? typeOf(composition, cable.node, cable.port).getSummary(inputData) : nullptr;
	zelSendInputPortsUpdated(compositionState, identifier, true, false, own);
	// Only a summary made here is freed; free accepts the null pointer that stands for none.
	free(own);
}

namespace
{
/// One cable's delivery: a data cable stores the value (retain new, release
/// old; nothing when the input holds that value already), and the input gets
/// the event. Returns the input.
PortContext *deliver(CompositionState *compositionState, const TypeOps &type, void *value, bool hasData, const Cable &cable)
{
	PortContext *input = ZelRuntime_portContext(ZelRuntime_nodeContext(compositionState, cable.node), cable.port);
	if (!input)
		return nullptr;  // logged by the lookup
	void *inputData = input->data;
	if (cable.carriesData && hasData && inputData && !sameValue(inputData, value, type.size))
	{
		// The order matters: the old value may be what keeps the new one alive, so the new one is
		// retained first. The release reads the old value from the input's buffer, so the copy
		// comes last.
		type.retain(value);
		type.release(inputData);
		copyValue(inputData, value, type.size);
	}
	// Set even when no value was stored, so a receiver also gets an event for an equal value or
	// from a cable without data.
	ZelRuntime_setPortEvent(input, true);
	return input;
}

void fanOutReported(CompositionState *compositionState, const Composition &composition, const char *sourceIdentifier, const TypeOps &type,
					void *value, const Cable *cables, size_t cableCount)
{
	bool hasData = type.size > 0 && value;
	constexpr size_t inlineAnswers = 16;
	bool answersInline[inlineAnswers];
	std::unique_ptr<bool[]> answersHeap;
	bool *answers = answersInline;
	// Up to 16 cables use the array on the stack; a 17th moves the answers to the heap, where the
	// unique_ptr frees them.
	if (cableCount > inlineAnswers)
	{
		answersHeap.reset(new bool[cableCount]);
		answers = answersHeap.get();
	}
	bool any = false;
	// The assignment runs for each cable, as |= doesn't short-circuit, so each one has its own
	// answer for the report below.
	for (size_t c = 0; c < cableCount; ++c)
		any |= answers[c] = zelShouldSendPortDataTelemetry(compositionState, portIdentifierOf(composition, cables[c].node, cables[c].port));
	if (hasData)
		any |= zelShouldSendPortDataTelemetry(compositionState, sourceIdentifier);
	// One summary serves the source and its data cables, and it is made only if at least one of
	// those ports asked for it. It has to outlive the last report.
	char *summary = hasData && any ? type.getSummary(value) : nullptr;
	zelSendOutputPortsUpdated(compositionState, sourceIdentifier, true, summary != nullptr, summary);
	for (size_t c = 0; c < cableCount; ++c)
	{
		// Delivery precedes the report because an input that got the event alone is summarised
		// from its own buffer.
		PortContext *input = deliver(compositionState, type, value, hasData, cables[c]);
		reportInput(compositionState, composition, input, cables[c], answers[c], hasData, summary);
	}
	free(summary);
}

/// The deliveries without the reports, which nobody would receive.
void fanOutQuiet(CompositionState *compositionState, const TypeOps &type, void *value, const Cable *cables, size_t cableCount)
{
	bool hasData = type.size > 0 && value;
	for (size_t c = 0; c < cableCount; ++c)
		deliver(compositionState, type, value, hasData, cables[c]);
}
}

void fanOut(CompositionState *compositionState, const Composition &composition, const char *sourceIdentifier, const TypeOps &type,
			void *value, const Cable *cables, size_t cableCount)
{
	if (telemetryQuiet(compositionState))
		fanOutQuiet(compositionState, type, value, cables, cableCount);
	else
		fanOutReported(compositionState, composition, sourceIdentifier, type, value, cables, cableCount);
}

void transmit(CompositionState *compositionState, const Composition &composition, uint64_t nodeIndex, bool ran)
{
	// Returns before the reset at the end, so a node that didn't run keeps its events as they are.
	if (!ran)
		return;
	const Node &node = composition.nodes[nodeIndex];
	NodeContext *nodeContext = ZelRuntime_nodeContext(compositionState, nodeIndex);
	if (!nodeContext)
		return;
	// Read once, so all outputs of this call take the same path.
	bool quiet = telemetryQuiet(compositionState);
	for (size_t o = 0; o < node.outputCount; ++o)
	{
		const Output &output = node.outputs[o];
		PortContext *outputContext = ZelRuntime_portContext(nodeContext, output.port);
		if (!outputContext || !ZelRuntime_portEvent(outputContext))
			continue;
		const TypeOps &type = typeOf(composition, nodeIndex, output.port);
		if (quiet)
			fanOutQuiet(compositionState, type, outputContext->data, output.cables, output.cableCount);
		else
			fanOutReported(compositionState, composition, portIdentifierOf(composition, nodeIndex, output.port), type, outputContext->data,
						   output.cables, output.cableCount);
	}
	// The loop above decides by the output events, so they can be cleared only after the last
	// output has been sent.
	ZelRuntime_resetEvents(nodeContext);
}

void transmitUnlocked(CompositionState *compositionState, const Composition &composition, uint64_t nodeIndex, bool ran)
{
	const Node &node = composition.nodes[nodeIndex];
	NodeContext *nodeContext = zelGetNodeContext(compositionState, nodeIndex);
	// With ran false the loop is skipped but the events are still reset, unlike in transmit. An
	// output without cables has no receiver to miss its event and is passed over silently.
	for (size_t o = 0; ran && o < node.outputCount; ++o)
	{
		const Output &output = node.outputs[o];
		if (output.cableCount == 0 || !zelGetPortContextEvent(zelGetNodeContextPortContext(nodeContext, output.port)))
			continue;
		ZEL_LOG_ERROR("The second run of \"%s\" set an event at \"%s\", but its worker holds none of the receivers; "
					  "the events are dropped.", node.identifier, portIdentifierOf(composition, nodeIndex, output.port));
		// The negated string literal is false, so this stops a build with assertions; with NDEBUG
		// the log line remains and the events are dropped.
		assert(!"a loop worker transmits into nodes it has not locked");
	}
	zelResetNodeContextEvents(nodeContext);
}

}
