#pragma once
/**
 * The runtime's own records behind the context and lock calls (not for
 * generated code).
 *
 * One ZelRuntimeRegistry per runtime state maps each composition identifier to
 * a ZelCompositionRecord: the registered nodes and ports, their contexts, the
 * port-identifier index and the node locks. Records are created by the first
 * registration under an identifier and destroyed by
 * zelFiniContextForTopLevelComposition; their addresses stay stable meanwhile.
 */

#include "ZelDispatch.h"
#include "ZelRuntimeContexts.h"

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

struct PortContext
{
	void *data = nullptr;
	std::atomic<bool> event{false};
	int eventBlocking = -1;  ///< -1 for an output; otherwise a ZelPortEventBlocking.
	bool isTrigger = false;
	ZelDispatchQueue triggerQueue = nullptr;
	ZelDispatchSemaphore triggerSemaphore = nullptr;
	std::atomic<const void *> triggerFunction{nullptr};
};

struct NodeContext
{
	bool hasInstanceData = false;
	bool isSubcomposition = false;
	PortContext **ports = nullptr;
	size_t portCount = 0;
	void *instanceData = nullptr;

	// Subcomposition instances only.
	std::mutex executingMutex;
	std::multiset<uint64_t> executingEvents;
	std::multiset<uint64_t> spunOffEvents;
	ZelDispatchGroup executingGroup = nullptr;
	std::unique_ptr<std::atomic<bool>[]> outputEvents;
	size_t outputEventCount = 0;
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

	// Node locks: owner event per node index, 0 when free.
	std::mutex lockMutex;
	std::condition_variable lockCondition;
	std::vector<uint64_t> lockOwners;
	size_t lockWaiters = 0;
};

class ZelRuntimeRegistry
{
public:
	ZelRuntimeRegistry() = default;
	~ZelRuntimeRegistry();

	/// The record of `identifier`, or NULL.
	ZelCompositionRecord *find(std::string_view identifier) const;
	ZelCompositionRecord *findOrCreate(std::string_view identifier);
	/// Records of `identifier` and of every composition below it ("<identifier>/..."), parents first.
	std::vector<ZelCompositionRecord *> findTree(std::string_view identifier) const;
	/// Destroys the records of findTree(identifier); the caller has released their contexts.
	void removeTree(std::string_view identifier);

private:
	mutable std::shared_mutex mutex;
	std::unordered_map<std::string, std::unique_ptr<ZelCompositionRecord>, StringHash, std::equal_to<>> records;
};

/// The record for a composition state (NULL, logged, for a NULL state, runtime state or unknown identifier).
ZelCompositionRecord *ZelRuntime_findRecord(CompositionState *compositionState, const char *caller);
/// Destroys a port context and everything it owns.
void ZelRuntime_destroyPortContext(PortContext *portContext);
/// Destroys a node context and everything it owns.
void ZelRuntime_destroyNodeContext(NodeContext *nodeContext);
/// Drops a spun-off event from an instance once the event has ended.
void ZelRuntime_forgetSpunOffEvent(NodeContext *compositionContext, uint64_t eventId);
/// The composition context of `identifier` (see zelGetCompositionContext), or NULL, without logging.
NodeContext *ZelRuntime_findCompositionContext(ZelRuntimeState *runtimeState, std::string_view identifier);
