#pragma once
/**
 * Composition states and the thread's current composition.
 *
 * A composition state names one composition instance: the runtime state that
 * runs it and its identifier ("Top", or "Top/" followed by a subcomposition
 * instance node's identifier). It is a plain malloc'ed record that starts with
 * these two fields, in this order, so that it can be registered for reference
 * counting with `free` as its deallocator and read field by field. A third
 * field is the runtime's own: the composition's record, found by identifier
 * the first time the state needs it and kept, so the event path never looks
 * an identifier up again (records live as long as their runtime state).
 *
 * Each thread keeps a stack of current composition states: a push while
 * another push is in place (a subcomposition running inside its parent's
 * node) nests, and a pop restores the previous one.
 */

#include <cstdint>

class ZelRuntimeState;

struct ZelCompositionRecord;
struct ZelRuntimeEventRecord;

struct CompositionState
{
	ZelRuntimeState *runtimeState;
	const char *compositionIdentifier;
	/// The runtime's cache (see above); NULL until first needed. Read and written atomically.
	ZelCompositionRecord *record;
	/// The runtime's record of the one event this state was made for, kept in
	/// the state's own block (see ZelRuntime_attachEventRecord); NULL for
	/// states made by zelCreateCompositionState and for copies.
	ZelRuntimeEventRecord *event;
};

extern "C" {

/// A new record (malloc'ed). The identifier is not copied: the caller keeps
/// it alive until the state is freed. NULL only when memory runs out.
CompositionState *zelCreateCompositionState(ZelRuntimeState *runtimeState, const char *compositionIdentifier);
/// Frees the record (NULL ignored). What was registered under its identifier stays.
void zelFreeCompositionState(CompositionState *compositionState);
/// Field 1; NULL for a NULL state.
ZelRuntimeState *zelGetCompositionStateRuntimeState(CompositionState *compositionState);
/// Field 2, borrowed; NULL for a NULL state.
const char *zelGetCompositionStateCompositionIdentifier(CompositionState *compositionState);

/// `first` followed by `second`, malloc'ed; the caller frees it. NULL counts as "".
char *zelConcatenateStrings2(const char *first, const char *second);

/// Pushes `compositionState` on the calling thread's stack. The caller keeps it alive while pushed.
void zelAddCompositionStateToThreadLocalStorage(CompositionState *compositionState);
/// Pops the calling thread's stack; an empty stack logs and does nothing.
void zelRemoveCompositionStateFromThreadLocalStorage(void);
/// The calling thread's current state (borrowed), or NULL.
CompositionState *zelGetCurrentCompositionStateFromThreadLocalStorage(void);
/// A copy of the current state for callbacks that outlive the call. The record
/// and its own copy of the identifier are one malloc'ed block, so `free` or
/// zelFreeCompositionState disposes of both. NULL when no state is current.
CompositionState *zelCopyCompositionStateFromThreadLocalStorage(void);

/// A number that names the composition instance (runtime state and identifier)
/// for the life of the process: equal states give equal numbers. 0 for NULL.
uint64_t zelGetCompositionUniqueIdentifier(CompositionState *compositionState);

}
