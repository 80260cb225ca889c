#include "ZelRuntimeScheduler.h"

#include "ZelLog.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeScheduler", __LINE__, __func__, __VA_ARGS__)

using PendingChain = ZelRuntimePendingChain;

namespace
{
/// Pending chains are made and freed thousands of times a second in
/// playback: each thread keeps a few freed ones for the next.
struct PendingChainCache
{
	static constexpr size_t kept = 64;
	PendingChain *first = nullptr;
	size_t count = 0;
	~PendingChainCache()
	{
		ended = true;
		for (PendingChain *next; first; first = next)
		{
			next = first->next;
			delete first;
		}
	}
	/// Set once the thread's cache is gone: chains freed later (by another
	/// thread-local's clean-up) are deleted at once.
	static constinit thread_local bool ended;
};
constinit thread_local bool PendingChainCache::ended = false;
thread_local PendingChainCache pendingChainCache;

PendingChain *makePendingChain()
{
	PendingChainCache &cache = pendingChainCache;
	if (!cache.first)
		return new PendingChain{};
	PendingChain *chain = cache.first;
	cache.first = chain->next;
	--cache.count;
	return chain;
}

/// Frees the chain's own array of the chains it waited for, and the chain.
void freePendingChain(PendingChain *chain)
{
	free(chain->ownedUpstream);
	*chain = PendingChain{};
	if (PendingChainCache::ended)
	{
		delete chain;
		return;
	}
	PendingChainCache &cache = pendingChainCache;
	if (cache.count >= PendingChainCache::kept)
	{
		delete chain;
		return;
	}
	chain->next = cache.first;
	cache.first = chain;
	++cache.count;
}
}

void ZelRuntimeEventRecord::reset(uint64_t id)
{
	eventId = id;
	chainCountKnown = finishedReported = ended = false;
	chainCount = runningCount = finishedCount = 0;
	memset(chainStates, 0, sizeof chainStates);
	moreChainStates.clear();
	dropPending();
}

void ZelRuntimeEventRecord::reserveChains(uint64_t count)
{
	if (count > inlineChains && count - inlineChains > moreChainStates.size())
		moreChainStates.resize(count - inlineChains, ChainNone);
}

void ZelRuntimeEventRecord::appendPending(ZelRuntimePendingChain *chain)
{
	chain->next = nullptr;
	if (pendingLast)
		pendingLast->next = chain;
	else
		pendingFirst = chain;
	pendingLast = chain;
	++pendingCount;
}

ZelRuntimePendingChain *ZelRuntimeEventRecord::takeReady(uint64_t index)
{
	ZelRuntimePendingChain *ready = nullptr, *readyLast = nullptr;
	ZelRuntimePendingChain *previous = nullptr;
	for (ZelRuntimePendingChain *chain = pendingFirst, *next; chain; chain = next)
	{
		next = chain->next;
		for (size_t i = 0; i < chain->upstreamCount; ++i)
			chain->waitingFor -= chain->upstream[i] == index;
		if (chain->waitingFor)
		{
			previous = chain;
			continue;
		}
		(previous ? previous->next : pendingFirst) = next;
		if (pendingLast == chain)
			pendingLast = previous;
		--pendingCount;
		chain->next = nullptr;
		(readyLast ? readyLast->next : ready) = chain;
		readyLast = chain;
	}
	return ready;
}

void ZelRuntimeEventRecord::dropPending()
{
	for (ZelRuntimePendingChain *chain = pendingFirst, *next; chain; chain = next)
	{
		next = chain->next;
		freePendingChain(chain);
	}
	pendingFirst = pendingLast = nullptr;
	pendingCount = 0;
}

void ZelRuntimeEventRecord::setMoreChain(uint64_t index, uint8_t state)
{
	if (index >= moreChainStates.size())
		moreChainStates.resize(index + 1, ChainNone);
	moreChainStates[index] = state;
}

void ZelRuntime_attachEventRecord(CompositionState *compositionState, void *storage)
{
	ZelRuntimeEventRecord *record = new (storage) ZelRuntimeEventRecord;
	record->inBlock = true;
	compositionState->event = record;
}

void ZelRuntime_detachEventRecord(CompositionState *compositionState)
{
	if (ZelRuntimeEventRecord *record = compositionState->event)
	{
		compositionState->event = nullptr;
		record->~ZelRuntimeEventRecord();
	}
}

