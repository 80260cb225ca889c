#pragma once
/**
 * A composition's graph as the runtime sees it: registration of nodes and
 * ports, node contexts, port values set and read by identifier, and the
 * installation of trigger entries.
 *
 * Registration and context creation run on the runtime thread (or a test's
 * thread) while no event runs. The port-value operations may run on any
 * thread; with `isThreadSafe` they hold the port's node under a fresh event
 * id while they touch its buffer.
 *
 * Bad input (unknown identifiers, out-of-range indices, JSON that does not
 * parse) logs and leaves the port's type default or its old value; never a
 * crash.
 */

#include "ZelEngineTables.h"

namespace zel::engine
{

/// The runtime state that entries of `composition` make their states from:
/// the one bound to the composition, else the process's `zelRuntimeState`.
ZelRuntimeState *runtimeStateFor(const Composition &composition);

/// Registers every node and port (identifier, name, type index, initial JSON) under the state's identifier.
void addNodeMetadata(const Composition &composition, CompositionState *compositionState);
/// A new node context with zero-filled buffers, or NULL (logged) for an index out of range.
NodeContext *createContextForNode(const Composition &composition, uint64_t nodeIndex);
/// Installs `entries[i]` as the trigger function of `triggers[i]`'s port.
void installTriggerFunctions(CompositionState *compositionState, const Trigger *const *triggers, const void *const *entries, size_t count);

/// Sets a port from JSON text: with `hasOldValue` the old value is released,
/// with `hasNewValue` the value the JSON gives is stored and retained. A
/// released value that gets no new one is replaced by zero bytes, never left
/// in place.
void setPortValue(const Composition &composition, CompositionState *compositionState, const char *portIdentifier,
				  const char *valueAsJson, int isThreadSafe, int hasOldValue, int hasNewValue);
/// The port's value as JSON text (malloc'ed), or NULL for an unknown or event-only port.
char *getPortValue(const Composition &composition, CompositionState *compositionState, const char *portIdentifier, int isThreadSafe);
/// Firing a trigger by its port identifier is not offered yet: logs the request and does nothing.
void reportFireByIdentifierUnavailable(const Composition &composition, const char *portIdentifier);
/// Releases a buffer's value by type index (unknown indices are logged).
void releasePortData(const Composition &composition, void *portData, uint64_t typeIndex);

}
