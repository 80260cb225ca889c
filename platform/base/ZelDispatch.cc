#include "ZelDispatch.h"
#include "ZelHeapInline.h"

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/*
 * Threading overview.
 *
 * Pool. One pool of threads serves two run queues (high priority first,
 * then default). A wake-up costs far more CPU than the short blocks most
 * work is made of, so an idle thread is woken only for work that no other
 * thread will take: not one already woken (and not yet running), and not
 * one that queued the item as the last thing its block does
 * (zel::dispatch::asyncFunctionOnReturn: that thread takes an item as soon
 * as its block returns; it "promises" one item per such call, counted in
 * `returning`, takes them one after another, and hands those it still owes
 * on, waking a thread for them, if it is about to block, or to go on with
 * its serial queue, first; a thread about to wait for what other threads
 * do, a node lock say, takes every promise back, so that no promised item
 * it may wait for waits itself, and none are made until it has waited: see
 * zel::dispatch::WaitingForOthers). The thread woken is the one that
 * went idle last, and one thread at most is on its way at a time: a thread
 * that takes an item wakes the next when work is left that nobody covers,
 * so a burst of short blocks wakes as many threads as it keeps busy, not a
 * thread per block. A thread that runs out of work sleeps at once (watching
 * the queues a while first, in case work came, cost more CPU in playback
 * than the wake-ups it saved). A run-queue item is either a block of a
 * global queue or a serial queue to drain. Whenever an item is queued and
 * there are fewer idle threads than queued items not otherwise covered, a
 * thread is started, up to one per CPU: a burst of short blocks is served by
 * the threads there are instead of a thread each.
 * Beyond that, the watcher thread starts more (up to kMaxPoolThreads) when
 * queued work has waited kStarvationCheck and no thread took an item
 * meanwhile, so threads blocked waiting on each other never starve queued
 * work; it first wakes every idle thread for the work, in case the one on
 * its way is slow to run (a loaded machine), and starts threads only when
 * that too brought no progress. Idle threads retire after kIdleRetireTime,
 * but not once the process has begun to exit (see holdThreadsAtExit).
 *
 * Serial queues. A serial queue has at most one owner at a time: either its
 * drain item in the pool (queued or running) or a thread inside
 * ZelDispatch_sync. The items form a list in submission order, each linked
 * to the next. `tail` is the newest item, or NULL when nobody owns the queue
 * (and so nothing is waiting). A submitter swaps its item into `tail`; when
 * it found NULL it has become the owner, and otherwise it links the item it
 * found to its own. The owner runs the items along the links; it keeps the
 * item it has finished with until it knows the next one, since that is
 * where the next submitter links. With no next item it gives the queue up by
 * turning `tail` from that item back into NULL, which fails when a submitter
 * has swapped meanwhile (the owner then waits for the link, which comes at
 * once). Walking the list in order, the owner fetches the items ahead of the
 * one it runs, and what they will read. The owner holds one reference on the
 * queue, taken when it becomes the owner and dropped when it gives the queue
 * up; that is how a queue with pending blocks keeps itself alive. A sync
 * caller appends a barrier item (which makes it the owner at once when the
 * queue was free); when the drainer reaches it, ownership passes to the sync
 * caller, which runs its block inline and then hands the rest to the pool
 * (or gives the queue up when nothing follows). Items come from the heap's
 * per-thread blocks, not from malloc.
 *
 * Timers. One scheduler thread keeps an ordered map of deadlines. An entry is
 * either an `after` block (holding a queue reference) or a timer fire
 * (holding a timer reference). A timer has at most one entry, named by a
 * unique sequence number in `entryKey`; removing or replacing the entry
 * changes `entryKey`, so a fire already taken out of the map by the
 * scheduler thread sees it is stale and does nothing. At most one event block
 * of a timer is queued or running (`eventQueued`); fires meanwhile coalesce
 * into `fireMissed`.
 *
 * Lock order: timer mutex, then scheduler mutex. Queue, group and semaphore
 * mutexes are leaves, and so is the pool mutex. User code (blocks, handlers,
 * the wake handler) never runs with any of these held.
 */

namespace
{

constexpr size_t kMaxPoolThreads = 1024;
/// How long queued work may wait, with no thread taking an item, before the watcher starts more threads.
constexpr std::chrono::milliseconds kStarvationCheck{10};
constexpr std::chrono::seconds kIdleRetireTime{5};
/// How long a serial queue's drainer waits for more work before it gives the queue up.
constexpr std::chrono::microseconds kDrainerLinger{5};

enum class QueueType
{
	Serial,
	Global,
	Main,
};

struct SyncWaiter;

} // namespace

struct ZelDispatchObjectInternal
{
	explicit ZelDispatchObjectInternal(bool isImmortal = false) : immortal(isImmortal) {}
	virtual ~ZelDispatchObjectInternal() = default;

	std::atomic<long> references{1};
	const bool immortal; ///< Global queues and the main queue ignore retain and release.
};

namespace
{

/// Work to run: a block, or a plain function with its three arguments (no
/// block to allocate: the runtime's workers take this form).
struct Task
{
	Task() = default;
	Task(ZelDispatchBlock b) : block(std::move(b)) {}
	Task(ZelDispatchFunction f, void *first, void *second, void *third) : function(f), arguments{first, second, third} {}

	void operator()() const
	{
		if (function)
			function(arguments[0], arguments[1], arguments[2]);
		else
			block();
	}

	ZelDispatchBlock block;
	ZelDispatchFunction function = nullptr;
	void *arguments[3] = {};
};

/// A first-in first-out queue in a ring of slots that grows by doubling and
/// never shrinks: once it has held as many items as come at once, a push or
/// a pop allocates nothing (a deque allocates and frees a block of slots as
/// its items move through). A popped slot is reset, so what its item held
/// goes at once.
template <class T>
class RingQueue
{
public:
	bool empty() const { return count == 0; }
	size_t size() const { return count; }
	T &front() { return slots[head]; }
	void push_back(T &&item)
	{
		if (count == slots.size())
			grow();
		slots[(head + count) & (slots.size() - 1)] = std::move(item);
		++count;
	}
	void pop_front()
	{
		slots[head] = T();
		head = (head + 1) & (slots.size() - 1);
		--count;
	}

private:
	void grow()
	{
		std::vector<T> larger(slots.empty() ? 16 : slots.size() * 2);
		for (size_t i = 0; i < count; ++i)
			larger[i] = std::move(slots[(head + i) & (slots.size() - 1)]);
		slots.swap(larger);
		head = 0;
	}

	std::vector<T> slots;  ///< a power of two of them
	size_t head = 0;
	size_t count = 0;
};

/// One entry of the main queue.
struct QueueItem
{
	Task block;
};

/// A serial queue's entry, linked to the next one: a plain function with its
/// three arguments, a block, or the place of a ZelDispatch_sync caller
/// waiting for its turn. It fills one cache line with the heap's header, so
/// one fetch brings the whole entry to the drainer (a queue in a burst holds
/// thousands), a block's captures included.
struct SerialItem
{
	enum class Kind : uintptr_t
	{
		Call,    ///< `call`.
		Block,   ///< storedBlock().
		Barrier, ///< `waiter`.
		Spent,   ///< A block that has run and been destroyed.
	};

	std::atomic<SerialItem *> next;
	Kind kind;
	union
	{
		struct
		{
			ZelDispatchFunction function;
			void *arguments[3];
		} call;
		SyncWaiter *waiter;
		alignas(ZelDispatchBlock) unsigned char block[sizeof(ZelDispatchBlock)];
	};

	void run()
	{
		if (kind == Kind::Call)
			call.function(call.arguments[0], call.arguments[1], call.arguments[2]);
		else
			storedBlock()();
	}
	ZelDispatchBlock &storedBlock() { return *std::launder(reinterpret_cast<ZelDispatchBlock *>(block)); }
	/// Destroys a block entry's block, so that its captures die now.
	void spend()
	{
		if (kind == Kind::Block)
		{
			storedBlock().~ZelDispatchBlock();
			kind = Kind::Spent;
		}
	}
};
static_assert(sizeof(SerialItem) + 16 <= 64, "an entry and the heap's header share one cache line");

} // namespace

struct ZelDispatchQueueInternal : ZelDispatchObjectInternal
{
	ZelDispatchQueueInternal(QueueType queueType, const char *queueLabel, ZelDispatchPriority queuePriority, bool isImmortal)
		: ZelDispatchObjectInternal(isImmortal), type(queueType), label(queueLabel ? queueLabel : ""), priority(queuePriority)
	{
	}

