/*
 * Makes composition states and keeps a stack of the current ones for each thread. The lowest
 * entries sit in a fixed thread-local array and the rest in a vector, with one depth counting
 * both; adds and removes must therefore pair up on the same thread. The stack holds bare pointers,
 * so a state must stay alive while it is current. Numbers for compositions come from one table
 * shared by all threads.
 */
#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeRegistry.h"

#include "ZelLog.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeCompositionState", __LINE__, __func__, __VA_ARGS__)

constinit thread_local ZelRuntimeCurrentStates ZelRuntime_currentStates = {};

namespace
{
using CurrentStates = ZelRuntimeCurrentStates;
// Holds the entries from depth inPlace upwards, so its size is depth minus inPlace once the array
// is full.
thread_local std::vector<CompositionState *> deeperStates;

__attribute__((noinline)) void pushDeeper(CompositionState *compositionState)
{
	deeperStates.push_back(compositionState);
}
}

extern "C" {

CompositionState *zelCreateCompositionState(ZelRuntimeState *runtimeState, const char *compositionIdentifier)
{
	CompositionState *state = static_cast<CompositionState *>(malloc(sizeof(CompositionState)));
	if (!state)
		return nullptr;
	// malloc leaves the memory unset, so each field needs a value here. The identifier's pointer
	// is kept without copying: its text must outlive the state.
	state->runtimeState = runtimeState;
	state->compositionIdentifier = compositionIdentifier;
	state->record = nullptr;
	state->event = nullptr;
	return state;
}

void zelFreeCompositionState(CompositionState *compositionState)
{
	// One free also suffices for a copied state, whose identifier lies in the same block.
	free(compositionState);
}

ZelRuntimeState *zelGetCompositionStateRuntimeState(CompositionState *compositionState)
{
	return compositionState ? compositionState->runtimeState : nullptr;
}

const char *zelGetCompositionStateCompositionIdentifier(CompositionState *compositionState)
{
	return compositionState ? compositionState->compositionIdentifier : nullptr;
}

char *zelConcatenateStrings2(const char *first, const char *second)
{
	if (!first)
		first = "";
	if (!second)
		second = "";
	size_t a = strlen(first), b = strlen(second);
	char *joined = static_cast<char *>(malloc(a + b + 1));
	if (!joined)
		return nullptr;
	memcpy(joined, first, a);
	// The extra byte is the second string's terminating zero. The caller frees the result with
	// free.
	memcpy(joined + a, second, b + 1);
	return joined;
}

void zelAddCompositionStateToThreadLocalStorage(CompositionState *compositionState)
{
	CurrentStates &current = ZelRuntime_currentStates;
	if (current.depth < CurrentStates::inPlace)
		current.states[current.depth] = compositionState;
	else
		pushDeeper(compositionState);
	++current.depth;
}

void zelRemoveCompositionStateFromThreadLocalStorage(void)
{
	CurrentStates &current = ZelRuntime_currentStates;
	if (current.depth == 0)
	{
		RUNTIME_LOG("Error: No composition state is current on this thread.");
		return;
	}
	// The lowered depth is the index of the removed entry. If inPlace were 4, going from 5 to 4
	// would pop the vector, and from 4 to 3 would not.
	if (--current.depth >= CurrentStates::inPlace)
		deeperStates.pop_back();
}

CompositionState *zelGetCurrentCompositionStateFromThreadLocalStorage(void)
{
	const CurrentStates &current = ZelRuntime_currentStates;
	if (current.depth == 0)
		return nullptr;
	return current.depth <= CurrentStates::inPlace ? current.states[current.depth - 1] : deeperStates.back();
}

CompositionState *zelCopyCompositionStateFromThreadLocalStorage(void)
{
	CompositionState *current = zelGetCurrentCompositionStateFromThreadLocalStorage();
	if (!current)
		return nullptr;
	const char *identifier = current->compositionIdentifier ? current->compositionIdentifier : "";
	size_t length = strlen(identifier);
	// The text goes right behind the struct, so the copy doesn't depend on the original's
	// identifier.
	char *block = static_cast<char *>(malloc(sizeof(CompositionState) + length + 1));
	if (!block)
		return nullptr;
	CompositionState *copy = reinterpret_cast<CompositionState *>(block);
	char *identifierCopy = block + sizeof(CompositionState);
	memcpy(identifierCopy, identifier, length + 1);
	copy->runtimeState = current->runtimeState;
	copy->compositionIdentifier = identifierCopy;
	// The acquire load makes what was written before a matching release store of the record
	// visible here.
	copy->record = std::atomic_ref<ZelCompositionRecord *>(current->record).load(std::memory_order_acquire);
	copy->event = nullptr;
	return copy;
}

uint64_t zelGetCompositionUniqueIdentifier(CompositionState *compositionState)
{
	if (!compositionState)
		return 0;
	static std::mutex mutex;
	static std::map<std::pair<const void *, std::string>, uint64_t> numbers;
	std::lock_guard<std::mutex> lock(mutex);
	// The key holds the identifier's text, not its address, so separate states of one composition
	// share a number.
	auto key = std::make_pair(static_cast<const void *>(compositionState->runtimeState),
							  std::string(compositionState->compositionIdentifier ? compositionState->compositionIdentifier : ""));
	auto found = numbers.find(key);
	if (found != numbers.end())
		return found->second;
	// Entries are not erased, so size + 1 is unused: the first key gets 1, the second 2. 0 is left
	// for a null state.
	uint64_t number = numbers.size() + 1;
	numbers.emplace(std::move(key), number);
	return number;
}

}
