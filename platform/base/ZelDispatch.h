#pragma once
/**
 * Queues, groups, semaphores and timers for the whole program.
 *
 * The model is the one every module is written against: work is a block
 * (a std::function) submitted to a queue.
 *
 * - Serial queues run their blocks one at a time, in submission order (FIFO).
 *   They are multiplexed on a shared pool of threads; a serial queue borrows
 *   one pool thread while it has work.
 * - Global queues (default and high priority) run blocks concurrently on the
 *   pool. The pool starts a thread for waiting work up to one per CPU; past
 *   that, it grows when work has waited a few milliseconds while no thread
 *   took any (every thread is blocked), so blocks may wait on node locks,
 *   groups and semaphores without starving the rest of the program, and a
 *   burst of short blocks does not start a thread each. A thread that runs
 *   out of work sleeps, and a sleeping thread is woken only for work that no
 *   running or returning thread will take. Idle threads retire after a
 *   while.
 * - The main queue runs only when the main loop drains it
 *   (ZelDispatch_drainMainQueue). Every post to it calls the wake handler so
 *   an event loop sleeping in the window system can return at once.
 * - ZelDispatch_sync runs the block inline on the caller's thread once every
 *   block submitted to a serial queue before it has finished; blocks of that
 *   queue submitted after it wait until it returns. sync on the main queue
 *   from the main thread (or from a main-queue block) runs the block at once;
 *   from another thread it posts the block to the main queue and waits until
 *   a drain has run it. A sync onto a serial queue whose block the calling
 *   thread is already running (directly or further out) runs the block at
 *   once instead of deadlocking.
 *
 * Objects (queues, groups, semaphores, timers) are reference counted: a
 * create call gives one reference; ZelDispatch_retain and ZelDispatch_release
 * add and drop references. A queue with pending blocks, and a resumed timer
 * that has not been cancelled, keep themselves alive until the work is done.
 * Global queues and the main queue are never freed; retain and release ignore
 * them.
 *
 * Times are monotonic nanoseconds (ZelDispatch_now). A time-out of
 * ZelDispatchTimeForever waits forever; ZelDispatchTimeNow does not wait.
 *
 * Everything here may be called from any thread.
 */

#include <cstdint>
#include <functional>

typedef struct ZelDispatchObjectInternal *ZelDispatchObject;
typedef struct ZelDispatchQueueInternal *ZelDispatchQueue;
typedef struct ZelDispatchGroupInternal *ZelDispatchGroup;
typedef struct ZelDispatchSemaphoreInternal *ZelDispatchSemaphore;
typedef struct ZelDispatchTimerInternal *ZelDispatchTimer;

typedef std::function<void()> ZelDispatchBlock;

/// A point in time, in nanoseconds of the monotonic clock.
typedef uint64_t ZelDispatchTime;
constexpr ZelDispatchTime ZelDispatchTimeNow = 0;
constexpr ZelDispatchTime ZelDispatchTimeForever = UINT64_MAX;
constexpr uint64_t ZelDispatchNanosecondsPerSecond = 1000000000ull;

enum ZelDispatchPriority
{
	ZelDispatchPriority_Default = 0,
	ZelDispatchPriority_High = 1,
};

/// The monotonic clock, in nanoseconds.
ZelDispatchTime ZelDispatch_now(void);
/// `base` (or now, for ZelDispatchTimeNow) plus `deltaNanoseconds`; saturates
/// at ZelDispatchTimeForever, and a negative delta before the epoch gives 1.
ZelDispatchTime ZelDispatch_time(ZelDispatchTime base, int64_t deltaNanoseconds);
/// Now plus a number of seconds; NaN or negative seconds give now, and
/// infinity gives ZelDispatchTimeForever.
ZelDispatchTime ZelDispatch_timeAfterSeconds(double seconds);

// Reference counting of every dispatch object.
void ZelDispatch_retain(void *object);
void ZelDispatch_release(void *object);