namespace
{
ZelRuntimeScheduler *schedulerOf(CompositionState *compositionState, const char *caller)
{
	if (!compositionState || !compositionState->runtimeState || !compositionState->compositionIdentifier)
	{
		RUNTIME_LOG("Error: %s: no composition state or runtime state.", caller);
		return nullptr;
	}
	return &compositionState->runtimeState->getScheduler();
}

/// Schedules a chain worker (see zelScheduleChainWorker); `owned`, when
/// given, is `waits`, malloc'ed and handed over.
void scheduleChainOf(CompositionState *compositionState, ZelDispatchQueue chainQueue, void *context, ZelWorkerFunction worker,
					 uint64_t eventId, uint64_t chainIndex, const uint64_t *waits, size_t waitCount, uint64_t *owned)
{
	ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, "zelScheduleChainWorker");
	if (!scheduler || !worker)
	{
		free(owned);
		RUNTIME_LOG("Error: Chain %llu of event %llu can't be scheduled.", (unsigned long long)chainIndex, (unsigned long long)eventId);
		return;
	}
	if (!chainQueue)
		chainQueue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	scheduler->scheduleChain(ZelRuntime_recordForEvents(compositionState), compositionState->event, chainQueue, context, worker, eventId,
							 chainIndex, waits, waitCount, owned);
}

/// Event records are reused. Each thread keeps a few; an event's record is
/// usually made on the thread that fires it and freed on a pool thread, so
/// threads trade them in batches through a shared depot (one lock per batch).
struct Depot
{
	static constexpr size_t limit = 16384;
	std::mutex mutex;
	std::vector<ZelRuntimeEventRecord *> records;
};

Depot &depot()
{
	static Depot *shared = new Depot; // Never freed: threads may end during static destruction.
	return *shared;
}

struct FreeList
{
	static constexpr size_t batch = 32;
	std::vector<ZelRuntimeEventRecord *> records;
	~FreeList()
	{
		for (ZelRuntimeEventRecord *record : records)
			delete record;
	}
};
thread_local FreeList freeList;

ZelRuntimeEventRecord *newEventRecord(uint64_t eventId)
{
	std::vector<ZelRuntimeEventRecord *> &local = freeList.records;
	if (local.empty())
	{
		Depot &shared = depot();
		std::lock_guard<std::mutex> lock(shared.mutex);
		size_t take = std::min(FreeList::batch, shared.records.size());
		local.insert(local.end(), shared.records.end() - take, shared.records.end());
		shared.records.resize(shared.records.size() - take);
	}
	ZelRuntimeEventRecord *record;
	if (local.empty())
		record = new ZelRuntimeEventRecord;
	else
	{
		record = local.back();
		local.pop_back();
	}
	record->reset(eventId);
	return record;
}

void recycleEventRecord(ZelRuntimeEventRecord *record)
{
	std::vector<ZelRuntimeEventRecord *> &local = freeList.records;
	record->dropPending();
	local.push_back(record);
	if (local.size() < 2 * FreeList::batch)
		return;
	// Half goes to the depot, or is freed when the depot is full.
	auto surplus = local.end() - FreeList::batch;
	bool kept;
	{
		Depot &shared = depot();
		std::lock_guard<std::mutex> lock(shared.mutex);
		kept = shared.records.size() + FreeList::batch <= Depot::limit;
		if (kept)
			shared.records.insert(shared.records.end(), surplus, local.end());
	}
	if (!kept)
		for (auto extra = surplus; extra != local.end(); ++extra)
			delete *extra;
	local.erase(surplus, local.end());
}

/// The calling thread's shard of the sharded counts (threads take them in turn).
size_t countShardOfThread()
{
	static std::atomic<size_t> next{0};
	thread_local size_t shard = next.fetch_add(1, std::memory_order_relaxed) % ZelRuntimeShardedCounts::shardCount;
	return shard;
}

/// What a dispatched worker is handed besides its function and context: its
/// scheduler with the shard it is counted on in the pointer's low bits (the
/// scheduler is aligned to a cache line), so the thread that runs it counts
/// it down there without a lookup.
void *tagWithShard(ZelRuntimeScheduler *scheduler, size_t shard)
{
	return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(scheduler) | shard);
}

