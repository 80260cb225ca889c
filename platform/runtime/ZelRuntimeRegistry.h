#pragma once
/**
 * The runtime's own records behind the context and lock calls: for the
 * runtime and the event engine (generated code reaches them only through
 * the engine's inline helpers, never by itself).
 *
 * One ZelRuntimeRegistry per runtime state maps each composition identifier to
 * a ZelCompositionRecord: the registered nodes and ports, their contexts, the
 * port-identifier index, the node locks and the events in flight. A record is
 * made live by the first registration under its identifier and emptied again
 * by zelFiniContextForTopLevelComposition, but the record itself stays (at the
 * same address) until the registry goes: composition states cache it, and
 * the scheduler keeps events of identifiers that never registered a node.
 */

#include "ZelDispatch.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeOutputEvents.h"
#include "ZelRuntimeScheduler.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct NodeContext;

/// On cache lines of its own: other threads fire at trigger ports beside the
/// ports an event's worker passes through.
struct alignas(64) PortContext
{
	void *data = nullptr;
	/// Where the port's event flag is kept: bit `eventBit` of `eventWord`,
	/// which is its node's word of port events once the port is one of the
	/// first 64 of a node (zelSetNodeContextPortContexts), and `ownEvent`
	/// until then or beyond them. Only the event holding the node writes it.
	std::atomic<uint64_t> *eventWord = &ownEvent;
	uint64_t eventBit = 1;
	std::atomic<uint64_t> ownEvent{0};
	/// The node whose port this is (NULL until zelSetNodeContextPortContexts).
	NodeContext *node = nullptr;
	int eventBlocking = -1;  ///< -1 for an output; otherwise a ZelPortEventBlocking.
	bool isTrigger = false;
	ZelDispatchQueue triggerQueue = nullptr;
	ZelDispatchSemaphore triggerSemaphore = nullptr;
	std::atomic<const void *> triggerFunction{nullptr};
	/// A trigger port's workers scheduled and not yet past their hand-over
	/// (kept by the engine: the runtime's group of trigger workers is entered
	/// when this leaves 0 and left when it comes back to 0), plus the
	/// hand-overs owed below. On a line of its own, as the firing threads
	/// write it for every event, while the fields above are only read once
	/// set up.
	alignas(64) std::atomic<size_t> triggerWorkersQueued{0};
	/// Hand-overs not yet taken off triggerWorkersQueued: a worker past its
	/// hand-over that sees the port's next worker already queued behind it
	/// leaves the count to that one, since the count stays above 0 for it
	/// anyway. Touched only by the port's workers, which its serial queue
	/// runs one at a time; on a line of its own, away from the firing threads.
	alignas(64) size_t handOversOwed = 0;
};

struct NodeContext
{
	bool hasInstanceData = false;
	bool isSubcomposition = false;
	PortContext **ports = nullptr;
	size_t portCount = 0;
	void *instanceData = nullptr;

	/// The event flags of the first 64 ports, bit i for port i (see
	/// PortContext::eventWord), and those ports by kind: so the event path
	/// tests and sets a node's flags a word at a time. On a line of its own:
	/// the worker that holds the node writes it, while firing threads read
	/// the fields above. The masks change only while no event runs.
	struct alignas(64) Events
	{
		std::atomic<uint64_t> word{0};
		uint64_t noneInputs = 0;
		uint64_t doorInputs = 0;
		uint64_t inputs = 0;   ///< every input, walls included
		uint64_t outputs = 0;
	} events;
	/// Ports the word has no room for (a node of more than 64 ports).
	static constexpr size_t eventBits = 64;

	// Subcomposition instances only.
	std::mutex executingMutex;
	std::multiset<uint64_t> executingEvents;
	std::multiset<uint64_t> spunOffEvents;
	/// spunOffEvents.size(), changed under executingMutex; read without it
	/// by the end of every event, which has nothing to forget while it is 0.
	std::atomic<size_t> spunOffCount{0};
	ZelDispatchGroup executingGroup = nullptr;
	std::unique_ptr<std::atomic<bool>[]> outputEvents;
	size_t outputEventCount = 0;
	/// The engine's record of the instance's last run (zelTakeNodeContextRunRecord).
	std::atomic<void *> runRecord{nullptr};
	void (*releaseRunRecord)(void *record) = nullptr;
};

struct ZelPortRecord
{
	std::string identifier;
	std::string name;
	uint64_t typeIndex = 0;
	std::string initialValue;
};