	const QueueType type;
	const std::string label;
	const ZelDispatchPriority priority;

	// Main queue.
	std::mutex mutex;             ///< Guards items.
	RingQueue<QueueItem> items;
	std::condition_variable posted; ///< Signalled on every post.

	// Serial queues: see the overview. The submitters' word is on a line of its own.
	alignas(64) std::atomic<SerialItem *> tail{nullptr};
	/// The first item for a drain item the pool runs; set by the owner that queues it.
	alignas(64) SerialItem *head = nullptr;
};

struct ZelDispatchGroupInternal : ZelDispatchObjectInternal
{
	std::mutex mutex;
	std::condition_variable emptied;
	/// Entered and not yet left. Steps above 0 need no lock; the step to 0 is
	/// taken under `mutex`, so a waiter that sees 0 never races the last leave.
	std::atomic<long> count{0};
	std::vector<std::pair<ZelDispatchQueue, ZelDispatchBlock>> notifications; ///< Each holds a queue reference.

	~ZelDispatchGroupInternal() override
	{
		for (auto &notification : notifications)
			ZelDispatch_release(notification.first);
	}
};

struct ZelDispatchSemaphoreInternal : ZelDispatchObjectInternal
{
	std::mutex mutex;
	std::condition_variable signalled;
	long value = 0;
	long waiters = 0;
};

namespace
{

typedef std::pair<ZelDispatchTime, uint64_t> SchedulerKey; ///< Deadline and a unique sequence number.

} // namespace

struct ZelDispatchTimerInternal : ZelDispatchObjectInternal
{
	std::mutex mutex; ///< Guards everything below.
	ZelDispatchQueue queue = nullptr; ///< Retained.
	std::shared_ptr<ZelDispatchBlock> eventHandler;
	std::shared_ptr<ZelDispatchBlock> cancelHandler;
	uint64_t interval = 0;
	ZelDispatchTime nextFire = ZelDispatchTimeForever;
	int suspendCount = 1;
	bool cancelled = false;
	bool selfRetained = false;        ///< The reference a resumed, uncancelled timer holds on itself.
	bool eventQueued = false;         ///< An event block is submitted or running.
	bool fireMissed = false;          ///< A fire came while an event block was queued, or while suspended.
	bool cancelHandlerQueued = false;
	SchedulerKey entryKey{0, 0};      ///< The scheduler entry; sequence 0 means none.

	~ZelDispatchTimerInternal() override { ZelDispatch_release(queue); }
};

namespace
{

// ---------------------------------------------------------------- helpers

/// The queue each running block belongs to, innermost first, linked through
/// the stack frames of the threads that run them.
struct CurrentQueueScope
{
	explicit CurrentQueueScope(ZelDispatchQueueInternal *q) : queue(q), previous(top) { top = this; }
	~CurrentQueueScope() { top = previous; }
	CurrentQueueScope(const CurrentQueueScope &) = delete;
	CurrentQueueScope &operator=(const CurrentQueueScope &) = delete;

	static bool isInside(ZelDispatchQueueInternal *q)
	{
		for (CurrentQueueScope *scope = top; scope; scope = scope->previous)
			if (scope->queue == q)
				return true;
		return false;
	}

	ZelDispatchQueueInternal *queue;
	CurrentQueueScope *previous;
	/// The entry whose block runs now, for a serial queue's drainer (NULL otherwise).
	const SerialItem *item = nullptr;
	static thread_local CurrentQueueScope *top;
};
thread_local CurrentQueueScope *CurrentQueueScope::top = nullptr;

/// What the pool knows of the calling thread (nothing, off the pool).
struct PoolThreadState
{
	bool inPool = false;
	/// Items this thread's blocks have queued without waking a thread for
	/// them; each is counted in the pool's `returning` until this thread is
	/// back for work (one per item it then takes) or hands them on (see
	/// handOffPromisedItems), or until a thread about to wait for others
	/// takes every promise back (see zel::dispatch::WaitingForOthers).
	/// Changed under the pool's mutex only; read anywhere.
	std::atomic<unsigned> promised{0};
};
constinit thread_local PoolThreadState poolThread;

void handOffPromisedItems();

/// Called before a wait under `lock`: the items this thread has promised go
/// to other threads, as this one may wait long. The lock is let go
/// meanwhile; every caller's wait checks its predicate again.
void handOffBeforeWaiting(std::unique_lock<std::mutex> &lock)
{
	if (!poolThread.promised.load(std::memory_order_relaxed))
		return;
	lock.unlock();
	handOffPromisedItems();
	lock.lock();
}

struct SyncWaiter
{
	std::mutex mutex;
	std::condition_variable turn;
	bool go = false;

	void wait()
	{
		std::unique_lock lock(mutex);
		if (!go)
			handOffBeforeWaiting(lock);
		turn.wait(lock, [this] { return go; });
	}
	/// Notifies under the lock: the waiter's frame may vanish as soon as it is released.
	void signal()
	{
		std::lock_guard lock(mutex);
		go = true;
		turn.notify_one();
	}
};

/// Waits on `cv` until `ready` holds or `deadline` passes; returns `ready()`.
template <typename Predicate>
bool waitUntilDeadline(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, ZelDispatchTime deadline, Predicate ready)
{
	if (ready())
		return true;
	if (deadline != ZelDispatchTimeNow)
		handOffBeforeWaiting(lock);
	// Deadlines past the signed range (centuries away) are as good as forever.
	if (deadline > static_cast<ZelDispatchTime>(INT64_MAX))
	{
		cv.wait(lock, ready);
		return true;
	}
	std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(static_cast<int64_t>(deadline))};
	return cv.wait_until(lock, until, ready);
}

ZelDispatchTime addSaturating(ZelDispatchTime base, uint64_t delta)
{
	return delta >= ZelDispatchTimeForever - base ? ZelDispatchTimeForever : base + delta;
}

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#endif
}

void setThreadName(const char *name)
{
	pthread_setname_np(pthread_self(), name);
}

// ---------------------------------------------------------------- pool

struct PoolItem
{
	ZelDispatchQueueInternal *queue = nullptr; ///< A serial queue to drain, or the global queue of `block`.
	Task block;
};

/// Where one idle pool thread waits. Never freed: a retiring thread leaves
/// it for the next thread, so a late notify never meets a destroyed one.
struct IdleWaiter
{
	std::condition_variable wake;
	bool woken = false; ///< Under the pool's mutex.
};

struct Pool
{
	std::mutex mutex;
	RingQueue<PoolItem> runQueues[2]; ///< Indexed by priority; high is served first.
	size_t threads = 0;                ///< Started and not retired.
	/// Idle threads not yet woken, the most recently idle last: that one is
	/// woken first (its cache and its core are still warm) and the others
	/// retire when they have been idle long enough.
	std::vector<IdleWaiter *> idle;
	size_t waking = 0;                 ///< Idle threads woken and not yet awake.
	size_t returning = 0;              ///< Items promised by threads whose blocks are about to return.
	std::vector<PoolThreadState *> owing; ///< The threads whose promises count in `returning`.
	size_t waitingForOthers = 0;       ///< Threads inside a WaitingForOthers scope: no promises are made meanwhile.
	std::vector<IdleWaiter *> spareWaiters;
	uint64_t taken = 0;                ///< Items taken off the run queues so far: the pool's progress.
	size_t running = 0;                ///< Items taken whose blocks have not returned yet.
	size_t waitingForRunning = 0;      ///< Callers of waitForRunningBlocks waiting now.
	std::condition_variable runningEnded; ///< Told when an item returns while someone waits.
	uint64_t wakeUps = 0;              ///< Idle threads woken so far (for diagnostics).
	bool watching = false;             ///< Queued work waits for a thread while the pool is at its running cap.
	bool watcherStarted = false;
	std::condition_variable watch;     ///< Wakes the watcher when `watching` is set.
	bool exiting = false;              ///< The process is exiting: idle threads no longer retire.
	size_t leaving = 0;                ///< Retired threads whose own clean-up has not ended yet.
	std::condition_variable left;      ///< Told when `leaving` comes to 0 while `exiting`.
};

/// Threads started at once for queued work: one per CPU.
size_t runningCap()
{
	static const size_t cap = std::max(4u, std::thread::hardware_concurrency());
	return cap;
}