constexpr uintptr_t shardTagMask = ZelRuntimeShardedCounts::shardCount - 1;
static_assert((ZelRuntimeShardedCounts::shardCount & shardTagMask) == 0, "the shard count is a power of 2");
static_assert(alignof(ZelRuntimeScheduler) > shardTagMask, "a shard fits in the scheduler pointer's low bits");

ZelRuntimeEventShard &shardOf(ZelCompositionRecord *record, uint64_t eventId)
{
	return record->events.shards[eventId % ZelRuntimeEventTable::shardCount];
}

/// A thread's event ids grow one by one (see zelGetNextEventId), so within a
/// shard this spreads one thread's events without collisions; the ids of
/// other threads come from blocks elsewhere and probe on past any they meet.
size_t homeOf(const ZelRuntimeEventShard &shard, uint64_t eventId)
{
	return (eventId / ZelRuntimeEventTable::shardCount) & (shard.slots.size() - 1);
}

/// A slot whose event has gone: lookups go on past it, insertions may reuse it.
ZelRuntimeEventRecord *const gone = reinterpret_cast<ZelRuntimeEventRecord *>(uintptr_t(1));

/// A live record of the event in the shard (locked), or NULL.
ZelRuntimeEventRecord *lookUp(ZelRuntimeEventShard &shard, uint64_t eventId)
{
	if (shard.slots.empty())
		return nullptr;
	size_t mask = shard.slots.size() - 1;
	for (size_t i = homeOf(shard, eventId); shard.slots[i]; i = (i + 1) & mask)
		if (shard.slots[i] != gone && shard.slots[i]->eventId == eventId && !shard.slots[i]->ended)
			return shard.slots[i];
	return nullptr;
}

void place(ZelRuntimeEventShard &shard, ZelRuntimeEventRecord *event)
{
	size_t mask = shard.slots.size() - 1;
	size_t i = homeOf(shard, event->eventId);
	while (shard.slots[i] && shard.slots[i] != gone)
		i = (i + 1) & mask;
	if (shard.slots[i] == gone)
		--shard.gone;
	shard.slots[i] = event;
}

void insert(ZelRuntimeEventShard &shard, ZelRuntimeEventRecord *event)
{
	if ((shard.count + shard.gone + 1) * 2 > shard.slots.size())
	{
		// Grow when half full of events; otherwise only clear the gone slots.
		size_t size = std::max<size_t>(16, (shard.count + 1) * 4 > shard.slots.size() ? shard.slots.size() * 2 : shard.slots.size());
		std::vector<ZelRuntimeEventRecord *> old(size, nullptr);
		old.swap(shard.slots);
		shard.gone = 0;
		for (ZelRuntimeEventRecord *moved : old)
			if (moved && moved != gone)
				place(shard, moved);
	}
	place(shard, event);
	++shard.count;
}

void erase(ZelRuntimeEventShard &shard, ZelRuntimeEventRecord *event)
{
	size_t mask = shard.slots.size() - 1;
	for (size_t i = homeOf(shard, event->eventId); shard.slots[i]; i = (i + 1) & mask)
		if (shard.slots[i] == event)
		{
			shard.slots[i] = gone;
			++shard.gone;
			--shard.count;
			return;
		}
}
}

ZelRuntimeEventTable::~ZelRuntimeEventTable()
{
	for (ZelRuntimeEventShard &shard : shards)
		for (ZelRuntimeEventRecord *record : shard.slots)
			if (record != gone)
				delete record;
}

struct ZelRuntimeScheduler::Found
{
	std::unique_lock<std::mutex> lock;  ///< the shard's, for a record of the table
	std::unique_lock<ZelRuntimeRecordLock> ownLock;  ///< the record's own, for one in a block
	ZelRuntimeEventRecord *event;
	void unlock()
	{
		if (lock.owns_lock())
			lock.unlock();
		if (ownLock.owns_lock())
			ownLock.unlock();
	}
};

