/*
 * Maps composition identifiers to records and finds the record behind a composition state.
 * Removing a composition empties its record and clears the live flag but leaves it in the map, so
 * pointers cached in states and threads stay valid as long as the registry does. A lookup tries
 * the state's cached pointer, then the thread's last find, then the map under its lock. The
 * destroy functions at the end free what node and port contexts own.
 */
#include "ZelRuntimeRegistry.h"

#include "ZelLog.h"
#include "ZelRuntimeState.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeRegistry", __LINE__, __func__, __VA_ARGS__)

namespace
{
// Starts at 1, so the 0 of a thread's empty cache matches no registry. A registry built at a freed
// one's address still gets a new serial, which keeps stale cached records from being used.
std::atomic<uint64_t> nextRegistrySerial{1};
}

ZelRuntimeRegistry::ZelRuntimeRegistry() : serial(nextRegistrySerial.fetch_add(1)) {}

ZelRuntimeRegistry::~ZelRuntimeRegistry()
{
	for (auto &entry : records)
	{
		ZelCompositionRecord *record = entry.second.get();
		for (ZelNodeRecord &node : record->nodes)
			ZelRuntime_destroyNodeContext(node.context);
		ZelRuntime_destroyNodeContext(record->ownContext);
	}
}

void ZelCompositionRecord::publishContexts()
{
	contexts.clear();
	for (const ZelNodeRecord &node : nodes)
		contexts.push_back(node.context);
	contextCount = contexts.size();
	// Stored last with release order: a reader that acquires the pointer also sees the count and
	// the entries. The table is the vector's own storage, so the vector must not change while it
	// is published.
	contextTable.store(contexts.data(), std::memory_order_release);
}

void ZelCompositionRecord::withdrawContexts()
{
	contextTable.store(nullptr, std::memory_order_release);
}

void ZelCompositionRecord::resizeLocks(size_t count)
{
	// An equal count keeps the existing locks and their state. Any other count replaces them all,
	// so no event may hold or wait for one at that time.
	if (count == lockCount)
		return;
	locks.reset(count ? new ZelNodeLock[count] : nullptr);
	lockCount = count;
}

ZelCompositionRecord *ZelRuntimeRegistry::find(std::string_view identifier) const
{
	std::shared_lock<std::shared_mutex> lock(mutex);
	auto found = records.find(identifier);
	// A removed record is still in the map, but counts as not found here.
	return found == records.end() || !found->second->live.load(std::memory_order_acquire) ? nullptr : found->second.get();
}

ZelCompositionRecord *ZelRuntimeRegistry::findOrCreateAny(std::string_view identifier)
{
	{
		std::shared_lock<std::shared_mutex> lock(mutex);
		auto found = records.find(identifier);
		if (found != records.end())
			return found->second.get();
	}
	std::unique_lock<std::shared_mutex> lock(mutex);
	// Searched again because another thread may have added the record between the two locks.
	auto found = records.find(identifier);
	if (found != records.end())
		return found->second.get();
	auto record = std::make_unique<ZelCompositionRecord>(std::string(identifier));
	ZelCompositionRecord *result = record.get();
	records.emplace(std::string(identifier), std::move(record));
	return result;
}

ZelCompositionRecord *ZelRuntimeRegistry::findOrCreate(std::string_view identifier)
{
	ZelCompositionRecord *record = findOrCreateAny(identifier);
	// This also revives a removed record at its old address, so states that cached it see the
	// composition again.
	record->live.store(true, std::memory_order_release);
	return record;
}

static bool isInTree(std::string_view candidate, std::string_view identifier)
{
	if (candidate == identifier)
		return true;
	// The slash keeps siblings with a common prefix apart: for "Main", "Main/Blur" is in the tree
	// and "Main2" is not. The size test comes first so that the index after the prefix exists.
	return candidate.size() > identifier.size() && candidate.compare(0, identifier.size(), identifier) == 0
		&& candidate[identifier.size()] == '/';
}