size_t queuedItems(const Pool &p)
{
	return p.runQueues[0].size() + p.runQueues[1].size();
}

/// Queued items that no thread will take without being started: idle
/// threads (to wake), threads woken and promises all cover one each. With
/// `countPromises` false, promises cover nothing (for the watcher: a promise
/// whose block has blocked after all must not keep work waiting). Under the
/// pool's mutex.
size_t uncoveredItems(const Pool &p, bool countPromises = true)
{
	size_t covered = p.idle.size() + p.waking + (countPromises ? p.returning : 0);
	size_t queued = queuedItems(p);
	return queued > covered ? queued - covered : 0;
}

/// What poolSubmit and a hand-off decide under the pool's lock and do after it.
struct PoolFollowUp
{
	IdleWaiter *wake = nullptr;
	bool spawn = false;
	bool startWatcher = false;
	bool notifyWatcher = false;
};

void holdThreadsAtExit();

Pool &pool()
{
	// Never freed: detached threads use it until the process ends.
	static Pool *shared = [] {
		auto *made = new Pool;
		std::atexit(holdThreadsAtExit);
		return made;
	}();
	return *shared;
}

/// At exit (before the shared libraries' own clean-up, which runs after
/// every handler registered once the program runs): from now on no idle
/// thread retires, and the threads retired already are waited for (up to a
/// second) until their clean-up has ended. A thread that ended during the
/// libraries' clean-up would run its per-thread clean-up of a library after
/// that library's own: the EGL library, for one, frees every thread's state
/// as it is unloaded, and a thread ending after that freed its state again.
void holdThreadsAtExit()
{
	Pool &p = pool();
	std::unique_lock lock(p.mutex);
	p.exiting = true;
	p.left.wait_for(lock, std::chrono::seconds(1), [&p] { return p.leaving == 0; });
}

/// A retired pool thread's last act. Made first on the thread, it is
/// destroyed after every other thread_local of it (the GL layer's, which
/// give back the thread's state in the GL libraries, among them), so the
/// thread counts as leaving until its own clean-up has ended.
struct LeavingMark
{
	bool leaving = false;
	~LeavingMark()
	{
		if (!leaving)
			return;
		Pool &p = pool();
		std::lock_guard lock(p.mutex);
		if (--p.leaving == 0)
			p.left.notify_all();
	}
};
thread_local LeavingMark leavingMark;

void drainSerialQueue(ZelDispatchQueueInternal *queue);
void coverQueuedItems(Pool &p, PoolFollowUp &followUp);

/// Takes `state` off the threads that owe promises. Under the pool's mutex.
void forgetOwing(Pool &p, PoolThreadState &state)
{
	if (auto at = std::find(p.owing.begin(), p.owing.end(), &state); at != p.owing.end())
	{
		*at = p.owing.back();
		p.owing.pop_back();
	}
}

/// The thread of `state` owes nothing any more: its promises no longer
/// count. Under the pool's mutex.
void stopOwing(Pool &p, PoolThreadState &state)
{
	if (unsigned owed = state.promised.exchange(0, std::memory_order_relaxed))
	{
		p.returning -= owed;
		forgetOwing(p, state);
	}
}
void carryOut(Pool &p, const PoolFollowUp &followUp);

void runPoolItem(PoolItem &item)
{
	if (item.queue->type == QueueType::Serial)
		drainSerialQueue(item.queue);
	else
	{
		CurrentQueueScope scope(item.queue);
		item.block();
	}
}

/// Takes `mutex` (the pool's lock, which many threads take for a few
/// instructions at a time), trying again for a little while when it is held
/// before sleeping on it: a thread that sleeps on it costs a wake-up on each side.
void lockBriefly(std::unique_lock<std::mutex> &lock)
{
	for (unsigned pauses = 1; pauses <= 64; pauses *= 2)
	{
		if (lock.try_lock())
			return;
		for (unsigned i = 0; i < pauses; ++i)
			pause();
	}
	lock.lock();
}

std::unique_lock<std::mutex> lockPool(Pool &p)
{
	std::unique_lock lock(p.mutex, std::defer_lock);
	lockBriefly(lock);
	return lock;
}

void poolThreadMain()
{
	setThreadName("zel-pool");
	leavingMark.leaving = false; // made now, so destroyed last
	Pool &p = pool();
	poolThread.inPool = true;
	std::unique_lock lock = lockPool(p);
	IdleWaiter *waiter = p.spareWaiters.empty() ? new IdleWaiter : p.spareWaiters.back();
	if (!p.spareWaiters.empty())
		p.spareWaiters.pop_back();
	for (;;)
	{
		if (poolThread.promised.load(std::memory_order_relaxed))
		{
			// Back for work: a promised item is this thread's to take now
			// (or already another free thread's).
			if (poolThread.promised.fetch_sub(1, std::memory_order_relaxed) == 1)
				forgetOwing(p, poolThread);
			--p.returning;
		}
		RingQueue<PoolItem> *source = !p.runQueues[1].empty() ? &p.runQueues[1] : !p.runQueues[0].empty() ? &p.runQueues[0] : nullptr;
		if (source)
		{
			PoolItem item = std::move(source->front());
			source->pop_front();
			++p.taken;
			++p.running;
			PoolFollowUp followUp;
			coverQueuedItems(p, followUp);
			lock.unlock();
			carryOut(p, followUp);
			runPoolItem(item);
			item = PoolItem(); // The block's captures die outside the pool lock.
			lockBriefly(lock);
			--p.running;
			if (p.waitingForRunning)
				p.runningEnded.notify_all();
			continue;
		}
		// Promises left over: the items went to other threads meanwhile.
		stopOwing(p, poolThread);
		IdleWaiter &self = *waiter;
		self.woken = false;
		p.idle.push_back(&self);
		auto retireAt = std::chrono::steady_clock::now() + kIdleRetireTime;
		while (!self.woken)
			if (self.wake.wait_until(lock, retireAt) == std::cv_status::timeout && !self.woken)
			{
				if (p.exiting)
				{
					retireAt = std::chrono::steady_clock::now() + kIdleRetireTime;
					continue; // The process is exiting: this thread waits on until it ends.
				}
				p.idle.erase(std::find(p.idle.begin(), p.idle.end(), &self));
				if (!p.runQueues[0].empty() || !p.runQueues[1].empty())
					break; // Work nobody was woken for: this thread takes it.
				// Nothing is queued (checked under the lock), so no item counts on this thread.
				--p.threads;
				p.spareWaiters.push_back(waiter);
				++p.leaving;
				leavingMark.leaving = true;
				return;
			}
		if (self.woken)
			--p.waking;
	}
}

/// Starts a pool thread already counted in `threads`.
void startPoolThread(Pool &p)
{
	try
	{
		std::thread(poolThreadMain).detach();
	}
	catch (const std::system_error &)
	{
		// Out of threads: the items stay queued for the threads there are.
		std::lock_guard lock(p.mutex);
		--p.threads;
	}
}

/// Starts threads for queued work that has waited kStarvationCheck while no
/// thread took an item (every thread is blocked), until no work waits.
void poolWatcherMain()
{
	setThreadName("zel-pool-watch");
	Pool &p = pool();
	std::unique_lock lock(p.mutex);
	for (;;)
	{
		p.watch.wait(lock, [&] { return p.watching; });
		uint64_t taken = p.taken;
		// Nobody notifies during this wait: the predicate only rides out spurious wake-ups.
		p.watch.wait_for(lock, kStarvationCheck, [] { return false; });
		size_t uncovered = uncoveredItems(p, false);
		if (!uncovered)
		{
			p.watching = false;
			continue;
		}
		if (p.taken != taken)
			continue; // The pool is moving: look again later.
		// Idle threads are woken one after another, and one woken but not yet
		// running (on a loaded machine) holds the others back: when nothing
		// was taken meanwhile, the idle threads are all woken for the queued
		// work before more are started.
		std::vector<IdleWaiter *> woken;
		while (!p.idle.empty() && queuedItems(p) > p.waking)
		{
			IdleWaiter *waiter = p.idle.back();
			p.idle.pop_back();
			waiter->woken = true;
			++p.waking;
			++p.wakeUps;
			woken.push_back(waiter);
		}
		if (!woken.empty())
		{
			lock.unlock();
			for (IdleWaiter *waiter : woken)
				waiter->wake.notify_one();
			lock.lock();
			continue;
		}
		if (p.threads >= kMaxPoolThreads)
			continue; // The pool can grow no more: look again later.
		size_t start = std::min(uncovered, kMaxPoolThreads - p.threads);
		p.threads += start;
		lock.unlock();
		for (size_t i = 0; i < start; ++i)
			startPoolThread(p);
		lock.lock();
	}
}