ZelRuntimeScheduler::Found ZelRuntimeScheduler::find(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, bool create)
{
	if (own)
	{
		std::unique_lock<ZelRuntimeRecordLock> ownLock(own->guard);
		if (own->active ? !own->ended && own->eventId == eventId : create)
		{
			if (!own->active)
			{
				// A record in a block is made for the block's one event (ZelRuntime_attachEventRecord) and
				// becomes active once: it is as new here, and only needs the event's id.
				own->eventId = eventId;
				own->active = true;
				own->countShard = countShardOfThread();
				countUp(own->countShard, &ZelRuntimeShardedCounts::Totals::events);
			}
			return Found{{}, std::move(ownLock), own};
		}
		// An ended event, or another one: the table has it, if anyone.
	}
	ZelRuntimeEventShard &shard = shardOf(record, eventId);
	std::unique_lock<std::mutex> lock(shard.mutex);
	if (ZelRuntimeEventRecord *event = lookUp(shard, eventId))
		return Found{std::move(lock), {}, event};
	if (!create)
		return Found{std::move(lock), {}, nullptr};
	ZelRuntimeEventRecord *event = newEventRecord(eventId);
	event->countShard = countShardOfThread();
	insert(shard, event);
	countUp(event->countShard, &ZelRuntimeShardedCounts::Totals::events);
	return Found{std::move(lock), {}, event};
}

namespace
{
/// The scheduler whose dispatched worker the calling thread runs now (NULL outside one), and that worker.
constinit thread_local ZelRuntimeScheduler *runningWorkerOf = nullptr;
/// The worker function the calling thread runs for that scheduler.
constinit thread_local ZelWorkerFunction runningWorker = nullptr;
/// Inside a ZelRuntimeScheduler::Finishing scope.
constinit thread_local bool finishingWorker = false;
/// The calling thread's innermost RunHere scope (NULL outside one).
constinit thread_local ZelRuntimeScheduler::RunHere *runHere = nullptr;
/// A worker kept by a RunHere scope: what runDispatched would be given.
struct KeptWorker
{
	void *taggedScheduler;
	ZelWorkerFunction worker;
	void *context;
};
/// The workers kept by the calling thread's scopes, the innermost's last.
/// Never shrinks, so a thread's runs allocate nothing once it has kept its most.
thread_local std::vector<KeptWorker> keptWorkers;
}

ZelRuntimeScheduler::RunHere::RunHere(CompositionState *compositionState, uint64_t eventId)
	: owner(schedulerOf(compositionState, "RunHere")), record(owner ? ZelRuntime_recordForEvents(compositionState) : nullptr),
	  eventId(eventId), outer(runHere), base(keptWorkers.size())
{
	runHere = this;
}

ZelRuntimeScheduler::RunHere::~RunHere()
{
	drain();
	runHere = outer;
}

void ZelRuntimeScheduler::RunHere::drain()
{
	// A kept worker's own scopes keep and run theirs above this scope's, and
	// are gone (back to their base) before it returns.
	for (size_t next = base; next < keptWorkers.size(); ++next)
	{
		KeptWorker kept = keptWorkers[next];  // a copy: running it may grow the vector
		runDispatched(kept.taggedScheduler, reinterpret_cast<void *>(kept.worker), kept.context);
	}
	keptWorkers.resize(base);
}

size_t ZelRuntimeWorkerCosts::home(ZelWorkerFunction worker)
{
	uint64_t key = reinterpret_cast<uintptr_t>(worker);
	return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 54) % slotCount;
}

void ZelRuntimeWorkerCosts::record(ZelWorkerFunction worker, uint64_t nanoseconds)
{
	if (!worker)
		return;
	uint32_t sample = static_cast<uint32_t>(std::min<uint64_t>(nanoseconds, unknown - 1));
	for (size_t i = 0, at = home(worker); i < probeLength; ++i, at = (at + 1) % slotCount)
	{
		Slot &slot = slots[at];
		ZelWorkerFunction held = slot.worker.load(std::memory_order_acquire);
		if (!held && slot.worker.compare_exchange_strong(held, worker, std::memory_order_acq_rel))
			held = worker;
		if (held != worker)
			continue;
		uint32_t average = slot.nanoseconds.load(std::memory_order_relaxed);
		// An eighth of each new run: one long run (a first one, a wait) keeps the worker long for a while.
		uint32_t next = average == unknown ? sample : static_cast<uint32_t>((uint64_t(average) * 7 + sample) / 8);
		slot.nanoseconds.store(next, std::memory_order_relaxed);
		return;
	}
}

