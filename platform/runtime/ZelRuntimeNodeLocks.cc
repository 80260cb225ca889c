#include "ZelRuntimeNodeLocks.h"

#include "ZelDispatch.h"
#include "ZelLog.h"
#include "ZelRuntimeRegistry.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeNodeLocks", __LINE__, __func__, __VA_ARGS__)

namespace
{
/// Ids are handed to threads in blocks from one process-wide counter, and a
/// thread gives out the ids of its block one by one: threads that fire at
/// once touch the shared line once per block rather than once per event.
/// Ids are unique and never 0, but those of different threads do not
/// increase in the order the events were fired.
constexpr uint64_t kEventIdBlock = 1024;
struct alignas(64) EventIdCounter
{
	std::atomic<uint64_t> next{1};
};
static_assert(sizeof(EventIdCounter) == 64, "nothing shares the counter's line");
EventIdCounter nextEventIdBlock;

/// The calling thread's block: the next id to give and the end of the block (0 and 0 before the first).
struct EventIdBlock
{
	uint64_t next = 0;
	uint64_t end = 0;
};
constinit thread_local EventIdBlock eventIdBlock;

ZelNodeLock *lockOf(ZelCompositionRecord *record, uint64_t nodeIndex, const char *caller)
{
	if (nodeIndex < record->lockCount)
		return &record->locks[nodeIndex];
	RUNTIME_LOG("Error: %s: node index %llu is out of range in \"%s\".", caller, (unsigned long long)nodeIndex, record->identifier.c_str());
	return nullptr;
}

/// Returns once `eventId` holds the node. Requests wait in line: each unlock
/// hands the node to the oldest waiting request (and to every other request
/// of that same event).
void lockOne(ZelNodeLock &node, uint64_t eventId)
{
	constexpr uint64_t flag = ZelNodeLock::waitingFlag;
	if (node.tryLock(eventId))
		return;
	zel::dispatch::beforeBlocking();
	uint64_t word;
	std::unique_lock<std::mutex> lock(node.mutex);
	for (;;)
	{
		word = node.word.load(std::memory_order_acquire);
		if ((word & ~flag) == eventId)
			return;
		// Free means nobody waits either: an unlock hands a node with waiters on at once.
		if (word == 0 ? node.word.compare_exchange_strong(word, eventId, std::memory_order_acquire) : false)
			return;
		if (word != 0 && ((word & flag) || node.word.compare_exchange_strong(word, word | flag, std::memory_order_acq_rel)))
			break;
	}
	ZelNodeLock::Waiter waiter{eventId, false, nullptr};
	if (node.last)
		node.last->next = &waiter;
	else
		node.first = &waiter;
	node.last = &waiter;
	lock.unlock();
	zel::dispatch::WaitingForOthers waiting;
	lock.lock();
	node.changed.wait(lock, [&] { return waiter.granted; });
}

void unlockOne(ZelNodeLock &node)
{
	if (node.tryUnlock())
		return;
	std::lock_guard<std::mutex> lock(node.mutex);
	ZelNodeLock::Waiter *next = node.first;
	if (!next)
	{
		node.word.store(0, std::memory_order_release);
		return;
	}
	// The oldest request gets the node, and with it every request of the same event.
	uint64_t owner = next->eventId;
	ZelNodeLock::Waiter *previous = nullptr;
	for (ZelNodeLock::Waiter *w = node.first; w;)
	{
		ZelNodeLock::Waiter *following = w->next;
		if (w->eventId == owner)
		{
			(previous ? previous->next : node.first) = following;
			if (node.last == w)
				node.last = previous;
			w->granted = true;
		}
		else
			previous = w;
		w = following;
	}
	node.word.store(owner | (node.first ? ZelNodeLock::waitingFlag : 0), std::memory_order_release);
	// Under the lock: a granted waiter's frame ends as soon as it sees the grant.
	node.changed.notify_all();
}
}

extern "C" {

uint64_t zelGetNextEventId(CompositionState *compositionState)
{
	(void)compositionState;
	EventIdBlock &block = eventIdBlock;
	if (block.next == block.end)
	{
		// 2^64 ids last for centuries at any rate; the counter never wraps to 0.
		block.next = nextEventIdBlock.next.fetch_add(kEventIdBlock, std::memory_order_relaxed);
		block.end = block.next + kEventIdBlock;
	}
	return block.next++;
}

void zelLockNode(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId)
{
	zelLockNodes(compositionState, &nodeIndex, 1, eventId);
}

void zelLockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count, uint64_t eventId)
{
	ZelCompositionRecord *record = ZelRuntime_liveRecord(compositionState, __func__);
	if (!record || (!nodeIndices && count))
		return;
	if (eventId == 0)
		RUNTIME_LOG("Warning: Locking with event id 0, which no event has.");
	for (size_t i = 0; i < count; ++i)
	{
		if (i > 0 && nodeIndices[i] < nodeIndices[i - 1])
			RUNTIME_LOG("Warning: Lock set of \"%s\" is not ascending at %llu.", record->identifier.c_str(), (unsigned long long)nodeIndices[i]);
		if (ZelNodeLock *node = lockOf(record, nodeIndices[i], __func__))
			lockOne(*node, eventId);
	}
}