// Queues.
ZelDispatchQueue ZelDispatch_createSerialQueue(const char *label, ZelDispatchPriority priority = ZelDispatchPriority_Default);
ZelDispatchQueue ZelDispatch_getGlobalQueue(ZelDispatchPriority priority);
ZelDispatchQueue ZelDispatch_getMainQueue(void);
/// The label given at creation ("" for none); global queues and the main queue have fixed labels.
const char *ZelDispatch_getLabel(ZelDispatchQueue queue);
/// The label of the queue whose block runs on this thread, or "" outside any queue.
const char *ZelDispatch_getCurrentLabel(void);
/// True when the calling thread is running a block of `queue` (for the main
/// queue: when it is the main thread).
bool ZelDispatch_isCurrentQueue(ZelDispatchQueue queue);

void ZelDispatch_async(ZelDispatchQueue queue, ZelDispatchBlock block);
/// A plain function with three arguments, for callers on a hot path.
typedef void (*ZelDispatchFunction)(void *first, void *second, void *third);
/// As ZelDispatch_async with a block calling function(first, second, third),
/// without making a block (nothing is allocated for it). A NULL function is ignored.
void ZelDispatch_asyncFunction(ZelDispatchQueue queue, ZelDispatchFunction function, void *first, void *second, void *third);
void ZelDispatch_sync(ZelDispatchQueue queue, ZelDispatchBlock block);
/// Runs `block` on `queue` at `when` (a time from ZelDispatch_time).
void ZelDispatch_after(ZelDispatchTime when, ZelDispatchQueue queue, ZelDispatchBlock block);
/// Runs `block` `iterations` times, concurrently on the default global queue, and returns when all have run.
void ZelDispatch_apply(size_t iterations, std::function<void(size_t)> block);

// The main queue and the main thread.
/// Records the calling thread as the main thread. Called once, early, by the process entry.
void ZelDispatch_setMainThread(void);
bool ZelDispatch_isMainThread(void);
/// Called (on the posting thread) after every block posted to the main queue.
void ZelDispatch_setMainQueueWakeHandler(std::function<void()> handler);
/// Runs the main-queue blocks that are waiting, in order, on the calling thread. Returns how many ran.
/// Blocks posted while it runs wait for the next drain.
size_t ZelDispatch_drainMainQueue(void);
/// Waits until a main-queue block is waiting or `deadline` passes; true when one is waiting.
bool ZelDispatch_waitForMainQueue(ZelDispatchTime deadline);

// Groups.
ZelDispatchGroup ZelDispatchGroup_create(void);
void ZelDispatchGroup_enter(ZelDispatchGroup group);
void ZelDispatchGroup_leave(ZelDispatchGroup group);
/// Enters the group, runs the block on the queue, then leaves.
void ZelDispatchGroup_async(ZelDispatchGroup group, ZelDispatchQueue queue, ZelDispatchBlock block);
/// 0 when the group became empty, non-zero when the deadline passed first.
long ZelDispatchGroup_wait(ZelDispatchGroup group, ZelDispatchTime deadline);
/// Runs `block` on `queue` once the group is empty (at once when it already is).
void ZelDispatchGroup_notify(ZelDispatchGroup group, ZelDispatchQueue queue, ZelDispatchBlock block);

// Counting semaphores.
/// A negative value counts as 0.
ZelDispatchSemaphore ZelDispatchSemaphore_create(long value);
/// 0 when a unit was taken, non-zero when the deadline passed first.
/// ZelDispatchTimeNow makes it a try-wait.
long ZelDispatchSemaphore_wait(ZelDispatchSemaphore semaphore, ZelDispatchTime deadline);
/// Returns non-zero when a waiting thread was woken.
long ZelDispatchSemaphore_signal(ZelDispatchSemaphore semaphore);

// Timers. A timer is created suspended; set its handlers and its schedule,
// then resume it. After ZelDispatchTimer_cancel returns, the event handler
// starts no more (one that is already running, or was already handed to its
// block on the queue, finishes), and the cancel handler runs once on the
// timer's queue after the last event handler, whether or not the timer was
// ever resumed. Event handlers of one timer never overlap; fires that come
// while one is queued or running, or while the timer is suspended, coalesce
// into one. The leeway is accepted and ignored.
ZelDispatchTimer ZelDispatchTimer_create(ZelDispatchQueue queue);
/// First fire at `start`; then every `intervalNanoseconds` (0 for a one-shot timer).
void ZelDispatchTimer_setTimer(ZelDispatchTimer timer, ZelDispatchTime start, uint64_t intervalNanoseconds, uint64_t leewayNanoseconds);
void ZelDispatchTimer_setEventHandler(ZelDispatchTimer timer, ZelDispatchBlock handler);
void ZelDispatchTimer_setCancelHandler(ZelDispatchTimer timer, ZelDispatchBlock handler);
void ZelDispatchTimer_resume(ZelDispatchTimer timer);
void ZelDispatchTimer_suspend(ZelDispatchTimer timer);
void ZelDispatchTimer_cancel(ZelDispatchTimer timer);
bool ZelDispatchTimer_isCancelled(ZelDispatchTimer timer);

