#pragma once
/**
 * A composition's graph as the runtime sees it: the one walker over the
 * generated tables (registration of nodes and ports, node contexts) and the
 * installation of trigger entries.
 *
 * Registration and context creation run on the runtime thread (or a test's
 * thread) while no event runs; neither keeps state between calls or takes a
 * lock. Bad input (an index out of range, a trigger port that does not exist)
 * is logged and skipped; never a crash.
 */

#include "ZelEngineTables.h"

namespace zel::engine
{

/// The runtime state that entries of `composition` make their states from:
/// the one bound to it (`<prefix>__bindRuntimeState`). NULL, logged, when
/// none is bound; the caller then drops what it was asked to do.
ZelRuntimeState *runtimeStateFor(const Composition &composition);

/// Registers every node and port (identifier, name, type index, initial JSON)
/// under the state's identifier, in node and port order. Right after the last
/// port of a subcomposition node it makes the child state (the state's
/// identifier, "/" and the node's identifier), lets the child register into
/// it, then frees it.
void addNodeMetadata(const Composition &composition, CompositionState *compositionState);
/// A new node context with zero-filled buffers sized by type, trigger flags
/// and queue labels, and input event blocking; the runtime owns all of it.
/// NULL (logged) for an index out of range. Memory exhaustion is logged and
/// ends the process: a partial context would be read by every later event.
NodeContext *createContextForNode(const Composition &composition, uint64_t nodeIndex);
/// Installs `entries[i]` as the trigger function of `triggers[i]`'s port.
void installTriggerFunctions(CompositionState *compositionState, const Trigger *const *triggers, const void *const *entries, size_t count);

}