/// Decides, for the items queued now, whether to wake an idle thread and
/// whether to start one. Under the pool's mutex.
void coverQueuedItems(Pool &p, PoolFollowUp &followUp)
{
	// An idle thread is woken only for work that no thread about to be back
	// will take, and only when no other is on its way: that one wakes the
	// next (from here) when it takes an item, if work is still left.
	if (!p.idle.empty() && !p.waking && queuedItems(p) > p.returning)
	{
		followUp.wake = p.idle.back();
		p.idle.pop_back();
		followUp.wake->woken = true;
		++p.waking;
		++p.wakeUps;
	}
	if (uncoveredItems(p))
	{
		if (p.threads < runningCap())
		{
			++p.threads;
			followUp.spawn = true;
		}
		else if (!p.watching)
		{
			p.watching = true;
			followUp.notifyWatcher = p.watcherStarted;
			followUp.startWatcher = !p.watcherStarted;
			p.watcherStarted = true;
		}
	}
}

void carryOut(Pool &p, const PoolFollowUp &followUp)
{
	// Outside the lock, so the woken thread does not block on it at once (waiters are never freed).
	if (followUp.wake)
		followUp.wake->wake.notify_one();
	if (followUp.notifyWatcher)
		p.watch.notify_one();
	if (followUp.startWatcher)
	{
		try
		{
			std::thread(poolWatcherMain).detach();
		}
		catch (const std::system_error &)
		{
			// Without a watcher the pool stays at its running cap; try again with the next item.
			std::lock_guard lock(p.mutex);
			p.watching = false;
			p.watcherStarted = false;
		}
	}
	if (followUp.spawn)
		startPoolThread(p);
}

/// True when the calling thread runs a pool item's block directly (not a
/// block it runs inline for ZelDispatch_sync or ZelDispatch_apply), so that
/// it goes back for work as soon as that block returns.
bool runsPoolItemDirectly()
{
	return poolThread.inPool && CurrentQueueScope::top && !CurrentQueueScope::top->previous;
}

/// Queues an item for the pool. With `onReturn`, the caller's block is
/// about to return: when it runs on a pool thread, that thread covers the
/// item (see the overview).
void poolSubmit(ZelDispatchPriority priority, PoolItem item, bool onReturn = false)
{
	Pool &p = pool();
	PoolFollowUp followUp;
	{
		std::unique_lock lock = lockPool(p);
		p.runQueues[priority == ZelDispatchPriority_High ? 1 : 0].push_back(std::move(item));
		if (onReturn && !p.waitingForOthers && runsPoolItemDirectly())
		{
			if (poolThread.promised.fetch_add(1, std::memory_order_relaxed) == 0)
				p.owing.push_back(&poolThread);
			++p.returning;
		}
		coverQueuedItems(p, followUp);
	}
	carryOut(p, followUp);
}

/// Gives up the calling thread's promises (it is about to block, or to run
/// more than its block): a thread is woken for the items if none other will take them.
void handOffPromisedItems()
{
	if (!poolThread.promised.load(std::memory_order_relaxed))
		return;
	Pool &p = pool();
	PoolFollowUp followUp;
	{
		std::unique_lock lock = lockPool(p);
		stopOwing(p, poolThread);
		coverQueuedItems(p, followUp);
	}
	carryOut(p, followUp);
}

// ---------------------------------------------------------------- serial queues

/// An entry of `kind`, with nothing after it yet; the caller fills in what it holds.
SerialItem *newSerialItem(SerialItem::Kind kind)
{
	SerialItem *item = new (zel::heap::allocateUncounted(sizeof(SerialItem))) SerialItem;
	item->kind = kind;
	return item;
}

/// An entry for a plain function and its arguments.
SerialItem *makeSerialItem(ZelDispatchFunction function, void *first, void *second, void *third)
{
	SerialItem *item = newSerialItem(SerialItem::Kind::Call);
	item->call = {function, {first, second, third}};
	return item;
}

/// An entry for `block`.
SerialItem *makeSerialItem(ZelDispatchBlock &&block)
{
	SerialItem *item = newSerialItem(SerialItem::Kind::Block);
	new (item->block) ZelDispatchBlock(std::move(block));
	return item;
}

/// An entry for `task`, a plain function or a block.
SerialItem *makeSerialItem(Task &&task)
{
	if (task.function)
		return makeSerialItem(task.function, task.arguments[0], task.arguments[1], task.arguments[2]);
	return makeSerialItem(std::move(task.block));
}

/// A sync caller's place.
SerialItem *makeBarrierItem(SyncWaiter *waiter)
{
	SerialItem *item = newSerialItem(SerialItem::Kind::Barrier);
	item->waiter = waiter;
	return item;
}

void freeSerialItem(SerialItem *item)
{
	item->spend();
	zel::heap::freeUncounted(item);
}

/// Appends `item` and returns true when the queue has an owner; otherwise
/// the caller has become its owner, with `item` its first, and gets false.
bool pushSerialItem(ZelDispatchQueueInternal *queue, SerialItem *item)
{
	SerialItem *previous = queue->tail.exchange(item, std::memory_order_acq_rel);
	if (!previous)
		return false;
	previous->next.store(item, std::memory_order_release);
	return true;
}

/// Waits a little for the item after `done` when the queue has just run dry:
/// a submitter in the middle of a burst is usually about to push the next
/// one, and keeping the queue costs less than handing it back and waking a
/// thread for it again. NULL when none came.
SerialItem *lingerForSerialItem(SerialItem *done)
{
	auto until = std::chrono::steady_clock::now() + kDrainerLinger;
	// Looks less and less often, to leave the line to the submitters.
	for (unsigned pauses = 1;; pauses = std::min(2 * pauses, 64u))
	{
		if (SerialItem *next = done->next.load(std::memory_order_acquire))
			return next;
		for (unsigned i = 0; i < pauses; ++i)
			pause();
		if (std::chrono::steady_clock::now() >= until)
			return nullptr;
	}
}

/// The item after `done`, once the submitter that has swapped it in links it
/// (it does so right after the swap).
SerialItem *awaitSerialLink(SerialItem *done)
{
	for (unsigned spins = 0;; ++spins)
	{
		if (SerialItem *next = done->next.load(std::memory_order_acquire))
			return next;
		if (spins < 64)
			pause();
		else
			std::this_thread::yield();
	}
}

/// The item after `done` (the newest item the owner has finished with),
/// which it frees; or NULL once the owner has given the queue up because
/// nothing follows (after waiting a little for more when `linger`).
SerialItem *nextSerialItem(ZelDispatchQueueInternal *queue, SerialItem *done, bool linger)
{
	SerialItem *next = done->next.load(std::memory_order_acquire);
	if (!next && linger)
		next = lingerForSerialItem(done);
	if (!next)
	{
		SerialItem *expected = done;
		if (!queue->tail.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel, std::memory_order_relaxed))
			next = awaitSerialLink(done);
	}
	freeSerialItem(done);
	return next;
}

/// Asks for what the drainer reads soon, while `item` runs: the item after
/// the next one, and what the next one's function is given (the runtime's
/// workers get their event's context). The next item was asked for in the
/// same way one item earlier, so reading it here seldom waits.
void prefetchAfter(const SerialItem *item)
{
	const SerialItem *next = item->next.load(std::memory_order_acquire);
	if (!next)
		return;
	if (const SerialItem *later = next->next.load(std::memory_order_acquire))
		__builtin_prefetch(later);
	if (next->kind == SerialItem::Kind::Call)
		for (void *argument : next->call.arguments)
			if (argument)
				__builtin_prefetch(argument);
}

/// Gives up ownership of a serial queue after `done` (an item the owner has
/// finished with): hands the items after it to the pool, or, when there are
/// none, marks the queue free and drops the owner's reference.
void relinquishSerialQueue(ZelDispatchQueueInternal *queue, SerialItem *done)
{
	if (SerialItem *next = nextSerialItem(queue, done, false))
	{
		queue->head = next;
		// A sync caller waits next: the queue passes to it straight away
		// (its owner's reference with it), as a drain would pass it, without
		// a pool thread woken only to wake that caller.
		if (next->kind == SerialItem::Kind::Barrier)
			next->waiter->signal();
		else
			poolSubmit(queue->priority, PoolItem{queue, {}}); // The owner's reference moves to the drain item.
	}
	else
		ZelDispatch_release(queue);
}