bool ZelRuntimeWorkerCosts::isShort(ZelWorkerFunction worker) const
{
	for (size_t i = 0, at = home(worker); worker && i < probeLength; ++i, at = (at + 1) % slotCount)
	{
		const Slot &slot = slots[at];
		ZelWorkerFunction held = slot.worker.load(std::memory_order_acquire);
		if (!held)
			return false;
		if (held == worker)
			return slot.nanoseconds.load(std::memory_order_relaxed) < shortRun;
	}
	return false;
}

void ZelRuntimeScheduler::runDispatched(void *taggedScheduler, void *function, void *workerContext)
{
	uintptr_t tagged = reinterpret_cast<uintptr_t>(taggedScheduler);
	ZelRuntimeScheduler *scheduler = reinterpret_cast<ZelRuntimeScheduler *>(tagged & ~shardTagMask);
	ZelRuntimeScheduler *outer = runningWorkerOf;
	ZelWorkerFunction outerWorker = runningWorker;
	auto worker = reinterpret_cast<ZelWorkerFunction>(function);
	runningWorkerOf = scheduler;
	runningWorker = worker;
	auto start = std::chrono::steady_clock::now();
	worker(workerContext);
	auto took = std::chrono::steady_clock::now() - start;
	runningWorkerOf = outer;
	runningWorker = outerWorker;
	// The worker's last step may have ended the event, but not this scheduler: it waits for this count.
	scheduler->costs.record(worker, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
	scheduler->workerReturned(tagged & shardTagMask);
}

void ZelRuntimeScheduler::dispatchWorker(ZelDispatchQueue queue, void *context, ZelWorkerFunction worker, bool lastOfCaller,
										 ZelCompositionRecord *record, uint64_t eventId)
{
	size_t shard = countShardOfThread();
	countUp(shard, &ZelRuntimeShardedCounts::Totals::workers);
	if (RunHere *here = runHere; here && record && here->keeps(this, record, eventId))
	{
		keptWorkers.push_back({tagWithShard(this, shard), worker, context});
		return;
	}
	// A plain function rather than a block: a block with these three captures would be allocated per worker.
	(lastOfCaller ? zel::dispatch::asyncFunctionOnReturn : ZelDispatch_asyncFunction)(queue, runDispatched, tagWithShard(this, shard),
																						 reinterpret_cast<void *>(worker), context);
}

bool ZelRuntimeScheduler::nextQueuedWorkerIs(ZelWorkerFunction worker, void **context)
{
	return zel::dispatch::nextOnCurrentQueueIs(runDispatched, reinterpret_cast<const void *>(worker), context);
}

void ZelRuntimeScheduler::workerReturned(size_t shard)
{
	countDown(shard, &ZelRuntimeShardedCounts::Totals::workers);
}

void ZelRuntimeScheduler::countDown(size_t shard, std::atomic<uint64_t> ZelRuntimeShardedCounts::Totals::*count)
{
	ZelRuntimeShardedCounts::Shard &line = counts.shards[shard];
	std::atomic<uint64_t> &downs = line.down.totals.*count;
	// A waiter that sees the runtime idle may destroy it at once, so it first
	// waits until no count down is busy: this one is marked busy in the same
	// step that counts it, and the last touch of the scheduler here is the
	// step that clears the mark. Both are on this shard's line of downs,
	// which only the threads ending its things write.
	uint64_t total = (downs.fetch_add(ZelRuntimeShardedCounts::downStep + 1, std::memory_order_seq_cst) >> ZelRuntimeShardedCounts::busyBits) + 1;
	// The step that balances the shard (which the whole count's step to 0
	// is) wakes the waiters, if any: a waiter counts itself in idleWaiters
	// before it reads the counts, so either it reads this step or this step
	// reads it. Of several threads counting down one shard at once, the last
	// sees the balance. Without waiters the line of ups is not read, so the
	// thread that counts up keeps it.
	if (idleWaiters.load(std::memory_order_seq_cst) > 0 && (line.up.totals.*count).load(std::memory_order_seq_cst) == total)
	{
		std::lock_guard<std::mutex> lock(idleMutex);
		idleCondition.notify_all();
	}
	downs.fetch_sub(1, std::memory_order_seq_cst);
}

void ZelRuntimeScheduler::triggerWorkerScheduled(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, uint64_t chainCount)
{
	uint64_t before = chainCount;
	{
		Found found = find(record, own, eventId, true);
		ZelRuntimeEventRecord &event = *found.event;
		if (event.chainCountKnown)
			before = event.chainCount;
		event.chainCountKnown = true;
		event.chainCount = chainCount;
		// No chain of the event runs yet, so nobody waits while this allocates.
		event.reserveChains(chainCount);
	}
	if (before != chainCount)
		RUNTIME_LOG("Warning: Event %llu of \"%s\" scheduled again with %llu chains (was %llu).", (unsigned long long)eventId,
					record->identifier.c_str(), (unsigned long long)chainCount, (unsigned long long)before);
}

void ZelRuntimeScheduler::scheduleChain(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, ZelDispatchQueue queue, void *context,
										ZelWorkerFunction worker, uint64_t eventId, uint64_t chainIndex, const uint64_t *upstream,
										size_t upstreamCount, uint64_t *owned)
{
	// Made before the lock, so that the locked part allocates nothing; dropped after it when the chain runs at once.
	struct Drop
	{
		void operator()(PendingChain *chain) const { freePendingChain(chain); }
	};
	std::unique_ptr<PendingChain, Drop> waiting;
	if (upstream && upstreamCount)
	{
		waiting.reset(makePendingChain());
		*waiting = PendingChain{nullptr, chainIndex, 0, upstream, upstreamCount, owned, queue, context, worker};
	}
	else
		free(owned);
	bool again;
	bool runNow = true;
	{
		Found found = find(record, own, eventId, true);
		ZelRuntimeEventRecord &event = *found.event;
		again = event.chain(chainIndex) != ZelRuntimeEventRecord::ChainNone;
		if (waiting)
			for (size_t i = 0; i < upstreamCount; ++i)
				waiting->waitingFor += !event.isFinished(upstream[i]);
		if (waiting && waiting->waitingFor)
		{
			event.appendPending(waiting.release());
			runNow = false;
		}
		else
			event.setRunning(chainIndex);
	}
	if (again)
		RUNTIME_LOG("Warning: Chain %llu of event %llu in \"%s\" scheduled more than once.", (unsigned long long)chainIndex,
					(unsigned long long)eventId, record->identifier.c_str());
	// Scheduled as the last steps of a worker of this scheduler, or by one
	// that is short itself (a trigger worker before its inline chain, say),
	// a short chain waits for its thread.
	if (runNow)
		dispatchWorker(queue, context, worker,
					   runningWorkerOf == this && costs.isShort(worker) && (finishingWorker || costs.isShort(runningWorker)), record, eventId);
}

ZelRuntimeScheduler::Finishing::Finishing() : outer(finishingWorker)
{
	finishingWorker = true;
}

ZelRuntimeScheduler::Finishing::~Finishing()
{
	finishingWorker = outer;
}

void ZelRuntimeScheduler::chainGranted(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, uint64_t chainIndex)
{
	find(record, own, eventId, true).event->setRunning(chainIndex);
}

void ZelRuntimeScheduler::chainReturned(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, uint64_t chainIndex)
{
	PendingChain *ready = nullptr;
	ZelRuntimeEventRecord *ended = nullptr;
	bool report = false;
	size_t leftWaiting = 0;
	uint64_t chainCount = 0;
	{
		Found found = find(record, own, eventId, false);
		if (!found.event)
		{
			found.unlock();
			RUNTIME_LOG("Error: Chain %llu returned threads for event %llu of \"%s\", which isn't running.", (unsigned long long)chainIndex,
						(unsigned long long)eventId, record->identifier.c_str());
			return;
		}
		ZelRuntimeEventRecord &event = *found.event;
		// A chain that returns twice releases the chains that wait for it once.
		bool first = !event.isFinished(chainIndex);
		event.setFinished(chainIndex);
		if (first && event.pendingFirst)
		{
			ready = event.takeReady(chainIndex);
			for (PendingChain *chain = ready; chain; chain = chain->next)
				event.setRunning(chain->chainIndex);
		}
		if (event.chainCountKnown && event.finishedCount >= event.chainCount && event.pendingFirst)
		{
			leftWaiting = event.pendingCount;
			chainCount = event.chainCount;
		}
		if (event.isDone(false))
		{
			event.ended = true;
			ended = &event;
			report = !event.finishedReported;
		}
	}
	if (leftWaiting)
		RUNTIME_LOG("Error: Event %llu of \"%s\" ran its %llu chains but %zu still wait.", (unsigned long long)eventId,
					record->identifier.c_str(), (unsigned long long)chainCount, leftWaiting);
	// A chain worker returns its threads as its last step, so the last chain
	// it makes ready can wait for this thread rather than wake another, and
	// so can the others whose runs are known to be short: they then run one
	// after another on it, unless free threads take them first. The others
	// get threads of their own at once. The worker has returned before any
	// of them runs, so nothing of it can be waiting for them.
	bool tail = runningWorkerOf == this;
	for (PendingChain *chain = ready, *next; chain; chain = next)
	{
		next = chain->next;
		dispatchWorker(chain->queue, chain->context, chain->worker, tail && (!next || costs.isShort(chain->worker)), record, eventId);
		freePendingChain(chain);
	}
	if (ended)
		finishEvent(record, ended, report);
}

void ZelRuntimeScheduler::triggerWorkerReturned(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId)
{
	ZelRuntimeEventRecord *ended = nullptr;
	bool report = false;
	{
		// A trigger worker whose event was never scheduled through the runtime has nothing to end.
		Found found = find(record, own, eventId, false);
		if (found.event && found.event->isDone(true))
		{
			found.event->ended = true;
			ended = found.event;
			report = !found.event->finishedReported;
		}
	}
	if (ended)
		finishEvent(record, ended, report);
}

void ZelRuntimeScheduler::finishEvent(ZelCompositionRecord *record, ZelRuntimeEventRecord *event, bool report)
{
	uint64_t eventId = event->eventId;
	// Everything the end does comes before the record goes: once the event is
	// no longer counted, a waiter may tear the composition down.
	ZelRuntime_forgetSpunOffEvent(ZelRuntime_compositionContextOf(record, runtimeState), eventId);
	if (report)
		if (ZelRuntimeTelemetrySink *sink = runtimeState->getTelemetrySink())
			sink->eventFinished(record->identifier.c_str(), eventId);
	size_t countShard = event->countShard;
	// A record in a block stays there (ended) until the block goes.
	if (!event->inBlock)
	{
		{
			ZelRuntimeEventShard &shard = shardOf(record, eventId);
			std::lock_guard<std::mutex> lock(shard.mutex);
			erase(shard, event);
		}
		recycleEventRecord(event);
	}
	countDown(countShard, &ZelRuntimeShardedCounts::Totals::events);
}

void ZelRuntimeScheduler::eventFinishedReported(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId)
{
	Found found = find(record, own, eventId, false);
	if (found.event)
		found.event->finishedReported = true;
}

template <class Predicate>
bool ZelRuntimeScheduler::waitFor(ZelDispatchTime deadline, Predicate done)
{
	std::unique_lock<std::mutex> lock(idleMutex);
	idleWaiters.fetch_add(1, std::memory_order_seq_cst);
	bool result = true;
	while (!done())
	{
		ZelDispatchTime now = ZelDispatch_now();
		if (deadline != ZelDispatchTimeForever && now >= deadline)
		{
			result = false;
			break;
		}
		if (deadline == ZelDispatchTimeForever)
			idleCondition.wait(lock);
		else
			idleCondition.wait_for(lock, std::chrono::nanoseconds(deadline - now));
	}
	idleWaiters.fetch_sub(1, std::memory_order_seq_cst);
	lock.unlock();
	// The steps to 0 that made the runtime idle may still be under way.
	while (result && !counts.isQuiet())
		std::this_thread::yield();
	return result;
}

bool ZelRuntimeScheduler::waitUntilNoWorkersRunning(ZelDispatchTime deadline)
{
	return waitFor(deadline, [this] { return getWorkersRunning() == 0; });
}

bool ZelRuntimeScheduler::waitUntilNoEventsInFlight(ZelDispatchTime deadline)
{
	return waitFor(deadline, [this] { return isIdle(); });
}

extern "C" {

void *zelCreateTriggerWorkerContext(CompositionState *compositionState, void *dataCopy, uint64_t *eventIdPtr)
{
	ZelTriggerWorkerContext *context = static_cast<ZelTriggerWorkerContext *>(malloc(sizeof(ZelTriggerWorkerContext)));
	if (!context)
		return nullptr;
	context->compositionState = compositionState;
	context->dataCopy = dataCopy;
	context->eventIdPtr = eventIdPtr;
	return context;
}

void zelFreeTriggerWorkerContext(void *triggerWorkerContext)
{
	ZelTriggerWorkerContext *context = static_cast<ZelTriggerWorkerContext *>(triggerWorkerContext);
	if (!context)
		return;
	free(context->dataCopy);
	free(context->eventIdPtr);
	free(context);
}

void zelScheduleTriggerWorker(CompositionState *compositionState, ZelDispatchQueue triggerQueue, void *context,
							  ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
							  uint64_t chainCount)
{
	(void)minThreadsNeeded;
	(void)maxThreadsNeeded;
	if (!worker)
	{
		RUNTIME_LOG("Error: No trigger worker to schedule.");
		return;
	}
	ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__);
	if (scheduler)
		scheduler->triggerWorkerScheduled(ZelRuntime_recordForEvents(compositionState), compositionState->event, eventId, chainCount);
	if (!triggerQueue)
	{
		RUNTIME_LOG("Error: No trigger queue; the trigger worker runs on the default global queue.");
		triggerQueue = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	}
	if (scheduler)
		scheduler->dispatchWorker(triggerQueue, context, worker, false, ZelRuntime_recordForEvents(compositionState), eventId);
	else
		ZelDispatch_async(triggerQueue, [worker, context] { worker(context); });
}

ZelDispatchGroup zelGetTriggerWorkersScheduled(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return nullptr;
	}
	return compositionState->runtimeState->getTriggerWorkersGroup();
}

