#pragma once
/**
 * The lifecycle of a composition's stateful nodes: instance initialisation,
 * trigger start and stop, and finalisation, driven by generated tables.
 *
 * Each table row names a node and a generated adapter that reads the node's
 * port buffers (and trigger functions) and calls the class's entry point with
 * the composition state pushed on the thread's stack. The helpers here make
 * the runtime calls around them in the documented order.
 *
 * Threads: all four run on the runtime's thread (never the main thread),
 * one at a time. Init and fini take no lock (no trigger runs yet or any
 * more); start and stop hold every node of the composition while they call
 * the classes. Stop returns only when no trigger worker is left and no event
 * holds a node, so no class code of an event runs after it.
 *
 * Reference counts: a heap datum is held once by its slot (retained at init,
 * released at fini). Around every class call that gets the slot, the datum
 * then in the slot is retained and the one before released.
 */

#include "ZelEngineTables.h"
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeContexts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel::engine
{

enum class InstanceKind
{
	Heap,        ///< a pointer to a counted datum (8-byte slot)
	Identifier,  ///< a 64-bit scene-object identifier (8-byte slot)
	Boolean,     ///< a previous comparison result (1-byte slot)
};

enum class FiniKind
{
	FinishAndRelease,  ///< the class finishes the datum, then the slot's reference goes
	Release,           ///< the slot's reference goes (the class has no finishing)
	Nothing,
};

/// Reads the init inputs from the node's buffers and calls the class's
/// initialisation; writes the datum (at most 8 bytes) to `result`.
typedef void (*InstanceInitCall)(CompositionState *compositionState, NodeContext *nodeContext, void *result);
/// Reads values and trigger functions and calls a class entry with the slot.
typedef void (*SlotCall)(CompositionState *compositionState, NodeContext *nodeContext, void *slot);

struct Instance
{
	uint64_t node;
	InstanceKind kind;
	InstanceInitCall init;
	FiniKind fini;
	SlotCall finish;
};

struct TriggerStep
{
	uint64_t node;
	SlotCall call;
};

struct Lifecycle
{
	/// The composition whose node rows the tables index.
	const Composition *composition;
	const Instance *instances;
	size_t instanceCount;
	const TriggerStep *starts;
	size_t startCount;
	const TriggerStep *stops;
	size_t stopCount;
	/// Every node index, ascending: what start and stop lock.
	const uint64_t *allNodes;
	size_t nodeCount;
};

void nodeInstanceInit(const Lifecycle &lifecycle, CompositionState *compositionState);
void nodeInstanceTriggerStart(const Lifecycle &lifecycle, CompositionState *compositionState);
void nodeInstanceTriggerStop(const Lifecycle &lifecycle, CompositionState *compositionState);
void nodeInstanceFini(const Lifecycle &lifecycle, CompositionState *compositionState);

/// The rule of every class call that takes a counted slot: remember the
/// datum, call, retain the datum now in the slot, release the remembered one.
void callWithSlot(CompositionState *compositionState, NodeContext *nodeContext, SlotCall call);

// Helpers for the generated adapters. A missing port is logged and reads as zero bytes.

void *portData(NodeContext *nodeContext, uint64_t port);
bool portEvent(NodeContext *nodeContext, uint64_t port);
void setPortEvent(NodeContext *nodeContext, uint64_t port, bool event);
const void *portTriggerFunction(NodeContext *nodeContext, uint64_t port);

template <class T>
T portValue(NodeContext *nodeContext, uint64_t port)
{
	T value;
	memset(static_cast<void *>(&value), 0, sizeof(T));
	if (void *data = portData(nodeContext, port))
		memcpy(static_cast<void *>(&value), data, sizeof(T));
	return value;
}

template <class F>
F portTrigger(NodeContext *nodeContext, uint64_t port)
{
	return reinterpret_cast<F>(const_cast<void *>(portTriggerFunction(nodeContext, port)));
}

/// Runs `call` with the composition state current on this thread.
template <class F>
void withCompositionState(CompositionState *compositionState, F &&call)
{
	zelAddCompositionStateToThreadLocalStorage(compositionState);
	call();
	zelRemoveCompositionStateFromThreadLocalStorage();
}

}