void drainSerialQueue(ZelDispatchQueueInternal *queue)
{
	CurrentQueueScope scope(queue);
	// The queue keeps its thread while it has work: handing it back to the
	// pool would cost a wake-up and a thread switch per hand-over, and the
	// pool grows for any other work that waits meanwhile.
	for (SerialItem *item = queue->head; item;)
	{
		if (item->kind == SerialItem::Kind::Barrier)
		{
			// Ownership (and the owner's reference) passes to the sync caller, which frees its item.
			item->waiter->signal();
			return;
		}
		prefetchAfter(item);
		scope.item = item;
		item->run();
		scope.item = nullptr;
		item->spend(); // The block's captures die before the next block runs.
		// A block that has promised an item (queued it as it returned) has it
		// taken by this thread once the queue is given up: without waiting
		// for more, and, when the queue goes on, by another thread instead.
		bool promised = poolThread.promised.load(std::memory_order_relaxed) != 0;
		item = nextSerialItem(queue, item, !promised);
		if (promised && item)
			handOffPromisedItems();
	}
	ZelDispatch_release(queue); // The owner's reference; may free the queue.
}

void runSyncOnSerialQueue(ZelDispatchQueueInternal *queue, const ZelDispatchBlock &block)
{
	if (CurrentQueueScope::isInside(queue))
	{
		// This thread already owns the queue (a block syncing onto its own queue,
		// directly or through other queues): waiting would never end, and
		// running now keeps the queue's order since nothing else can run on it.
		CurrentQueueScope scope(queue);
		block();
		return;
	}

	SyncWaiter waiter;
	SerialItem *barrier = makeBarrierItem(&waiter);
	if (pushSerialItem(queue, barrier))
		waiter.wait();
	else
		ZelDispatch_retain(queue); // The owner's reference.

	struct Relinquish
	{
		ZelDispatchQueueInternal *queue;
		SerialItem *barrier;
		~Relinquish() { relinquishSerialQueue(queue, barrier); }
	} relinquish{queue, barrier};
	CurrentQueueScope scope(queue);
	block();
}

// ---------------------------------------------------------------- main queue

// Constant-initialised, so that a call to ZelDispatch_setMainThread from an
// early static initialiser is never undone by this file's own initialisers.
constinit std::atomic<pthread_t> mainThread{0};
constinit std::atomic<bool> mainThreadKnown{false};

// Never destroyed: the timer thread may post to the main queue while the
// process runs its exit handlers.
struct WakeHandler
{
	std::mutex mutex;
	std::shared_ptr<std::function<void()>> handler;
};

WakeHandler &wakeHandler()
{
	static WakeHandler *shared = new WakeHandler;
	return *shared;
}

void postToMainQueue(ZelDispatchQueueInternal *mainQueue, Task block)
{
	{
		std::lock_guard lock(mainQueue->mutex);
		mainQueue->items.push_back(QueueItem{std::move(block)});
		mainQueue->posted.notify_all();
	}
	std::shared_ptr<std::function<void()>> handler;
	{
		std::lock_guard lock(wakeHandler().mutex);
		handler = wakeHandler().handler;
	}
	if (handler && *handler)
		(*handler)();
}

// ---------------------------------------------------------------- scheduler

struct SchedulerEntry
{
	ZelDispatchTimerInternal *timer = nullptr; ///< Retained; or null for an `after` block.
	ZelDispatchQueueInternal *queue = nullptr; ///< Retained, for an `after` block.
	ZelDispatchBlock block;
};