void zelScheduleChainWorker(CompositionState *compositionState, ZelDispatchQueue chainQueue, void *context,
							ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
							uint64_t chainIndex, uint64_t *upstreamChainIndices, size_t upstreamChainIndicesCount)
{
	(void)minThreadsNeeded;
	(void)maxThreadsNeeded;
	scheduleChainOf(compositionState, chainQueue, context, worker, eventId, chainIndex, upstreamChainIndices, upstreamChainIndicesCount,
					upstreamChainIndices);
}


void zelGrantThreadsToChain(CompositionState *compositionState, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId, uint64_t chainIndex)
{
	(void)minThreadsNeeded;
	(void)maxThreadsNeeded;
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->chainGranted(ZelRuntime_recordForEvents(compositionState), compositionState->event, eventId, chainIndex);
}

void zelGrantThreadsToSubcomposition(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex, const char *subcompositionIdentifier)
{
	// Threads are lent to the instance for bookkeeping only; nothing to hold back.
	(void)compositionState;
	(void)eventId;
	(void)chainIndex;
	(void)subcompositionIdentifier;
}

void zelReturnThreadsForChainWorker(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)
{
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->chainReturned(ZelRuntime_recordForEvents(compositionState), compositionState->event, eventId, chainIndex);
}

void zelReturnThreadsForTriggerWorker(CompositionState *compositionState, uint64_t eventId)
{
	if (ZelRuntimeScheduler *scheduler = schedulerOf(compositionState, __func__))
		scheduler->triggerWorkerReturned(ZelRuntime_recordForEvents(compositionState), compositionState->event, eventId);
}

bool zelIsPaused(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return false;
	}
	return compositionState->runtimeState->isPaused();
}

bool zelWaitWhilePaused(CompositionState *compositionState)
{
	if (!compositionState || !compositionState->runtimeState)
	{
		RUNTIME_LOG("Error: No composition state or runtime state.");
		return true;
	}
	return compositionState->runtimeState->waitWhilePaused();
}

}

void zel::runtime::scheduleChainWorker(CompositionState *compositionState, ZelDispatchQueue chainQueue, void *context, ZelWorkerFunction worker,
									   uint64_t eventId, uint64_t chainIndex, const uint64_t *waits, size_t waitCount)
{
	scheduleChainOf(compositionState, chainQueue, context, worker, eventId, chainIndex, waits, waitCount, nullptr);
}