/// For tests and diagnostics: the number of threads the pool holds now.
size_t ZelDispatch_getPoolThreadCount(void);

namespace zel::dispatch
{
/// As ZelDispatch_asyncFunction, for a caller that does this as the last
/// thing before the block it runs returns. When that block runs on a pool
/// thread (and not inline for ZelDispatch_sync or ZelDispatch_apply), no
/// thread is woken for the new work: this thread takes it once its block
/// has returned, unless a thread that is free takes it first, which saves a
/// wake-up and a thread switch. Work queued so by several calls runs there
/// one item after another (so each should be short). The caller must not wait for the new work
/// before returning; waiting on a group, a semaphore, a sync or the main
/// queue first hands it to another thread (see beforeBlocking).
void asyncFunctionOnReturn(ZelDispatchQueue queue, ZelDispatchFunction function, void *first, void *second, void *third);
/// Held around the last thing a block does before it returns when that is
/// someone else's code which queues work (a delegate that fires an event,
/// say): what ZelDispatch_async and ZelDispatch_asyncFunction queue on the
/// calling thread meanwhile is queued as asyncFunctionOnReturn queues it,
/// so the same rules hold (nothing waited for before the block returns).
/// Scopes nest; the main queue is not affected.
class ReturningSoon
{
public:
	ReturningSoon();
	~ReturningSoon();
	ReturningSoon(const ReturningSoon &) = delete;
	ReturningSoon &operator=(const ReturningSoon &) = delete;
};
/// For waits outside this module (node locks, say): call before blocking, so
/// that work promised by asyncFunctionOnReturn goes to another thread. Cheap
/// when nothing is promised.
void beforeBlocking();
/// Held around a wait for what other threads do (a lock another event
/// holds, say): on the way in, the items every thread has promised stop
/// counting as covered, so that threads are woken for them (what is waited
/// for may be one of them, behind a block that turned out long), and while
/// any thread holds one nothing is promised (asyncFunctionOnReturn wakes a
/// thread as ZelDispatch_asyncFunction does). Costs a pass under the pool's
/// lock each way.
class WaitingForOthers
{
public:
	WaitingForOthers();
	~WaitingForOthers();
	WaitingForOthers(const WaitingForOthers &) = delete;
	WaitingForOthers &operator=(const WaitingForOthers &) = delete;
};
/// For a block of a serial queue that the calling thread drains from the
/// pool: true when the block queued after it (already linked in) is the
/// plain function `function` with `second` as its second argument, so the
/// caller knows that such work follows it on its queue. False anywhere else
/// (a global queue, a block run inline by sync, nothing queued after it yet,
/// other work next). The answer stays true until the caller's block returns:
/// the work after it runs only then. When true and `third` is given, it is
/// set to that block's third argument (to fetch what it will read, say).
bool nextOnCurrentQueueIs(ZelDispatchFunction function, const void *second, void **third = nullptr);
/// Waits until no pool thread runs a block (but the caller's own, on a pool
/// thread) and no block waits in the pool for a thread, or until `deadline`:
/// true when that came first. For the end of the process, so that work still
/// running (a movie being opened, say) is not cut off by the libraries' own
/// clean-up at exit. A block that waits on the caller keeps this waiting
/// until the deadline. Blocks run inline by ZelDispatch_sync and the main
/// queue's blocks don't count.
bool waitForRunningBlocks(ZelDispatchTime deadline);
/// For tests and diagnostics: how many times the pool has woken a sleeping thread so far.
uint64_t getPoolWakeUpCount();
} // namespace zel::dispatch