std::vector<ZelCompositionRecord *> ZelRuntimeRegistry::findTree(std::string_view identifier) const
{
	std::vector<ZelCompositionRecord *> tree;
	{
		std::shared_lock<std::shared_mutex> lock(mutex);
		for (auto &entry : records)
			if (entry.second->live.load(std::memory_order_acquire) && isInTree(entry.first, identifier))
				tree.push_back(entry.second.get());
	}
	// Parents before children: a parent's identifier is shorter.
	std::sort(tree.begin(), tree.end(), [](ZelCompositionRecord *a, ZelCompositionRecord *b) {
		if (a->identifier.size() != b->identifier.size())
			return a->identifier.size() < b->identifier.size();
		// Text breaks ties, so the order does not depend on how the map iterates.
		return a->identifier < b->identifier;
	});
	return tree;
}

void ZelRuntimeRegistry::removeTree(std::string_view identifier)
{
	for (ZelCompositionRecord *record : findTree(identifier))
	{
		// The table is withdrawn and the live flag cleared before the contents go, so new lookups
		// are turned away first. A caller that got past those checks earlier is not waited for, so
		// work on the tree must have ended by now.
		record->withdrawContexts();
		record->live.store(false, std::memory_order_release);
		record->contextsReady.store(false);
		record->nodes.clear();
		record->portsByIdentifier.clear();
		record->nodesByIdentifier.clear();
		record->ownContext = nullptr;
		record->compositionContext = nullptr;
		record->resizeLocks(0);
	}
}

NodeContext *ZelRuntime_findCompositionContext(ZelRuntimeState *runtimeState, std::string_view identifier)
{
	if (!runtimeState)
		return nullptr;
	ZelRuntimeRegistry &registry = runtimeState->getRegistry();
	ZelCompositionRecord *record = registry.find(identifier);
	if (record && record->contextsReady.load(std::memory_order_acquire) && record->compositionContext)
		return record->compositionContext;
	// An instance that registered no node of its own has no record: its context is its node's in the parent.
	size_t slash = identifier.rfind('/');
	// "Main/Sub/Blur" is looked up as node "Blur" of "Main/Sub"; "Main" has no parent to ask and
	// gives NULL.
	if (slash == std::string_view::npos)
		return nullptr;
	ZelCompositionRecord *parent = registry.find(identifier.substr(0, slash));
	if (!parent || !parent->contextsReady.load(std::memory_order_acquire))
		return nullptr;
	auto found = parent->nodesByIdentifier.find(identifier.substr(slash + 1));
	return found == parent->nodesByIdentifier.end() ? nullptr : parent->nodes[found->second].context;
}

NodeContext *ZelRuntime_compositionContextOf(ZelCompositionRecord *record, ZelRuntimeState *runtimeState)
{
	// The record at hand saves a search by identifier; the fallback covers one that is removed,
	// not ready or without a composition context.
	if (record && record->live.load(std::memory_order_acquire) && record->contextsReady.load(std::memory_order_acquire)
		&& record->compositionContext)
		return record->compositionContext;
	return record ? ZelRuntime_findCompositionContext(runtimeState, record->identifier) : nullptr;
}

namespace
{
// Every event makes a new composition state, usually with the same static
// identifier text: each thread remembers the record it found last, so a new
// state seldom needs the registry's lock either.
struct LastFound
{
	uint64_t registrySerial = 0;
	ZelCompositionRecord *record = nullptr;
};
thread_local LastFound lastFound;

ZelCompositionRecord *cachedRecord(CompositionState *compositionState)
{
	// Threads sharing a state may fill this plain field at the same time, hence the atomic access.
	ZelCompositionRecord *record = std::atomic_ref<ZelCompositionRecord *>(compositionState->record).load(std::memory_order_acquire);
	if (record)
		return record;
	// Compared by text: identifier texts of runs are made and freed, so an address may come back with other text.
	const LastFound &last = lastFound;
	// The serial must be compared first: on a mismatch the remembered record may be NULL or
	// already freed, and its identifier is not touched.
	if (last.registrySerial == compositionState->runtimeState->getRegistry().serial && last.record->identifier == compositionState->compositionIdentifier)
	{
		// Kept in the state too, so its later lookups compare no text.
		std::atomic_ref<ZelCompositionRecord *>(compositionState->record).store(last.record, std::memory_order_release);
		return last.record;
	}
	return nullptr;
}

void cacheRecord(CompositionState *compositionState, ZelCompositionRecord *record)
{
	std::atomic_ref<ZelCompositionRecord *>(compositionState->record).store(record, std::memory_order_release);
	lastFound = LastFound{compositionState->runtimeState->getRegistry().serial, record};
}
}

