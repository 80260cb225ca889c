#pragma once
/**
 * A node's execute and transmit steps.
 *
 * Execute (generated per node, over NodeRun): when no input of the node has
 * the event, it returns false and does nothing else. Otherwise it reports the
 * start, reads the inputs and their flags, hands the class pointers to its
 * output buffers (saving the old values), calls the class with the
 * composition state pushed on the thread's stack, applies the flags the class
 * raised, retains the new outputs and releases the old ones (port order), does
 * the same for a reference-counted instance datum, lets the runtime complete
 * the output events, reports the end and returns true.
 *
 * Transmit (table-driven): for each output that carries the event, asks which
 * ports' data telemetry wants, makes one summary at most, reports the output,
 * then for each cable in order stores the value (retain new, release old) or
 * only sets the event, and reports the input. Finally it clears the node's
 * events. A node that did not run transmits nothing.
 *
 * Both run on the worker that holds the node's lock (and the locks of the
 * nodes it writes into); neither blocks.
 */

#include "ZelEngineTables.h"
#include "ZelRuntimeRegistry.h"

#include <cstdint>
#include <cstring>
#include <tuple>

namespace zel::engine
{

/// The type of a function's first parameter (the instance-data slot of a stateful class).
template <class F>
struct FirstParameter;
template <class R, class P0, class... Ps>
struct FirstParameter<R (*)(P0, Ps...)>
{
	using type = P0;
};

/// The type of a function's last parameter (the slot of a class that takes it last).
template <class F>
struct LastParameter;
template <class R, class... Ps>
	requires(sizeof...(Ps) > 0)
struct LastParameter<R (*)(Ps...)>
{
	using type = std::tuple_element_t<sizeof...(Ps) - 1, std::tuple<Ps...>>;
};

class NodeRun
{
public:
	/// Finds the node's context and reads its ports once: their buffers and
	/// whether any input has the event.
	NodeRun(CompositionState *compositionState, const Composition &composition, uint64_t nodeIndex);
	NodeRun(const NodeRun &) = delete;
	NodeRun &operator=(const NodeRun &) = delete;

	/// Whether any input has the event. False ends the execute (nothing else is called).
	bool hit() const { return anyHit; }
	/// Reports the start; called once after a hit.
	void started();

	template <class T>
	T in(uint64_t port)
	{
		T value;
		memcpy(&value, data(port), sizeof(T));
		return value;
	}
	bool inEvent(uint64_t port);

	/// The output's buffer for the class to write in place; its value is saved first.
	template <class T>
	T *out(uint64_t port)
	{
		void *buffer = data(port);
		if (sizeof(T) > maxValueSize || savedCount == maxOutputs)
			return static_cast<T *>(saveOutput(port));
		Saved &slot = saved[savedCount++];
		slot.port = port;
		memcpy(slot.bytes, buffer, sizeof(T));
		return static_cast<T *>(buffer);
	}
	void setOutEvent(uint64_t port, bool event);

	/// The installed trigger function of a trigger port, as the class's parameter type.
	template <class F>
	F trigger(uint64_t port)
	{
		return reinterpret_cast<F>(const_cast<void *>(triggerFunction(port)));
	}

	/// The instance-data slot, as the class's first parameter type; the datum in it is saved first.
	template <class P>
	P instance()
	{
		return static_cast<P>(saveInstance());
	}

	/// Calls `call` with the composition state current on this thread.
	template <class F>
	void call(F &&call)
	{
		ZelRuntime_pushCurrentState(compositionState);
		call();
		ZelRuntime_popCurrentState();
	}

	/// Reference counts, output events and the end report; returns true.
	bool finish(bool report = true);

private:
	void *data(uint64_t port)
	{
		if (port >= portCount)
			return dataOutOfRange(port);
		PortContext *context = ports[port];
		return context ? context->data : nullptr;
	}
	/// The lookup's own answer (and log line) for a port the node does not have.
	void *dataOutOfRange(uint64_t port);
	void *saveOutput(uint64_t port);
	void *saveInstance();
	const void *triggerFunction(uint64_t port);
	PortContext *portContext(uint64_t port);

	struct Saved
	{
		uint64_t port;
		alignas(16) unsigned char bytes[maxValueSize];
	};

	CompositionState *compositionState;
	const Composition &composition;
	const Node &node;
	NodeContext *nodeContext;
	bool anyHit = false;
	/// Through which kinds of input the event came (read at the start: only
	/// the event that holds the node's lock sets its inputs' events).
	zel::runtime::InputHits hits;
	/// Nothing listens (zelIsTelemetryQuiet): the reports are skipped.
	bool quiet;
	bool instanceSaved = false;
	size_t savedCount = 0;
	void *oldInstance = nullptr;
	/// The node's port contexts (none without a node context).
	PortContext *const *ports = nullptr;
	size_t portCount = 0;
	Saved saved[maxOutputs];
};

/// The transmit of node `nodeIndex` (nothing when `ran` is false).
void transmit(CompositionState *compositionState, const Composition &composition, uint64_t nodeIndex, bool ran);

/// The transmit of a node's second run (a loop worker) that the generator found
/// can pass nothing on: its worker locks nothing, and the receivers may already
/// be given back to other events. An output event set all the same stops a
/// debug build with an assertion; a release build logs it and drops the events
/// rather than write into nodes it does not hold.
void transmitUnlocked(CompositionState *compositionState, const Composition &composition, uint64_t nodeIndex, bool ran);

/// Passes an output's (or a trigger port's) event along its cables in cable
/// order: reports the output (one summary at most, when telemetry wants the
/// data of the output or of an input it feeds), stores `value` in each data
/// cable's input (retain new, release old) or only sets the event, and
/// reports each input. `value` is NULL for an event-only port. The
/// transmit of a node and the trigger worker both pass events on through it.
void fanOut(CompositionState *compositionState, const Composition &composition, const char *sourceIdentifier, const TypeOps &type,
			void *value, const Cable *cables, size_t cableCount);

}