/// The entries by time, and the thread that fires them. That thread sleeps
/// in a read of a timer descriptor that expires at the earliest entry's
/// time: an entry that becomes the earliest sets the timer again, which
/// does not wake the thread (a player sets its next frame's timer from the
/// one firing now, so on a condition variable every frame woke it twice).
/// Without such a descriptor it waits on `changed` instead.
struct Scheduler
{
	Scheduler() : alarm(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {}
	std::mutex mutex;
	std::condition_variable changed;
	std::map<SchedulerKey, SchedulerEntry> entries;
	uint64_t nextSequence = 1;
	bool threadStarted = false;
	const int alarm;  ///< -1 when none could be made
	ZelDispatchTime armedFor = 0;  ///< what `alarm` was last set to (ZelDispatchTimeForever: unset), 0 after it went off
};

Scheduler &scheduler()
{
	static Scheduler *shared = new Scheduler; // Never freed, like the pool.
	return *shared;
}

/// Makes the scheduler's thread wake at `deadline` (ZelDispatchTimeForever:
/// only when told), or at once when it has passed. Under the scheduler's mutex.
void wakeSchedulerAt(Scheduler &s, ZelDispatchTime deadline)
{
	if (s.alarm < 0)
	{
		s.changed.notify_one();
		return;
	}
	if (deadline > static_cast<ZelDispatchTime>(INT64_MAX))
		deadline = ZelDispatchTimeForever;
	if (deadline == s.armedFor)
		return;
	s.armedFor = deadline;
	itimerspec when{};  // all zero: unset
	if (deadline != ZelDispatchTimeForever)
	{
		when.it_value.tv_sec = static_cast<time_t>(deadline / 1000000000u);
		when.it_value.tv_nsec = static_cast<long>(deadline % 1000000000u);
		if (!when.it_value.tv_sec && !when.it_value.tv_nsec)
			when.it_value.tv_nsec = 1;  // zero would unset it
	}
	timerfd_settime(s.alarm, TFD_TIMER_ABSTIME, &when, nullptr);
}

void fireTimer(ZelDispatchTimerInternal *timer, uint64_t sequence);

void schedulerThreadMain()
{
	setThreadName("zel-timer");
	Scheduler &s = scheduler();
	std::unique_lock lock(s.mutex);
	for (;;)
	{
		ZelDispatchTime deadline = s.entries.empty() ? ZelDispatchTimeForever : s.entries.begin()->first.first;
		if (deadline > ZelDispatch_now())
		{
			// Wakes for a new earliest entry, or at the deadline.
			if (s.alarm >= 0)
			{
				wakeSchedulerAt(s, deadline);
				lock.unlock();
				uint64_t expirations;
				ssize_t got = read(s.alarm, &expirations, sizeof expirations);
				lock.lock();
				if (got == static_cast<ssize_t>(sizeof expirations))
					s.armedFor = 0;  // gone off: set again before the next sleep
			}
			else if (deadline > static_cast<ZelDispatchTime>(INT64_MAX))
				s.changed.wait(lock);
			else
				s.changed.wait_until(lock, std::chrono::steady_clock::time_point{std::chrono::nanoseconds(static_cast<int64_t>(deadline))});
			continue;
		}
		auto first = s.entries.begin();
		uint64_t sequence = first->first.second;
		SchedulerEntry entry = std::move(first->second);
		s.entries.erase(first);
		lock.unlock();
		if (entry.timer)
			fireTimer(entry.timer, sequence);
		else
		{
			ZelDispatch_async(entry.queue, std::move(entry.block));
			ZelDispatch_release(entry.queue);
		}
		entry = SchedulerEntry();
		lock.lock();
	}
}

/// Adds an entry (whose references the scheduler now owns) and returns its key.
SchedulerKey schedulerAdd(ZelDispatchTime when, SchedulerEntry entry)
{
	Scheduler &s = scheduler();
	bool start = false;
	SchedulerKey key;
	{
		std::lock_guard lock(s.mutex);
		key = SchedulerKey(when, s.nextSequence++);
		auto inserted = s.entries.emplace(key, std::move(entry)).first;
		if (inserted == s.entries.begin())
			wakeSchedulerAt(s, when);
		if (!s.threadStarted)
			start = s.threadStarted = true;
	}
	if (start)
		std::thread(schedulerThreadMain).detach();
	return key;
}

/// Removes an entry; true when it was still there (its reference is then the caller's to drop).
bool schedulerRemove(SchedulerKey key)
{
	Scheduler &s = scheduler();
	std::lock_guard lock(s.mutex);
	return s.entries.erase(key) > 0;
}

// ---------------------------------------------------------------- timers

/// Work decided under a timer's lock and done after it is released.
struct TimerFollowUp
{
	bool submitEvent = false;
	bool submitCancel = false;
	int releases = 0;
};

void timerFollowUp(ZelDispatchTimerInternal *timer, const TimerFollowUp &followUp);

/// Removes the timer's scheduler entry, if any.
void timerDisarmLocked(ZelDispatchTimerInternal *timer, TimerFollowUp &followUp)
{
	if (timer->entryKey.second == 0)
		return;
	if (schedulerRemove(timer->entryKey))
		++followUp.releases;
	timer->entryKey = SchedulerKey(0, 0);
}

/// Puts the timer's next fire in the scheduler when it is resumed, uncancelled and has one.
void timerArmLocked(ZelDispatchTimerInternal *timer, TimerFollowUp &followUp)
{
	timerDisarmLocked(timer, followUp);
	if (timer->cancelled || timer->suspendCount > 0 || timer->nextFire == ZelDispatchTimeForever)
		return;
	ZelDispatch_retain(timer);
	timer->entryKey = schedulerAdd(timer->nextFire, SchedulerEntry{timer, nullptr, {}});
}

/// Decides whether the cancel handler can be queued now: after cancel, once no event block is queued or running.
void timerCheckCancelLocked(ZelDispatchTimerInternal *timer, TimerFollowUp &followUp)
{
	if (timer->cancelled && !timer->eventQueued && !timer->cancelHandlerQueued)
	{
		timer->cancelHandlerQueued = true;
		followUp.submitCancel = true;
	}
}

/// After an event block ends: cancel, or deliver a fire that came meanwhile.
void timerEventEndedLocked(ZelDispatchTimerInternal *timer, TimerFollowUp &followUp)
{
	timer->eventQueued = false;
	if (timer->cancelled)
		timerCheckCancelLocked(timer, followUp);
	else if (timer->fireMissed && timer->suspendCount == 0)
	{
		timer->fireMissed = false;
		timer->eventQueued = true;
		followUp.submitEvent = true;
	}
}

void runTimerEvent(ZelDispatchTimerInternal *timer)
{
	std::shared_ptr<ZelDispatchBlock> handler;
	bool deliver = false;
	TimerFollowUp followUp;
	{
		std::lock_guard lock(timer->mutex);
		if (timer->cancelled)
			timerEventEndedLocked(timer, followUp);
		else if (timer->suspendCount > 0)
		{
			// Delivered on resume.
			timer->eventQueued = false;
			timer->fireMissed = true;
		}
		else
		{
			deliver = true;
			handler = timer->eventHandler;
		}
	}
	if (deliver)
	{
		if (handler && *handler)
			(*handler)();
		std::lock_guard lock(timer->mutex);
		timerEventEndedLocked(timer, followUp);
	}
	followUp.releases += 1; // The event block's reference.
	timerFollowUp(timer, followUp);
}

void runTimerCancel(ZelDispatchTimerInternal *timer)
{
	std::shared_ptr<ZelDispatchBlock> handler;
	{
		std::lock_guard lock(timer->mutex);
		handler = std::move(timer->cancelHandler);
		timer->eventHandler.reset(); // The handlers' captures are freed once the timer is done.
	}
	if (handler && *handler)
		(*handler)();
	ZelDispatch_release(timer);
}

void timerFollowUp(ZelDispatchTimerInternal *timer, const TimerFollowUp &followUp)
{
	// Each submission holds a reference; the caller still holds one here, so
	// nothing below can free the timer before the releases at the end.
	if (followUp.submitEvent)
	{
		ZelDispatch_retain(timer);
		ZelDispatch_async(timer->queue, [timer] { runTimerEvent(timer); });
	}
	if (followUp.submitCancel)
	{
		ZelDispatch_retain(timer);
		ZelDispatch_async(timer->queue, [timer] { runTimerCancel(timer); });
	}
	for (int i = 0; i < followUp.releases; ++i)
		ZelDispatch_release(timer);
}

/// Called on the scheduler thread with the entry's reference, which it drops.
void fireTimer(ZelDispatchTimerInternal *timer, uint64_t sequence)
{
	TimerFollowUp followUp;
	followUp.releases = 1;
	{
		std::lock_guard lock(timer->mutex);
		if (timer->entryKey.second == sequence)
		{
			timer->entryKey = SchedulerKey(0, 0);
			ZelDispatchTime fired = timer->nextFire;
			if (timer->interval == 0)
				timer->nextFire = ZelDispatchTimeForever;
			else
			{
				// The next point of the schedule after now; fires missed meanwhile coalesce.
				ZelDispatchTime now = ZelDispatch_now();
				uint64_t steps = now > fired ? (now - fired) / timer->interval + 1 : 1;
				uint64_t delta = steps > UINT64_MAX / timer->interval ? UINT64_MAX : steps * timer->interval;
				timer->nextFire = addSaturating(fired, delta);
			}
			timerArmLocked(timer, followUp);
			if (timer->eventQueued)
				timer->fireMissed = true;
			else
			{
				timer->eventQueued = true;
				followUp.submitEvent = true;
			}
		}
		// Otherwise the entry was replaced or removed after the scheduler took it.
	}
	timerFollowUp(timer, followUp);
}

// ---------------------------------------------------------------- fixed queues

ZelDispatchQueueInternal *globalQueue(ZelDispatchPriority priority)
{
	static ZelDispatchQueueInternal *defaultQueue = new ZelDispatchQueueInternal(QueueType::Global, "qoba.global.default", ZelDispatchPriority_Default, true);
	static ZelDispatchQueueInternal *highQueue = new ZelDispatchQueueInternal(QueueType::Global, "qoba.global.high", ZelDispatchPriority_High, true);
	return priority == ZelDispatchPriority_High ? highQueue : defaultQueue;
}

ZelDispatchQueueInternal *mainQueue()
{
	static ZelDispatchQueueInternal *queue = new ZelDispatchQueueInternal(QueueType::Main, "qoba.main", ZelDispatchPriority_High, true);
	return queue;
}

} // namespace

// ==================================================================== times

ZelDispatchTime ZelDispatch_now(void)
{
	int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	return ns > 0 ? static_cast<ZelDispatchTime>(ns) : 1; // 0 means "now" in deadlines.
}

ZelDispatchTime ZelDispatch_time(ZelDispatchTime base, int64_t deltaNanoseconds)
{
	if (base == ZelDispatchTimeForever)
		return ZelDispatchTimeForever;
	if (base == ZelDispatchTimeNow)
		base = ZelDispatch_now();
	if (deltaNanoseconds >= 0)
		return addSaturating(base, static_cast<uint64_t>(deltaNanoseconds));
	uint64_t back = static_cast<uint64_t>(-(deltaNanoseconds + 1)) + 1; // |delta| without overflow at INT64_MIN.
	return back >= base ? 1 : base - back;
}

ZelDispatchTime ZelDispatch_timeAfterSeconds(double seconds)
{
	ZelDispatchTime now = ZelDispatch_now();
	if (std::isnan(seconds) || seconds <= 0)
		return now;
	double nanoseconds = seconds * static_cast<double>(ZelDispatchNanosecondsPerSecond);
	if (nanoseconds >= 0x1p63) // Infinity, and anything centuries away.
		return ZelDispatchTimeForever;
	return addSaturating(now, static_cast<uint64_t>(nanoseconds));
}

// ==================================================================== objects

void ZelDispatch_retain(void *object)
{
	auto *o = static_cast<ZelDispatchObjectInternal *>(object);
	if (!o || o->immortal)
		return;
	o->references.fetch_add(1, std::memory_order_relaxed);
}