struct ZelNodeRecord
{
	std::string identifier;
	ZelCreateContextForNodeFunction createContextForNode = nullptr;
	ZelSetPortValueFunction setPortValue = nullptr;
	ZelGetPortValueFunction getPortValue = nullptr;
	ZelFireTriggerPortEventFunction fireTriggerPortEvent = nullptr;
	ZelReleasePortDataFunction releasePortData = nullptr;
	std::vector<ZelPortRecord> ports;
	NodeContext *context = nullptr;
};

struct StringHash
{
	using is_transparent = void;
	size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

/// A node's lock: the event that holds it (0 when free) and the requests
/// waiting for it, granted in the order they came (see ZelRuntimeNodeLocks.h).
struct alignas(64) ZelNodeLock
{
	struct Waiter
	{
		uint64_t eventId;
		bool granted;
		Waiter *next;
	};
	/// Set in `word` while requests wait (first is not NULL).
	static constexpr uint64_t waitingFlag = UINT64_C(1) << 63;
	/// The owning event (0 when free), with waitingFlag. A free node is taken,
	/// and a node nobody waits for is freed, by one compare-and-swap; the flag
	/// is set and cleared only under `mutex`, so an unlock that finds it goes
	/// through the mutex and hands the node to the oldest request.
	std::atomic<uint64_t> word{0};
	std::mutex mutex;
	std::condition_variable changed;
	Waiter *first = nullptr;
	Waiter *last = nullptr;

	/// The events fired at the node's trigger ports that have not yet taken
	/// their lock sets, in the order they were fired (from fireHead on; see
	/// zelJoinNodeFireLine). Under `mutex`, which is held only briefly; a join
	/// holds `joinMutex` while it schedules its worker, which the workers never take.
	std::mutex joinMutex;
	std::vector<uint64_t> fireLine;
	size_t fireHead = 0;
	size_t fireWaiters = 0;
	std::condition_variable fireTurn;

	/// The lock's uncontended cases, without the mutex: true when `eventId`
	/// (not 0) holds the node already or took it free; false when the caller
	/// must take the full path (zelLockNode).
	bool tryLock(uint64_t eventId)
	{
		uint64_t held = word.load(std::memory_order_acquire);
		if ((held & ~waitingFlag) == eventId)
			return eventId != 0;
		return held == 0 && eventId != 0 && word.compare_exchange_strong(held, eventId, std::memory_order_acquire);
	}
	/// The unlock's case where nobody waits: true once the node is free;
	/// false when a request waits (the caller takes the full path, zelUnlockNode).
	bool tryUnlock()
	{
		uint64_t held = word.load(std::memory_order_relaxed);
		while (!(held & waitingFlag))
			if (word.compare_exchange_weak(held, 0, std::memory_order_release, std::memory_order_relaxed))
				return true;
		return false;
	}
};

struct ZelCompositionRecord
{
	explicit ZelCompositionRecord(std::string identifier) : identifier(std::move(identifier)) {}

	const std::string identifier;
	std::vector<ZelNodeRecord> nodes;
	/// Port identifier to (node index, port index).
	std::unordered_map<std::string, std::pair<size_t, size_t>, StringHash, std::equal_to<>> portsByIdentifier;
	std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> nodesByIdentifier;
	/// The top level's own context (made by zelInitContextForTopLevelComposition).
	NodeContext *ownContext = nullptr;
	/// Set once the contexts exist; lookups of contexts before that give NULL.
	std::atomic<bool> contextsReady{false};
	/// The nodes' contexts by node index for the event path: not NULL exactly
	/// while the record is live and its contexts exist (set with contextCount
	/// before contextsReady, cleared with it), so one load answers both.
	std::atomic<NodeContext *const *> contextTable{nullptr};
	size_t contextCount = 0;
	std::vector<NodeContext *> contexts;
	/// Fills `contexts` from the nodes and publishes contextTable (the contexts exist, no event runs).
	void publishContexts();
	/// Clears contextTable (before the contexts go or the record stops being live).
	void withdrawContexts();

	/// For "Top": ownContext; for "Top/X": X's node context in the parent. Set while contextsReady.
	NodeContext *compositionContext = nullptr;
	/// Registered (and not finished since): lookups by identifier find only live records.
	std::atomic<bool> live{false};

	/// Node locks, one per node (made at registration, while no event runs).
	std::unique_ptr<ZelNodeLock[]> locks;
	size_t lockCount = 0;
	void resizeLocks(size_t count);

	/// The events of this composition in flight (see ZelRuntimeScheduler).
	ZelRuntimeEventTable events;
};

class ZelRuntimeRegistry
{
public:
	ZelRuntimeRegistry();
	~ZelRuntimeRegistry();

	/// Unique in the process (a later registry at the same address has another).
	const uint64_t serial;

