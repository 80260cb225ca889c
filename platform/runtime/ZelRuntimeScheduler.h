#pragma once
/**
 * Scheduling of trigger and chain workers, the end of events, and pause.
 *
 * Every event is known by (composition, event id): a subcomposition's event
 * reuses its parent's id under its own identifier, and its chains are
 * numbered from 0 again. The runtime keeps one record per such key, in the
 * block of the composition state made for the event when there is one (see
 * ZelRuntime_attachEventRecord), else in the composition's own table, from
 * zelScheduleTriggerWorker (which gives the number of chains) until the event ends:
 *   - when every chain has returned its threads, or
 *   - when the trigger worker returns its own threads without running a chain
 *     (an event with no chains, or one dropped while paused).
 * At its end the runtime reports "event finished" to telemetry, unless the
 * generated code has reported it already (zelSendEventFinished).
 *
 * The runtime also counts the workers it has handed to a queue and that have
 * not returned yet. An event counts as ended before its last worker has
 * returned (the worker still releases its contexts and its composition state
 * after that), so whoever tears a composition down waits for both: no event
 * in flight and no worker running (waitUntilNoEventsInFlight).
 *
 * A chain runs once all the chains it waits for, of the same event in the
 * same composition, have returned their threads; a chain that waits for a
 * chain not yet scheduled waits until that one has run too. Thread grants are
 * kept as bookkeeping only: the pool grows as work arrives, so budgets never
 * hold a chain back.
 *
 * A chain worker returns its threads (zelReturnThreadsForChainWorker) as the
 * last thing it does, and waits for none of the chains that this releases.
 * When it runs as a worker this scheduler dispatched, the last chain its
 * return makes ready is queued to run on the same thread once the worker
 * has returned (unless a free thread takes it first), and no thread is woken
 * for it: on this machine a wake-up costs more than most chains. So are the
 * other chains it makes ready, and those it schedules just before (see
 * Finishing), whose workers are known to be short (their runs so far
 * averaged under ZelRuntimeWorkerCosts::shortRun), and the short chains a
 * worker that is short itself schedules (a trigger worker's first chains,
 * before its inline chain); the rest get threads of their own at once, so
 * that long work still runs side by side. A chain short on average can be
 * long once and hold up those queued behind it with the nodes they keep
 * locked: an event that has to wait for a node lock takes every such
 * promise back first (ZelRuntimeNodeLocks.cc, zel::dispatch::WaitingForOthers).
 *
 * Scheduling calls never block. Any thread.
 */

#include "ZelBriefLock.h"
#include "ZelDispatch.h"
#include "ZelRuntimeCompositionState.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

typedef void (*ZelWorkerFunction)(void *context);

/// The record made by zelCreateTriggerWorkerContext; the worker reads its
/// fields in this order.
struct ZelTriggerWorkerContext
{
	CompositionState *compositionState;
	void *dataCopy;
	uint64_t *eventIdPtr;
};

extern "C" {

/// A malloc'ed ZelTriggerWorkerContext. It takes over `dataCopy` and `eventIdPtr` (both malloc'ed, dataCopy may be NULL).
void *zelCreateTriggerWorkerContext(CompositionState *compositionState, void *dataCopy, uint64_t *eventIdPtr);
/// Frees the context with its value copy and event-id box (not the composition state).
void zelFreeTriggerWorkerContext(void *triggerWorkerContext);

/// Runs worker(context) once on `triggerQueue` (the default global queue,
/// logged, when it is NULL) and records the event with its chain count.
/// Threads -1 and -1 mean threads lent by a parent. Never blocks.
void zelScheduleTriggerWorker(CompositionState *compositionState, ZelDispatchQueue triggerQueue, void *context,
							  ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
							  uint64_t chainCount);
/// The runtime's group of trigger workers that are scheduled and not yet finished.
ZelDispatchGroup zelGetTriggerWorkersScheduled(CompositionState *compositionState);
/// Runs worker(context) once on `chainQueue` after the listed chains of this
/// event have returned their threads. Takes over the malloc'ed upstream array.
void zelScheduleChainWorker(CompositionState *compositionState, ZelDispatchQueue chainQueue, void *context,
							ZelWorkerFunction worker, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId,
							uint64_t chainIndex, uint64_t *upstreamChainIndices, size_t upstreamChainIndicesCount);
/// The chain runs inline on the trigger worker's thread.
void zelGrantThreadsToChain(CompositionState *compositionState, int minThreadsNeeded, int maxThreadsNeeded, uint64_t eventId, uint64_t chainIndex);
void zelGrantThreadsToSubcomposition(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex, const char *subcompositionIdentifier);
void zelReturnThreadsForChainWorker(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex);
void zelReturnThreadsForTriggerWorker(CompositionState *compositionState, uint64_t eventId);

/// True while the runtime state is paused or stopping. False (logged) without a runtime state.
bool zelIsPaused(CompositionState *compositionState);
/// For a start event: blocks while the runtime state is paused. True once it
/// is not paused; false when it is stopping (the event is then dropped). True
/// (logged) without a runtime state, as zelIsPaused lets such an event run.
bool zelWaitWhilePaused(CompositionState *compositionState);

}