void zelUnlockNode(CompositionState *compositionState, uint64_t nodeIndex)
{
	zelUnlockNodes(compositionState, &nodeIndex, 1);
}

void zelUnlockNodes(CompositionState *compositionState, const uint64_t *nodeIndices, size_t count)
{
	ZelCompositionRecord *record = ZelRuntime_liveRecord(compositionState, __func__);
	if (!record || (!nodeIndices && count))
		return;
	for (size_t i = 0; i < count; ++i)
		if (ZelNodeLock *node = lockOf(record, nodeIndices[i], __func__))
			unlockOne(*node);
}

}

namespace
{
/// The node's lock for the fire line, or NULL (not logged) when there is none.
ZelNodeLock *fireLineOf(CompositionState *compositionState, uint64_t nodeIndex)
{
	ZelCompositionRecord *record = ZelRuntime_recordForEvents(compositionState);
	if (!record || !record->live.load(std::memory_order_acquire) || nodeIndex >= record->lockCount)
		return nullptr;
	return &record->locks[nodeIndex];
}

/// Where the event stands in the node's line (locked), or the line's end.
std::vector<uint64_t>::iterator placeInLine(ZelNodeLock &node, uint64_t eventId)
{
	return std::find(node.fireLine.begin() + static_cast<ptrdiff_t>(node.fireHead), node.fireLine.end(), eventId);
}
}

extern "C" {

void zelJoinNodeFireLine(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId, ZelFireLineScheduleFunction schedule, void *context)
{
	ZelNodeLock *node = fireLineOf(compositionState, nodeIndex);
	if (!node)
	{
		schedule(context);
		return;
	}
	std::lock_guard<std::mutex> joining(node->joinMutex);
	{
		std::lock_guard<std::mutex> lock(node->mutex);
		node->fireLine.push_back(eventId);
	}
	schedule(context);
}

void zelAwaitNodeFireTurn(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId)
{
	ZelNodeLock *node = fireLineOf(compositionState, nodeIndex);
	if (!node)
		return;
	std::unique_lock<std::mutex> lock(node->mutex);
	auto myTurn = [&] {
		return node->fireHead == node->fireLine.size() || node->fireLine[node->fireHead] == eventId || placeInLine(*node, eventId) == node->fireLine.end();
	};
	if (myTurn())
		return;
	lock.unlock();
	zel::dispatch::beforeBlocking();
	zel::dispatch::WaitingForOthers waiting;
	lock.lock();
	++node->fireWaiters;
	node->fireTurn.wait(lock, myTurn);
	--node->fireWaiters;
}

void zelLeaveNodeFireLine(CompositionState *compositionState, uint64_t nodeIndex, uint64_t eventId)
{
	ZelNodeLock *node = fireLineOf(compositionState, nodeIndex);
	if (!node)
		return;
	std::lock_guard<std::mutex> lock(node->mutex);
	std::vector<uint64_t> &line = node->fireLine;
	auto at = placeInLine(*node, eventId);
	if (at == line.end())
		return;
	if (at == line.begin() + static_cast<ptrdiff_t>(node->fireHead))
		++node->fireHead;
	else
		line.erase(at);
	if (node->fireHead == line.size())
	{
		line.clear();
		node->fireHead = 0;
	}
	else if (node->fireHead >= 64 && node->fireHead * 2 >= line.size())
	{
		line.erase(line.begin(), line.begin() + static_cast<ptrdiff_t>(node->fireHead));
		node->fireHead = 0;
	}
	if (node->fireWaiters)
		node->fireTurn.notify_all();
}

uint64_t zelGetNodeLockOwner(CompositionState *compositionState, uint64_t nodeIndex)
{
	ZelCompositionRecord *record = ZelRuntime_findRecord(compositionState, __func__);
	if (!record || nodeIndex >= record->lockCount)
		return 0;
	return record->locks[nodeIndex].word.load(std::memory_order_acquire) & ~ZelNodeLock::waitingFlag;
}

size_t zelGetNodeLockWaitingCount(CompositionState *compositionState, uint64_t nodeIndex)
{
	ZelCompositionRecord *record = ZelRuntime_findRecord(compositionState, __func__);
	if (!record || nodeIndex >= record->lockCount)
		return 0;
	ZelNodeLock &node = record->locks[nodeIndex];
	std::lock_guard<std::mutex> lock(node.mutex);
	size_t count = 0;
	for (ZelNodeLock::Waiter *waiter = node.first; waiter; waiter = waiter->next)
		++count;
	return count;
}

}