ZelCompositionRecord *ZelRuntime_findRecordForEvents(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
		return nullptr;
	if (ZelCompositionRecord *record = cachedRecord(compositionState))
		return record;
	// Creates the record if there is none but does not mark it live, so callers must check the
	// live flag before using its contents.
	ZelCompositionRecord *record = compositionState->runtimeState->getRegistry().findOrCreateAny(compositionState->compositionIdentifier);
	cacheRecord(compositionState, record);
	return record;
}

ZelCompositionRecord *ZelRuntime_findRecord(CompositionState *compositionState, const char *caller)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
	{
		RUNTIME_LOG("Error: %s: no composition state or runtime state.", caller);
		return nullptr;
	}
	ZelCompositionRecord *record = cachedRecord(compositionState);
	if (!record)
	{
		record = compositionState->runtimeState->getRegistry().find(compositionState->compositionIdentifier);
		// A miss is not cached, so a composition registered later is found by the same state.
		if (record)
			cacheRecord(compositionState, record);
	}
	// Checked on cached records too, since the composition may have been removed after the pointer
	// was stored.
	if (record && record->live.load(std::memory_order_acquire))
		return record;
	RUNTIME_LOG("Error: %s: no composition \"%s\" is registered.", caller, compositionState->compositionIdentifier);
	return nullptr;
}

void ZelRuntime_destroyPortContext(PortContext *portContext)
{
	if (!portContext)
		return;
	// The data comes from the malloc family while the context itself is made with new, so each
	// needs its own way of freeing.
	free(portContext->data);
	if (portContext->triggerQueue)
		ZelDispatch_release(portContext->triggerQueue);
	if (portContext->triggerSemaphore)
		ZelDispatch_release(portContext->triggerSemaphore);
	delete portContext;
}

void ZelRuntime_destroyNodeContext(NodeContext *nodeContext)
{
	if (!nodeContext)
		return;
	// The ports go before the array that holds their pointers.
	for (size_t i = 0; i < nodeContext->portCount; ++i)
		ZelRuntime_destroyPortContext(nodeContext->ports[i]);
	free(nodeContext->ports);
	free(nodeContext->instanceData);
	if (nodeContext->executingGroup)
		ZelDispatch_release(nodeContext->executingGroup);
	// The run record is opaque here and can be released only through the function stored with it.
	if (void *record = nodeContext->runRecord.load(); record && nodeContext->releaseRunRecord)
		nodeContext->releaseRunRecord(record);
	delete nodeContext;
}

void ZelRuntime_forgetSpunOffEvent(NodeContext *compositionContext, uint64_t eventId)
{
	if (!compositionContext || !compositionContext->isSubcomposition)
		return;
	// An event spun off was recorded before it was scheduled, so while none is recorded this one was not.
	if (compositionContext->spunOffCount.load(std::memory_order_acquire) == 0)
		return;
	std::lock_guard<std::mutex> lock(compositionContext->executingMutex);
	auto spunOff = compositionContext->spunOffEvents.find(eventId);
	if (spunOff != compositionContext->spunOffEvents.end())
	{
		compositionContext->spunOffEvents.erase(spunOff);
		// Updated under the mutex together with the set: once the last event is erased the count
		// is 0, and later calls return without locking.
		compositionContext->spunOffCount.store(compositionContext->spunOffEvents.size(), std::memory_order_release);
	}
}