namespace zel::runtime
{
/// As zelScheduleChainWorker, for the event engine, whose chain tables
/// outlive every event: `waits` (the chains it waits for) is only borrowed,
/// so scheduling a chain allocates nothing but, when it has to wait, a
/// record from the calling thread's cache.
void scheduleChainWorker(CompositionState *compositionState, ZelDispatchQueue chainQueue, void *context, ZelWorkerFunction worker,
						 uint64_t eventId, uint64_t chainIndex, const uint64_t *waits, size_t waitCount);
}

class ZelRuntimeState;
struct ZelCompositionRecord;

/// The lock of an event's record, held for a few instructions at a time.
using ZelRuntimeRecordLock = zel::base::BriefLock;

/// A chain that waits for others of its event, in its record's list of waiting chains.
struct ZelRuntimePendingChain
{
	ZelRuntimePendingChain *next;
	uint64_t chainIndex;
	/// Entries of `upstream` whose chains have not returned yet.
	size_t waitingFor;
	/// The chains it waits for: `ownedUpstream` when the scheduling call
	/// handed its array over, or else the caller's, which outlives the event
	/// (a generated table).
	const uint64_t *upstream;
	size_t upstreamCount;
	uint64_t *ownedUpstream;  ///< malloc'ed; freed with the pending chain
	ZelDispatchQueue queue;
	void *context;
	ZelWorkerFunction worker;
};

/// One event of one composition, from its first scheduling call to its end.
/// Either kept in the composition's event table (from a free list), or in the
/// block of the composition state made for the event (ZelRuntime_attachEventRecord).
struct ZelRuntimeEventRecord
{
	enum ChainState : uint8_t
	{
		ChainNone = 0,
		ChainRunning = 1,
		ChainFinished = 2,
	};

	uint64_t eventId = 0;
	/// The shard of the counts that counts the event.
	size_t countShard = 0;
	uint64_t chainCount = 0;
	size_t runningCount = 0;
	size_t finishedCount = 0;
	bool chainCountKnown = false;
	bool finishedReported = false;
	bool ended = false;
	/// In a state's block: counted from its first scheduling call (until then, and once ended, the table is asked).
	bool inBlock = false;
	bool active = false;
	/// Guards a record in a block (a table's records are guarded by their shard).
	ZelRuntimeRecordLock guard;
	/// The chains that wait, in the order they were scheduled. They are made
	/// and freed by the scheduling calls outside the record's lock.
	ZelRuntimePendingChain *pendingFirst = nullptr;
	ZelRuntimePendingChain *pendingLast = nullptr;
	size_t pendingCount = 0;