	/// The live record of `identifier`, or NULL.
	ZelCompositionRecord *find(std::string_view identifier) const;
	/// The record of `identifier`, made live (and made when there is none).
	ZelCompositionRecord *findOrCreate(std::string_view identifier);
	/// The record of `identifier`, live or not (made, not live, when there is none).
	ZelCompositionRecord *findOrCreateAny(std::string_view identifier);
	/// Records of `identifier` and of every composition below it ("<identifier>/..."), parents first.
	std::vector<ZelCompositionRecord *> findTree(std::string_view identifier) const;
	/// Empties the records of findTree(identifier) and makes them not live; the caller has released their contexts.
	void removeTree(std::string_view identifier);

private:
	mutable std::shared_mutex mutex;
	std::unordered_map<std::string, std::unique_ptr<ZelCompositionRecord>, StringHash, std::equal_to<>> records;
};

/// The live record for a composition state (NULL, logged, for a NULL state, runtime state or unknown identifier).
/// Found by identifier once per state, then taken from the state.
ZelCompositionRecord *ZelRuntime_findRecord(CompositionState *compositionState, const char *caller);
/// The record for a composition state, live or not, made when missing; NULL (not logged) without a runtime state.
ZelCompositionRecord *ZelRuntime_findRecordForEvents(CompositionState *compositionState);
/// ZelRuntime_findRecordForEvents, without a call once the state has its record (as on every event's path).
inline ZelCompositionRecord *ZelRuntime_recordForEvents(CompositionState *compositionState)
{
	if (compositionState && compositionState->runtimeState && compositionState->compositionIdentifier)
		if (ZelCompositionRecord *record = std::atomic_ref<ZelCompositionRecord *>(compositionState->record).load(std::memory_order_acquire))
			return record;
	return ZelRuntime_findRecordForEvents(compositionState);
}
/// Destroys a port context and everything it owns.
void ZelRuntime_destroyPortContext(PortContext *portContext);
/// Destroys a node context and everything it owns.
void ZelRuntime_destroyNodeContext(NodeContext *nodeContext);
/// Drops a spun-off event from an instance once the event has ended.
void ZelRuntime_forgetSpunOffEvent(NodeContext *compositionContext, uint64_t eventId);
/// The composition context of `identifier` (see zelGetCompositionContext), or NULL, without logging.
NodeContext *ZelRuntime_findCompositionContext(ZelRuntimeState *runtimeState, std::string_view identifier);
/// The same for a record, from the record itself once its contexts exist.
NodeContext *ZelRuntime_compositionContextOf(ZelCompositionRecord *record, ZelRuntimeState *runtimeState);

/// ZelRuntime_findRecord for the event path: a state that has found its live
/// record already gives it without a call; anything else goes through
/// ZelRuntime_findRecord (same answer, same log lines).
inline ZelCompositionRecord *ZelRuntime_liveRecord(CompositionState *compositionState, const char *caller)
{
	ZelCompositionRecord *record
		= compositionState ? std::atomic_ref<ZelCompositionRecord *>(compositionState->record).load(std::memory_order_acquire) : nullptr;
	if (record && record->live.load(std::memory_order_acquire))
		return record;
	return ZelRuntime_findRecord(compositionState, caller);
}

/// The record's table of node contexts when the record is live and its
/// contexts exist (see ZelCompositionRecord::contextTable), else NULL.
inline NodeContext *const *ZelRuntime_contextTable(ZelCompositionRecord *record)
{
	return record ? record->contextTable.load(std::memory_order_acquire) : nullptr;
}

/// zelGetNodeContext for the event path, the same way.
inline NodeContext *ZelRuntime_nodeContext(CompositionState *compositionState, uint64_t nodeIndex)
{
	ZelCompositionRecord *record
		= compositionState ? std::atomic_ref<ZelCompositionRecord *>(compositionState->record).load(std::memory_order_acquire) : nullptr;
	if (NodeContext *const *table = ZelRuntime_contextTable(record); table && nodeIndex < record->contextCount)
		return table[nodeIndex];
	return zelGetNodeContext(compositionState, nodeIndex);
}

/// zelGetNodeContextPortContext for the event path, the same way.
inline PortContext *ZelRuntime_portContext(NodeContext *nodeContext, uint64_t portIndex)
{
	if (nodeContext && portIndex < nodeContext->portCount)
		return nodeContext->ports[portIndex];
	return zelGetNodeContextPortContext(nodeContext, portIndex);
}

/// The thread's stack of current composition states
/// (zelAddCompositionStateToThreadLocalStorage): the first levels in place,
/// plain thread-local data reached without a call; deeper ones in a vector
/// of ZelRuntimeCompositionState.cc.
struct ZelRuntimeCurrentStates
{
	static constexpr size_t inPlace = 16;
	CompositionState *states[inPlace];
	size_t depth;
};
extern constinit thread_local ZelRuntimeCurrentStates ZelRuntime_currentStates;

/// zelAddCompositionStateToThreadLocalStorage and
/// zelRemoveCompositionStateFromThreadLocalStorage, inline for the event
/// path while the stack is shallow (the calls take the rest).
inline void ZelRuntime_pushCurrentState(CompositionState *compositionState)
{
	ZelRuntimeCurrentStates &current = ZelRuntime_currentStates;
	if (current.depth < ZelRuntimeCurrentStates::inPlace) [[likely]]
		current.states[current.depth++] = compositionState;
	else
		zelAddCompositionStateToThreadLocalStorage(compositionState);
}

inline void ZelRuntime_popCurrentState()
{
	ZelRuntimeCurrentStates &current = ZelRuntime_currentStates;
	if (current.depth - 1 < ZelRuntimeCurrentStates::inPlace) [[likely]]
		--current.depth;
	else
		zelRemoveCompositionStateFromThreadLocalStorage();
}

/// zelGetPortContextEvent and zelSetPortContextEvent, inline for the event
/// path. Only the event that holds the port's node writes the node's flags,
/// but an event holds a node once for all its chains: two chains of one
/// event running at once can set flags of different ports of one node (two
/// nodes feeding it), so a flag is set or cleared by one atomic operation
/// on its word, never by a load and a store that could undo the other's bit.
inline bool ZelRuntime_portEvent(const PortContext *port)
{
	return port->eventWord->load(std::memory_order_relaxed) & port->eventBit;
}

inline void ZelRuntime_setPortEvent(PortContext *port, bool event)
{
	if (event)
		port->eventWord->fetch_or(port->eventBit, std::memory_order_relaxed);
	else
		port->eventWord->fetch_and(~port->eventBit, std::memory_order_relaxed);
}

/// The ports beyond the word's room, one by one (a node of more than 64 ports).
template <class Visit>
inline void ZelRuntime_forPortsBeyondEventWord(NodeContext *nodeContext, Visit visit)
{
	for (size_t i = NodeContext::eventBits; i < nodeContext->portCount; ++i)
		if (PortContext *port = nodeContext->ports[i])
			visit(port);
}

/// Whether the event reached any input of the node, and through which kinds.
struct ZelRuntimeInputEvents
{
	bool any = false;
	zel::runtime::InputHits hits;
};

inline ZelRuntimeInputEvents ZelRuntime_inputEvents(NodeContext *nodeContext)
{
	const NodeContext::Events &events = nodeContext->events;
	uint64_t word = events.word.load(std::memory_order_relaxed);
	ZelRuntimeInputEvents found{(word & events.inputs) != 0, {(word & events.noneInputs) != 0, (word & events.doorInputs) != 0}};
	if (nodeContext->portCount > NodeContext::eventBits) [[unlikely]]
		ZelRuntime_forPortsBeyondEventWord(nodeContext, [&](PortContext *port) {
			if (port->eventBlocking >= 0 && ZelRuntime_portEvent(port))
			{
				found.any = true;
				found.hits.add(port->eventBlocking, true);
			}
		});
	return found;
}

/// zelSetOutputEventsAfterNodeExecution from the input events read before
/// the node ran (zel::runtime::outputCarriesEvent), for all its outputs at once.
inline void ZelRuntime_completeOutputEvents(NodeContext *nodeContext, zel::runtime::InputHits hits)
{
	// Every output carries the event, or each keeps the class's flag, or none carries it.
	bool all = zel::runtime::outputCarriesEvent(hits, false);
	bool keep = !all && zel::runtime::outputCarriesEvent(hits, true);
	NodeContext::Events &events = nodeContext->events;
	if (!keep)
	{
		if (all)
			events.word.fetch_or(events.outputs, std::memory_order_relaxed);
		else
			events.word.fetch_and(~events.outputs, std::memory_order_relaxed);
	}
	if (nodeContext->portCount > NodeContext::eventBits) [[unlikely]]
		ZelRuntime_forPortsBeyondEventWord(nodeContext, [&](PortContext *port) {
			if (port->eventBlocking < 0)
				ZelRuntime_setPortEvent(port, zel::runtime::outputCarriesEvent(hits, ZelRuntime_portEvent(port)));
		});
}

/// zelResetNodeContextEvents, inline for the event path.
inline void ZelRuntime_resetEvents(NodeContext *nodeContext)
{
	nodeContext->events.word.store(0, std::memory_order_relaxed);
	if (nodeContext->portCount > NodeContext::eventBits) [[unlikely]]
		ZelRuntime_forPortsBeyondEventWord(nodeContext, [](PortContext *port) { ZelRuntime_setPortEvent(port, false); });
}