void ZelDispatch_release(void *object)
{
	auto *o = static_cast<ZelDispatchObjectInternal *>(object);
	if (!o || o->immortal)
		return;
	if (o->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete o;
}

// ==================================================================== queues

ZelDispatchQueue ZelDispatch_createSerialQueue(const char *label, ZelDispatchPriority priority)
{
	return new ZelDispatchQueueInternal(QueueType::Serial, label, priority == ZelDispatchPriority_High ? ZelDispatchPriority_High : ZelDispatchPriority_Default, false);
}

ZelDispatchQueue ZelDispatch_getGlobalQueue(ZelDispatchPriority priority)
{
	return globalQueue(priority);
}

ZelDispatchQueue ZelDispatch_getMainQueue(void)
{
	return mainQueue();
}

const char *ZelDispatch_getLabel(ZelDispatchQueue queue)
{
	return queue ? queue->label.c_str() : "";
}

const char *ZelDispatch_getCurrentLabel(void)
{
	CurrentQueueScope *scope = CurrentQueueScope::top;
	return scope ? scope->queue->label.c_str() : "";
}

bool ZelDispatch_isCurrentQueue(ZelDispatchQueue queue)
{
	if (!queue)
		return false;
	if (queue->type == QueueType::Main)
		return ZelDispatch_isMainThread();
	return CurrentQueueScope::top && CurrentQueueScope::top->queue == queue;
}

namespace
{

/// Appends `item` to serial queue `q`, queueing the queue's drain when the caller has become its owner.
void submitSerialItem(ZelDispatchQueueInternal *q, SerialItem *item, bool onReturn)
{
	if (!pushSerialItem(q, item))
	{
		ZelDispatch_retain(q); // The owner's reference.
		q->head = item;
		poolSubmit(q->priority, PoolItem{q, {}}, onReturn);
	}
}

void submit(ZelDispatchQueueInternal *q, Task block, bool onReturn = false)
{
	switch (q->type)
	{
	case QueueType::Global:
		poolSubmit(q->priority, PoolItem{q, std::move(block)}, onReturn);
		return;
	case QueueType::Main:
		postToMainQueue(q, std::move(block));
		return;
	case QueueType::Serial:
		submitSerialItem(q, makeSerialItem(std::move(block)), onReturn);
		return;
	}
}

/// submit for a plain function: a serial queue's entry is made without a block in between.
void submitFunction(ZelDispatchQueueInternal *q, ZelDispatchFunction function, void *first, void *second, void *third, bool onReturn)
{
	if (q->type == QueueType::Serial)
		submitSerialItem(q, makeSerialItem(function, first, second, third), onReturn);
	else
		submit(q, Task(function, first, second, third), onReturn);
}

/// The ReturningSoon scopes the calling thread holds.
constinit thread_local unsigned returningSoonScopes = 0;

} // namespace

void ZelDispatch_async(ZelDispatchQueue queue, ZelDispatchBlock block)
{
	if (queue && block)
		submit(queue, Task(std::move(block)), returningSoonScopes > 0);
}

void ZelDispatch_asyncFunction(ZelDispatchQueue queue, ZelDispatchFunction function, void *first, void *second, void *third)
{
	if (queue && function)
		submitFunction(queue, function, first, second, third, returningSoonScopes > 0);
}

zel::dispatch::ReturningSoon::ReturningSoon()
{
	++returningSoonScopes;
}

zel::dispatch::ReturningSoon::~ReturningSoon()
{
	--returningSoonScopes;
}

void zel::dispatch::asyncFunctionOnReturn(ZelDispatchQueue queue, ZelDispatchFunction function, void *first, void *second, void *third)
{
	if (queue && function)
		submitFunction(queue, function, first, second, third, true);
}

void zel::dispatch::beforeBlocking()
{
	handOffPromisedItems();
}

zel::dispatch::WaitingForOthers::WaitingForOthers()
{
	Pool &p = pool();
	PoolFollowUp followUp;
	{
		std::unique_lock lock = lockPool(p);
		++p.waitingForOthers;
		for (PoolThreadState *owing : p.owing)
			p.returning -= owing->promised.exchange(0, std::memory_order_relaxed);
		p.owing.clear();
		coverQueuedItems(p, followUp);
	}
	carryOut(p, followUp);
}

zel::dispatch::WaitingForOthers::~WaitingForOthers()
{
	Pool &p = pool();
	std::unique_lock lock = lockPool(p);
	--p.waitingForOthers;
}

bool zel::dispatch::nextOnCurrentQueueIs(ZelDispatchFunction function, const void *second, void **third)
{
	// Only the drainer's own scope has an entry: a block run inline by sync on another queue has a scope of its own.
	const CurrentQueueScope *scope = CurrentQueueScope::top;
	const SerialItem *item = scope ? scope->item : nullptr;
	const SerialItem *next = item ? item->next.load(std::memory_order_acquire) : nullptr;
	if (!next || next->kind != SerialItem::Kind::Call || next->call.function != function || next->call.arguments[1] != second)
		return false;
	if (third)
		*third = next->call.arguments[2];
	return true;
}

bool zel::dispatch::waitForRunningBlocks(ZelDispatchTime deadline)
{
	Pool &p = pool();
	// A pool thread asking waits for the others: its own block runs until it returns.
	size_t own = poolThread.inPool ? 1 : 0;
	std::unique_lock lock(p.mutex);
	auto settled = [&] { return p.running <= own && !queuedItems(p); };
	++p.waitingForRunning;
	while (!settled())
	{
		ZelDispatchTime now = ZelDispatch_now();
		if (now >= deadline)
			break;
		// In steps of at most 10 ms: queued work taken by no thread yet is
		// looked at again even when no block returns meanwhile.
		p.runningEnded.wait_for(lock, std::chrono::nanoseconds(std::min<uint64_t>(deadline - now, 10'000'000)));
	}
	--p.waitingForRunning;
	return settled();
}

uint64_t zel::dispatch::getPoolWakeUpCount()
{
	Pool &p = pool();
	std::lock_guard lock(p.mutex);
	return p.wakeUps;
}

void ZelDispatch_sync(ZelDispatchQueue queue, ZelDispatchBlock block)
{
	ZelDispatchQueueInternal *q = queue;
	if (!q || !block)
		return;
	switch (q->type)
	{
	case QueueType::Global:
	{
		CurrentQueueScope scope(q);
		block();
		return;
	}
	case QueueType::Serial:
		runSyncOnSerialQueue(q, block);
		return;
	case QueueType::Main:
	{
		// On the main thread, or inside a main-queue block (a drain on another thread): at once.
		if (ZelDispatch_isMainThread() || CurrentQueueScope::isInside(q))
		{
			CurrentQueueScope scope(q);
			block();
			return;
		}
		std::mutex mutex;
		std::condition_variable doneChanged;
		bool done = false;
		postToMainQueue(q, ZelDispatchBlock([&] {
			block();
			std::lock_guard lock(mutex); // Notify under the lock: this frame ends once `done` is seen.
			done = true;
			doneChanged.notify_one();
		}));
		std::unique_lock lock(mutex);
		handOffBeforeWaiting(lock);
		doneChanged.wait(lock, [&] { return done; });
		return;
	}
	}
}

void ZelDispatch_after(ZelDispatchTime when, ZelDispatchQueue queue, ZelDispatchBlock block)
{
	if (!queue || !block || when == ZelDispatchTimeForever)
		return;
	if (when == ZelDispatchTimeNow || when <= ZelDispatch_now())
	{
		ZelDispatch_async(queue, std::move(block));
		return;
	}
	ZelDispatch_retain(queue);
	schedulerAdd(when, SchedulerEntry{nullptr, queue, std::move(block)});
}

void ZelDispatch_apply(size_t iterations, std::function<void(size_t)> block)
{
	if (iterations == 0 || !block)
		return;
	struct State
	{
		std::atomic<size_t> next{0};
		std::mutex mutex;
		std::condition_variable finished;
		size_t workersLeft = 0;
	} state;
	size_t workers = std::min<size_t>(iterations, std::max(1u, std::thread::hardware_concurrency()));
	state.workersLeft = workers;
	auto work = [&state, &block, iterations] {
		for (size_t i = state.next++; i < iterations; i = state.next++)
			block(i);
		std::lock_guard lock(state.mutex); // Notify under the lock: `state` ends with the caller's frame.
		if (--state.workersLeft == 0)
			state.finished.notify_one();
	};
	// The caller is one of the workers, so a nested apply always progresses.
	for (size_t i = 1; i < workers; ++i)
		ZelDispatch_async(globalQueue(ZelDispatchPriority_Default), work);
	{
		CurrentQueueScope scope(globalQueue(ZelDispatchPriority_Default));
		work();
	}
	std::unique_lock lock(state.mutex);
	handOffBeforeWaiting(lock);
	state.finished.wait(lock, [&state] { return state.workersLeft == 0; });
}

// ==================================================================== main queue

void ZelDispatch_setMainThread(void)
{
	mainThread.store(pthread_self());
	mainThreadKnown.store(true);
}

bool ZelDispatch_isMainThread(void)
{
	return mainThreadKnown.load() && pthread_equal(mainThread.load(), pthread_self());
}

void ZelDispatch_setMainQueueWakeHandler(std::function<void()> handler)
{
	auto shared = handler ? std::make_shared<std::function<void()>>(std::move(handler)) : nullptr;
	std::lock_guard lock(wakeHandler().mutex);
	wakeHandler().handler = std::move(shared);
}

size_t ZelDispatch_drainMainQueue(void)
{
	ZelDispatchQueueInternal *q = mainQueue();
	size_t waiting;
	{
		std::lock_guard lock(q->mutex);
		waiting = q->items.size();
	}
	// Only the blocks waiting now: one that posts again runs on the next drain.
	CurrentQueueScope scope(q);
	size_t ran = 0;
	while (ran < waiting)
	{
		QueueItem item;
		{
			std::lock_guard lock(q->mutex);
			if (q->items.empty())
				break; // A nested drain ran them.
			item = std::move(q->items.front());
			q->items.pop_front();
		}
		item.block();
		++ran;
	}
	return ran;
}

bool ZelDispatch_waitForMainQueue(ZelDispatchTime deadline)
{
	ZelDispatchQueueInternal *q = mainQueue();
	std::unique_lock lock(q->mutex);
	return waitUntilDeadline(q->posted, lock, deadline, [q] { return !q->items.empty(); });
}

// ==================================================================== groups

ZelDispatchGroup ZelDispatchGroup_create(void)
{
	return new ZelDispatchGroupInternal;
}

void ZelDispatchGroup_enter(ZelDispatchGroup group)
{
	if (!group)
		return;
	group->count.fetch_add(1, std::memory_order_acq_rel);
}

void ZelDispatchGroup_leave(ZelDispatchGroup group)
{
	if (!group)
		return;
	long value = group->count.load(std::memory_order_acquire);
	while (value > 1)
		if (group->count.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel))
			return;
	std::vector<std::pair<ZelDispatchQueue, ZelDispatchBlock>> notifications;
	{
		std::lock_guard lock(group->mutex);
		value = group->count.load(std::memory_order_acquire);
		if (value == 0)
			return; // A leave without an enter: ignored, so the count stays sound.
		if (group->count.fetch_sub(1, std::memory_order_acq_rel) > 1)
			return;
		notifications.swap(group->notifications);
		group->emptied.notify_all();
	}
	for (auto &notification : notifications)
	{
		ZelDispatch_async(notification.first, std::move(notification.second));
		ZelDispatch_release(notification.first);
	}
}