	ZelRuntimeEventRecord() = default;
	ZelRuntimeEventRecord(const ZelRuntimeEventRecord &) = delete;
	ZelRuntimeEventRecord &operator=(const ZelRuntimeEventRecord &) = delete;
	~ZelRuntimeEventRecord() { dropPending(); }
	void reset(uint64_t id);
	/// Room for the states of `count` chains, so that marking them allocates nothing.
	void reserveChains(uint64_t count);
	void appendPending(ZelRuntimePendingChain *chain);
	/// Takes the chains that waited for `index` only, which has just returned, out of the list, in their order.
	ZelRuntimePendingChain *takeReady(uint64_t index);
	/// Frees the chains that still wait (a record that goes with chains waiting).
	void dropPending();
	uint8_t chain(uint64_t index) const
	{
		if (index < inlineChains)
			return chainStates[index];
		return index - inlineChains < moreChainStates.size() ? moreChainStates[index - inlineChains] : uint8_t(ChainNone);
	}
	void setChain(uint64_t index, uint8_t state)
	{
		if (index < inlineChains)
			chainStates[index] = state;
		else
			setMoreChain(index - inlineChains, state);
	}
	bool isFinished(uint64_t index) const { return chain(index) == ChainFinished; }
	void setRunning(uint64_t index)
	{
		if (chain(index) != ChainRunning)
			++runningCount;
		setChain(index, ChainRunning);
	}
	void setFinished(uint64_t index)
	{
		uint8_t state = chain(index);
		if (state == ChainRunning)
			--runningCount;
		if (state != ChainFinished)
			++finishedCount;
		setChain(index, ChainFinished);
	}
	/// True when nothing of the event runs or waits any more.
	bool isDone(bool triggerWorkerReturned) const
	{
		if (runningCount || pendingFirst)
			return false;
		if (triggerWorkerReturned)
			return true;
		if (chainCountKnown)
			return finishedCount >= chainCount;
		return finishedCount > 0;
	}

private:
	/// Chain states by index: the first few in place, so a record needs no allocation.
	static constexpr size_t inlineChains = 16;
	uint8_t chainStates[inlineChains] = {};
	std::vector<uint8_t> moreChainStates;
	/// setChain beyond the first few (the vector grows as needed).
	void setMoreChain(uint64_t index, uint8_t state);
};

/// Makes `storage` (sizeof(ZelRuntimeEventRecord) bytes, suitably aligned, in
/// the same block as `compositionState`, so that it lives as long as the
/// state) the record of the one event the state is made for: the scheduling
/// calls for that event then keep their bookkeeping there, without a table
/// or a lock shared with other events. Call before the event's first
/// scheduling call, and ZelRuntime_detachEventRecord before the block goes.
void ZelRuntime_attachEventRecord(CompositionState *compositionState, void *storage);
void ZelRuntime_detachEventRecord(CompositionState *compositionState);

/// One shard of a composition's events in flight, on a cache line of its own:
/// an open-addressing table by event id (thousands of events may be queued).
struct alignas(64) ZelRuntimeEventShard
{
	std::mutex mutex;
	std::vector<ZelRuntimeEventRecord *> slots;
	size_t count = 0;  ///< events in the table
	size_t gone = 0;   ///< slots of events that have left
};

/// The events in flight of one composition (kept in its ZelCompositionRecord).
/// Events of different shards share no lock; consecutive event ids fall in different shards.
struct ZelRuntimeEventTable
{
	static constexpr size_t shardCount = 32;
	ZelRuntimeEventShard shards[shardCount];
	ZelRuntimeEventTable() = default;
	ZelRuntimeEventTable(const ZelRuntimeEventTable &) = delete;
	ZelRuntimeEventTable &operator=(const ZelRuntimeEventTable &) = delete;
	~ZelRuntimeEventTable();
};

/// Two counts that many threads change at once (events in flight and
/// workers running), spread over shards. Each count is kept as two totals
/// that only grow: things counted up and things counted down. A thing is
/// counted up on the shard of the thread that schedules it (threads take
/// shards in turn), and down on that same shard by whichever thread ends it,
/// so no shard has more downs than ups. Ups and downs sit on lines of their
/// own: the thread that fires and the one that runs the worker each write
/// their own line, and threads that fire at once write different lines.
/// A reader adds up all the downs first and then all the ups: every down it
/// sees has its up seen too, so the difference is never below 0 and never 0
/// while something counted stays counted throughout the read.
struct ZelRuntimeShardedCounts
{
	static constexpr size_t shardCount = 16;
	/// Two lines apart, so that a processor fetching lines in pairs does not tie them together.
	static constexpr size_t lineSize = 128;
	/// A total of downs also holds, in its low bits, the count downs on it
	/// still under way (see ZelRuntimeScheduler::countDown): one step of
	/// `downStep + 1` counts one down and marks it busy.
	static constexpr unsigned busyBits = 16;
	static constexpr uint64_t downStep = uint64_t(1) << busyBits;
	static constexpr uint64_t busyMask = downStep - 1;
	struct Totals
	{
		std::atomic<uint64_t> events{0};
		std::atomic<uint64_t> workers{0};
	};
	struct alignas(lineSize) Ups
	{
		Totals totals;
	};
	struct alignas(lineSize) Downs
	{
		Totals totals;
	};
	struct Shard
	{
		Ups up;
		Downs down;
	};
	Shard shards[shardCount];
	/// True once no count down is still under way.
	bool isQuiet() const
	{
		for (const Shard &shard : shards)
			if ((shard.down.totals.events.load(std::memory_order_seq_cst) | shard.down.totals.workers.load(std::memory_order_seq_cst)) & busyMask)
				return false;
		return true;
	}
	uint64_t sum(std::atomic<uint64_t> Totals::*count) const
	{
		uint64_t downs = 0, ups = 0;
		for (const Shard &shard : shards)
			downs += (shard.down.totals.*count).load(std::memory_order_seq_cst) >> busyBits;
		for (const Shard &shard : shards)
			ups += (shard.up.totals.*count).load(std::memory_order_seq_cst);
		return ups - downs;
	}
};

