#pragma once
/**
 * Subcompositions as nodes: a composition that runs as one node of its
 * parent.
 *
 * Child side (the subcomposition's own module, generated over the
 * Subcomposition record): the node event that runs one event of the
 * subcomposition under the parent's event id and returns its published
 * outputs; the published-inputs trigger worker; the published-outputs node;
 * the manual-fire worker; the data-only push of the published inputs; the
 * port callbacks by identifier; published-input set-up; stop.
 *
 * Parent side (generated into the parent): the instance node's execute
 * additions (InstanceRun) and the two relays per instance.
 *
 * A run: the parent's execute marks its event as executing in the instance
 * and calls the node event with the parent's state pushed on the thread. The
 * node event locks PublishedInputsTrigger and PublishedInputs with that
 * event, stores the inputs, pushes them as data to their receivers, sets
 * their events, enters the instance's executing group and fires the input
 * relay, then waits on the group. The run's chains use one counted context;
 * when the last chain lets it go (the rule that ends any event: every chain
 * has returned), the run leaves the group. The published-outputs node records
 * the output events and, for the last event executing in the instance, stays
 * locked until the node event has copied the outputs.
 *
 * A repeatable subcomposition's instance keeps its last run's inputs, input
 * events, outputs and output events (retained). While nothing listens to
 * telemetry and the composition is not paused, a node event with the same
 * inputs (the same bytes: the same numbers, the same values) and events
 * returns those outputs under the same locks without running the graph.
 * Setting any of the instance's ports, or its set-up, forgets the run.
 *
 * Refusals (logged, nothing else happens): an input relay fired by anything
 * but a node event (by identifier from a runner, or a second time), a node
 * event without a parent event executing in the instance or without an
 * installed relay. So no node is unlocked that nobody locked, and the
 * executing group is always entered and left exactly once per run.
 *
 * Threads: the node event blocks its (parent chain's) thread for the run;
 * everything else never blocks except on node locks. The run leaves the
 * executing group as its very last step, after it has let go of everything.
 */

#include "ZelEngineTables.h"
#include "ZelEnginePortValues.h"

#include <cstddef>
#include <cstdint>

namespace zel::engine
{

/// What a subcomposition module tells the engine about itself (generated, static).
struct Subcomposition
{
	const Composition *composition;
	uint64_t publishedInputsTriggerNode;  ///< 0; its trigger port is port 2
	uint64_t publishedInputsNode;         ///< 1; inputs 1..n, then outputs n+1..2n
	uint64_t manuallyFirableNode;         ///< its trigger port is port 2
	uint64_t publishedOutputsNode;        ///< the last node; inputs 1..m, then "gather"
	size_t publishedInputCount;
	size_t publishedOutputCount;
	/// Receivers of the published inputs, ascending: the data-only push's lock set.
	const uint64_t *receivers;
	size_t receiverCount;
	/// Chains of the published-inputs event, and its only root chain (chain 0).
	uint64_t chainCount;
	const Chain *firstChain;
	/// Runs PublishedInputs' class once over its stored inputs (no telemetry); generated.
	void (*runPublishedInputsClass)(CompositionState *compositionState);
	ZelWorkerFunction publishedInputsWorker;
	ZelWorkerFunction manualFireWorker;
	/// Sets one published input from a record of zelCreatePublishedInputWorkerContext (the
	/// module's `zel_in__setWorker`, over runPublishedInputWorker); generated.
	void (*setWorker)(void *publishedInputWorkerContext);
	/// Label of the chain-worker contexts of a run (static text).
	const char *contextLabel;
	/// Every node but the frame's is of a pure class and no cable feeds back:
	/// a run with the inputs and input events of the instance's last run
	/// gives that run's outputs and output events again.
	bool repeatable;
};

// Child side -----------------------------------------------------------------

/// The node event. `inputs[i]` points to published input i's value, `outputs[k]`
/// to the parent's buffer that receives output k (copied, not retained).
void nodeEvent(const Subcomposition &sub, CompositionState *compositionState, const void *const *inputs, const bool *inputEvents,
			   void *const *outputs, bool *outputEvents);
void runPublishedInputsWorker(void *triggerWorkerContext, const Subcomposition &sub);
void runManualFireWorker(void *triggerWorkerContext, const Subcomposition &sub);
/// PublishedOutputs' execute: the hit test's result.
bool executePublishedOutputs(const Subcomposition &sub, CompositionState *compositionState, uint64_t eventId);
/// Stores published input values as data in every receiver, without an event, under a new event id.
void pushPublishedInputs(const Subcomposition &sub, CompositionState *compositionState);
/// compositionPerformDataOnlyTransmissions of a subcomposition instance (set-up, nothing runs yet):
/// the set-up maker runs, then the published inputs pushed to their receivers; no locks, no telemetry.
void performSubcompositionDataOnlyTransmissions(const Subcomposition &sub, const PortValuePlans &plans, CompositionState *compositionState);

/// compositionSetPortValue of a subcomposition. A published input: stored, then with
/// `shouldUpdateTriggers` the data-only push, all under PublishedInputs' lock. Any other
/// port: the generic set, so a maker's port re-runs the maker's plan (setPortValue).
void setSubcompositionPortValue(const Subcomposition &sub, const PortValuePlans &plans, CompositionState *compositionState,
								const char *portIdentifier, const char *valueAsJson, int isThreadSafe, int shouldUpdateTriggers,
								int shouldSendTelemetry, int hasOldValue, int hasNewValue);
/// The body of a module's `zel_in__setWorker`: takes the state, identifier, value and flag out
/// of the record, frees the record (not its strings) and sets the port through `setPortValue`
/// with the flag as isThreadSafe, shouldUpdateTriggers and shouldSendTelemetry, old and new value on.
void runPublishedInputWorker(void *publishedInputWorkerContext, ZelSetPortValueFunction setPortValue);
/// Sets a published input by name, synchronously on the published-inputs trigger's queue;
/// a name that is no published input's does nothing and is not logged.
void setPublishedInputPortValue(const Subcomposition &sub, CompositionState *compositionState, const char *name, const char *valueAsJson,
								int isRunning);

// Parent side ----------------------------------------------------------------

/// The instance node's additions around the class call: marks the event as
/// executing in the instance, lends the chain's threads and makes the
/// instance's composition state, freed when the run is destroyed.
class InstanceRun
{
public:
	InstanceRun(CompositionState *parentState, const Composition &parent, uint64_t nodeIndex, uint64_t eventId, uint64_t chainIndex);
	~InstanceRun();
	InstanceRun(const InstanceRun &) = delete;
	InstanceRun &operator=(const InstanceRun &) = delete;

	/// The instance's state for this run (NULL only when memory ran out: logged).
	CompositionState *state() const { return childState; }

private:
	CompositionState *childState = nullptr;
	char *identifier = nullptr;
};

/// The input relay of instance `identifier` (a static text, "Top/<node>").
void relayPublishedInputs(const Composition &parent, const Subcomposition &sub, const char *identifier, const char *label);
/// The manual-fire relay of instance `identifier`.
void relayManualFire(const Composition &parent, const Subcomposition &sub, const char *identifier, const char *label);
/// Installs the two relays on the instance's trigger ports.
void installRelays(CompositionState *parentState, const Subcomposition &sub, const char *identifier, const void *inputRelay,
				   const void *manualRelay);

}