void ZelDispatchGroup_async(ZelDispatchGroup group, ZelDispatchQueue queue, ZelDispatchBlock block)
{
	if (!group || !queue || !block)
		return;
	ZelDispatchGroup_enter(group);
	ZelDispatch_retain(group);
	ZelDispatch_async(queue, [group, block = std::move(block)] {
		block();
		ZelDispatchGroup_leave(group);
		ZelDispatch_release(group);
	});
}

long ZelDispatchGroup_wait(ZelDispatchGroup group, ZelDispatchTime deadline)
{
	if (!group)
		return 0;
	std::unique_lock lock(group->mutex);
	return waitUntilDeadline(group->emptied, lock, deadline, [group] { return group->count.load(std::memory_order_acquire) == 0; }) ? 0 : 1;
}

void ZelDispatchGroup_notify(ZelDispatchGroup group, ZelDispatchQueue queue, ZelDispatchBlock block)
{
	if (!group || !queue || !block)
		return;
	{
		std::lock_guard lock(group->mutex);
		if (group->count.load(std::memory_order_acquire) > 0)
		{
			ZelDispatch_retain(queue);
			group->notifications.emplace_back(queue, std::move(block));
			return;
		}
	}
	ZelDispatch_async(queue, std::move(block));
}

// ==================================================================== semaphores

ZelDispatchSemaphore ZelDispatchSemaphore_create(long value)
{
	auto *semaphore = new ZelDispatchSemaphoreInternal;
	semaphore->value = std::max(0L, value);
	return semaphore;
}

long ZelDispatchSemaphore_wait(ZelDispatchSemaphore semaphore, ZelDispatchTime deadline)
{
	if (!semaphore)
		return 1;
	std::unique_lock lock(semaphore->mutex);
	++semaphore->waiters;
	bool taken = waitUntilDeadline(semaphore->signalled, lock, deadline, [semaphore] { return semaphore->value > 0; });
	--semaphore->waiters;
	if (!taken)
		return 1;
	--semaphore->value;
	return 0;
}

long ZelDispatchSemaphore_signal(ZelDispatchSemaphore semaphore)
{
	if (!semaphore)
		return 0;
	std::lock_guard lock(semaphore->mutex);
	if (semaphore->value < LONG_MAX)
		++semaphore->value;
	if (semaphore->waiters == 0)
		return 0;
	semaphore->signalled.notify_one();
	return 1;
}

// ==================================================================== timers

ZelDispatchTimer ZelDispatchTimer_create(ZelDispatchQueue queue)
{
	auto *timer = new ZelDispatchTimerInternal;
	timer->queue = queue ? queue : globalQueue(ZelDispatchPriority_Default);
	ZelDispatch_retain(timer->queue);
	return timer;
}

void ZelDispatchTimer_setTimer(ZelDispatchTimer timer, ZelDispatchTime start, uint64_t intervalNanoseconds, uint64_t leewayNanoseconds)
{
	(void)leewayNanoseconds; // Every timer fires as close to its time as the scheduler thread manages.
	if (!timer)
		return;
	TimerFollowUp followUp;
	{
		std::lock_guard lock(timer->mutex);
		timer->nextFire = start == ZelDispatchTimeNow ? ZelDispatch_now() : start;
		timer->interval = intervalNanoseconds;
		timer->fireMissed = false;
		timerArmLocked(timer, followUp);
	}
	timerFollowUp(timer, followUp);
}

void ZelDispatchTimer_setEventHandler(ZelDispatchTimer timer, ZelDispatchBlock handler)
{
	if (!timer)
		return;
	auto shared = std::make_shared<ZelDispatchBlock>(std::move(handler));
	std::lock_guard lock(timer->mutex);
	if (!timer->cancelHandlerQueued)
		timer->eventHandler = std::move(shared);
}

void ZelDispatchTimer_setCancelHandler(ZelDispatchTimer timer, ZelDispatchBlock handler)
{
	if (!timer)
		return;
	auto shared = std::make_shared<ZelDispatchBlock>(std::move(handler));
	std::lock_guard lock(timer->mutex);
	if (!timer->cancelHandlerQueued)
		timer->cancelHandler = std::move(shared);
}

void ZelDispatchTimer_resume(ZelDispatchTimer timer)
{
	if (!timer)
		return;
	TimerFollowUp followUp;
	{
		std::lock_guard lock(timer->mutex);
		if (timer->suspendCount == 0)
			return; // Unbalanced resume: ignored.
		if (--timer->suspendCount > 0 || timer->cancelled)
			return;
		if (!timer->selfRetained)
		{
			timer->selfRetained = true;
			ZelDispatch_retain(timer);
		}
		timerArmLocked(timer, followUp);
		if (timer->fireMissed && !timer->eventQueued)
		{
			timer->fireMissed = false;
			timer->eventQueued = true;
			followUp.submitEvent = true;
		}
	}
	timerFollowUp(timer, followUp);
}

void ZelDispatchTimer_suspend(ZelDispatchTimer timer)
{
	if (!timer)
		return;
	TimerFollowUp followUp;
	{
		std::lock_guard lock(timer->mutex);
		if (timer->suspendCount++ == 0)
			timerDisarmLocked(timer, followUp);
	}
	timerFollowUp(timer, followUp);
}

void ZelDispatchTimer_cancel(ZelDispatchTimer timer)
{
	if (!timer)
		return;
	TimerFollowUp followUp;
	{
		std::lock_guard lock(timer->mutex);
		if (timer->cancelled)
			return;
		timer->cancelled = true;
		timer->fireMissed = false;
		timerDisarmLocked(timer, followUp);
		if (timer->selfRetained)
		{
			timer->selfRetained = false;
			++followUp.releases;
		}
		timerCheckCancelLocked(timer, followUp);
	}
	timerFollowUp(timer, followUp);
}

bool ZelDispatchTimer_isCancelled(ZelDispatchTimer timer)
{
	if (!timer)
		return true;
	std::lock_guard lock(timer->mutex);
	return timer->cancelled;
}

size_t ZelDispatch_getPoolThreadCount(void)
{
	Pool &p = pool();
	std::lock_guard lock(p.mutex);
	return p.threads;
}