/// How long the workers of one runtime took to run, a moving average per
/// worker function (a generated chain or trigger worker), for telling short
/// work from long. A fixed table: a worker that finds no slot is never known
/// as short. Any thread, without a lock; an update lost to a race only delays
/// the average.
class ZelRuntimeWorkerCosts
{
public:
	/// A run under this is short: several of them in a row on one thread
	/// cost less than a wake-up each.
	static constexpr uint32_t shortRun = 50000;  // nanoseconds

	void record(ZelWorkerFunction worker, uint64_t nanoseconds);
	/// True when the worker has run before and its runs averaged under shortRun.
	bool isShort(ZelWorkerFunction worker) const;

private:
	static constexpr size_t slotCount = 1024;
	static constexpr size_t probeLength = 16;
	static constexpr uint32_t unknown = UINT32_MAX;
	struct Slot
	{
		std::atomic<ZelWorkerFunction> worker{nullptr};
		std::atomic<uint32_t> nanoseconds{unknown};
	};
	static size_t home(ZelWorkerFunction worker);
	Slot slots[slotCount];
};

/// The per-runtime-state bookkeeping behind the functions above. Each
/// event's record lives in its composition state's block, or else in its
/// composition's event table (from a per-thread free list); the only state
/// shared by all events is two sharded counts.
class ZelRuntimeScheduler
{
public:
	explicit ZelRuntimeScheduler(ZelRuntimeState *runtimeState) : runtimeState(runtimeState) {}

	// `own` is the state's record in its block (NULL when it has none).
	void triggerWorkerScheduled(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, uint64_t chainCount);
	/// `upstream` (`upstreamCount` chains) is read and kept while the chain
	/// waits; `owned`, when given, is the same array, freed once the chain
	/// no longer needs it (at once when it needn't wait).
	void scheduleChain(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, ZelDispatchQueue queue, void *context,
					   ZelWorkerFunction worker, uint64_t eventId, uint64_t chainIndex, const uint64_t *upstream, size_t upstreamCount,
					   uint64_t *owned);
	void chainGranted(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, uint64_t chainIndex);
	void chainReturned(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, uint64_t chainIndex);
	void triggerWorkerReturned(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId);
	/// Notes that "event finished" was reported for the event, so its end reports nothing more.
	void eventFinishedReported(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId);

	/// Events scheduled and not yet ended, in all compositions.
	size_t getEventsInFlight() const { return counts.sum(&ZelRuntimeShardedCounts::Totals::events); }
	/// Workers handed to a queue (trigger and chain workers) that have not returned yet.
	size_t getWorkersRunning() const { return counts.sum(&ZelRuntimeShardedCounts::Totals::workers); }
	/// Waits until no event is in flight and no worker is running, or the
	/// deadline passes; true when the runtime is idle.
	bool waitUntilNoEventsInFlight(ZelDispatchTime deadline);
	/// Waits until no worker is running, or the deadline passes; true when none is.
	bool waitUntilNoWorkersRunning(ZelDispatchTime deadline);
	/// Runs worker(context) once on `queue`, counted as running until it returns.
	/// `lastOfCaller`: the calling worker is about to return (the new worker
	/// may then run on its thread, see zel::dispatch::asyncFunctionOnReturn).
	/// `record` and `eventId` name the worker's event, for RunHere (NULL: none).
	void dispatchWorker(ZelDispatchQueue queue, void *context, ZelWorkerFunction worker, bool lastOfCaller = false,
						ZelCompositionRecord *record = nullptr, uint64_t eventId = 0);
	/// For a worker dispatched to a serial queue: true when the worker queued
	/// right after it on that queue, already waiting, runs `worker` (see
	/// zel::dispatch::nextOnCurrentQueueIs); `context`, when given, is then
	/// set to that worker's context.
	static bool nextQueuedWorkerIs(ZelWorkerFunction worker, void **context = nullptr);
	/// Held by a worker around its last steps, which schedule chains and
	/// return its threads and wait for nothing: the short chains it schedules
	/// meanwhile wait for its thread, as those its return makes ready do.
	class Finishing
	{
	public:
		Finishing();
		~Finishing();
		Finishing(const Finishing &) = delete;
		Finishing &operator=(const Finishing &) = delete;

	private:
		bool outer;
	};

	/// Held by a thread that is about to wait for an event to end (a
	/// subcomposition's node event waits for the instance's run): the
	/// workers of that event which this thread hands to the scheduler
	/// meanwhile (the event's trigger worker, and the chains that its
	/// workers make ready or schedule here) are kept rather than queued, and
	/// drain() runs them on this thread, one after another in the order they
	/// came, until none is left. So the event runs to its end here with no
	/// thread woken and no wait. No kept worker can wait for one kept after
	/// it: a chain is handed over only once every chain it waits for has
	/// returned, and a node lock that an event holds is granted at once to
	/// the event's other workers. Workers of other events, and whatever other
	/// threads hand over, are queued as usual. Scopes nest (a kept worker may
	/// hold one for a subcomposition of its own); only the innermost keeps.
	/// Allocates only when a thread keeps more workers at once than ever
	/// before. The destructor drains what is left.
	class RunHere
	{
	public:
		RunHere(CompositionState *compositionState, uint64_t eventId);
		~RunHere();
		RunHere(const RunHere &) = delete;
		RunHere &operator=(const RunHere &) = delete;
		void drain();

	private:
		friend class ZelRuntimeScheduler;
		bool keeps(const ZelRuntimeScheduler *scheduler, const ZelCompositionRecord *record, uint64_t eventId) const
		{
			return scheduler == owner && record == this->record && eventId == this->eventId;
		}
		ZelRuntimeScheduler *owner;
		ZelCompositionRecord *record;
		uint64_t eventId;
		RunHere *outer;
		size_t base;
	};

private:
	struct Found;
	/// The event's record, made when `create` and missing; locked (its own lock, or its shard's).
	Found find(ZelCompositionRecord *record, ZelRuntimeEventRecord *own, uint64_t eventId, bool create);
	/// Ends the event (reports it, forgets it, recycles its record).
	void finishEvent(ZelCompositionRecord *record, ZelRuntimeEventRecord *event, bool report);
	void workerReturned(size_t shard);
	/// What the pool runs for a dispatched worker: the scheduler (tagged with its shard), the function and its context.
	static void runDispatched(void *taggedScheduler, void *function, void *workerContext);
	/// Counts one thing up on `shard`.
	void countUp(size_t shard, std::atomic<uint64_t> ZelRuntimeShardedCounts::Totals::*count)
	{
		(counts.shards[shard].up.totals.*count).fetch_add(1, std::memory_order_seq_cst);
	}
	/// Counts one thing down on `shard`; the step that leaves the shard with as many downs as ups wakes the idle waiters.
	void countDown(size_t shard, std::atomic<uint64_t> ZelRuntimeShardedCounts::Totals::*count);
	bool isIdle() const { return getEventsInFlight() == 0 && getWorkersRunning() == 0; }
	/// Waits until done() holds or the deadline passes; returns done().
	template <class Predicate>
	bool waitFor(ZelDispatchTime deadline, Predicate done);

	ZelRuntimeState *runtimeState;
	ZelRuntimeShardedCounts counts;
	ZelRuntimeWorkerCosts costs;
	alignas(64) std::atomic<size_t> idleWaiters{0};
	std::mutex idleMutex;
	std::condition_variable idleCondition;
};
