#include "ZelDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace std::chrono_literals;

namespace
{

// Generous bound on every wait, so a broken implementation fails instead of hanging.
constexpr auto kWatchdog = 30s;

constexpr int64_t kMillisecond = 1000000;

/// Counts down to zero; waits with a time-out. Notifies under its lock, so
/// the waiter may destroy it as soon as the wait returns.
class Countdown
{
public:
	explicit Countdown(int count = 1) : left(count) {}

	void countDown()
	{
		std::lock_guard lock(mutex);
		if (--left == 0)
			reachedZero.notify_all();
	}
	bool wait(std::chrono::milliseconds timeOut = kWatchdog)
	{
		std::unique_lock lock(mutex);
		return reachedZero.wait_for(lock, timeOut, [this] { return left <= 0; });
	}

private:
	std::mutex mutex;
	std::condition_variable reachedZero;
	int left;
};

struct Releaser
{
	void operator()(void *object) const { ZelDispatch_release(object); }
};
template <typename Handle>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, Releaser>;

/// Waits on `queue` until everything submitted to it before has run.
void flush(ZelDispatchQueue queue)
{
	Countdown done;
	ZelDispatch_async(queue, [&done] { done.countDown(); });
	ASSERT_TRUE(done.wait());
}

} // namespace

// ------------------------------------------------------------------ serial queues

TEST(ZelDispatchSerialQueue, RunsBlocksInOrderOneAtATimeAndOutlivesItsLastRelease)
{
	constexpr int kCount = 2000;
	ZelDispatchQueue queue = ZelDispatch_createSerialQueue("test.serial");
	EXPECT_STREQ(ZelDispatch_getLabel(queue), "test.serial");

	std::vector<int> order; // Unguarded on purpose: only the queue's one-at-a-time rule protects it.
	std::atomic<int> inside{0};
	std::atomic<int> overlaps{0};
	std::string label;
	bool isCurrent = false;
	Countdown done;
	for (int i = 0; i < kCount; ++i)
		ZelDispatch_async(queue, [&, i, queue] {
			if (inside.fetch_add(1) != 0)
				++overlaps;
			if (i == 0)
			{
				label = ZelDispatch_getCurrentLabel();
				isCurrent = ZelDispatch_isCurrentQueue(queue);
			}
			order.push_back(i);
			if (i % 64 == 0)
				std::this_thread::yield(); // Gives a queue that ran blocks in parallel the chance to overlap.
			inside.fetch_sub(1);
			if (i == kCount - 1)
				done.countDown();
		});
	// The queue must stay alive while it has pending blocks.
	ZelDispatch_release(queue);

	ASSERT_TRUE(done.wait());
	EXPECT_EQ(overlaps.load(), 0);
	ASSERT_EQ(order.size(), size_t(kCount));
	for (int i = 0; i < kCount; ++i)
		ASSERT_EQ(order[i], i);
	EXPECT_EQ(label, "test.serial");
	EXPECT_TRUE(isCurrent);
	EXPECT_STREQ(ZelDispatch_getCurrentLabel(), "");
}

// Plain functions keep their place among blocks on a serial queue and get
// their three arguments, on every kind of queue; a NULL function is ignored.
TEST(ZelDispatchSerialQueue, FunctionsTakeTheirTurnAmongBlocksWithTheirArguments)
{
	struct Log
	{
		std::vector<int> order; // Guarded by the serial queue.
		Countdown done{1};
	} log;
	auto record = [](void *first, void *second, void *third) {
		Log *to = static_cast<Log *>(first);
		to->order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(second)));
		if (third)
			static_cast<Countdown *>(third)->countDown();
	};
	constexpr int kCount = 1000;
	ZelDispatchQueue queue = ZelDispatch_createSerialQueue("test.functions");
	ZelDispatch_asyncFunction(queue, nullptr, &log, nullptr, nullptr);
	for (int i = 0; i < kCount; ++i)
	{
		if (i % 3 == 1)
			ZelDispatch_async(queue, [&log, i] { log.order.push_back(i); });
		else
			ZelDispatch_asyncFunction(queue, record, &log, reinterpret_cast<void *>(intptr_t(i)), i == kCount - 1 ? &log.done : nullptr);
	}
	ZelDispatch_release(queue);
	ASSERT_TRUE(log.done.wait());
	ASSERT_EQ(log.order.size(), size_t(kCount));
	for (int i = 0; i < kCount; ++i)
		ASSERT_EQ(log.order[i], i);

	Log global;
	ZelDispatch_asyncFunction(ZelDispatch_getGlobalQueue(ZelDispatchPriority_High), record, &global, reinterpret_cast<void *>(intptr_t(7)), &global.done);
	ASSERT_TRUE(global.done.wait());
	EXPECT_EQ(global.order, std::vector<int>{7});

	ZelDispatch_setMainThread();
	Log onMain;
	ZelDispatch_asyncFunction(ZelDispatch_getMainQueue(), record, &onMain, reinterpret_cast<void *>(intptr_t(9)), nullptr);
	EXPECT_TRUE(onMain.order.empty());
	EXPECT_EQ(ZelDispatch_drainMainQueue(), 1u);
	EXPECT_EQ(onMain.order, std::vector<int>{9});
}

// A block drained from a serial queue sees which plain function is queued
// right after it, with what second argument, and gets its third; nothing
// else answers yes.
TEST(ZelDispatchSerialQueue, ABlockSeesTheFunctionQueuedRightAfterIt)
{
	static int first, other;
	struct Log
	{
		std::vector<std::string> answers; // Guarded by the serial queue.
		Countdown done{1};
	} log;
	static ZelDispatchFunction function = [](void *logged, void *, void *) {
		// A block follows, not this function again.
		auto &answers = static_cast<Log *>(logged)->answers;
		answers.push_back(std::string("function:") + (zel::dispatch::nextOnCurrentQueueIs(function, &first) ? "yes" : "no"));
	};
	ZelDispatchFunction otherFunction = [](void *, void *, void *) {};
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.next"));
	Owned<ZelDispatchQueue> inner(ZelDispatch_createSerialQueue("test.next.inner"));
	std::latch queued(1);
	ZelDispatch_async(queue.get(), [&] {
		queued.wait();
		auto ask = [&](ZelDispatchFunction f, const void *second) { return zel::dispatch::nextOnCurrentQueueIs(f, second) ? "yes" : "no"; };
		log.answers.push_back(std::string("same:") + ask(function, &first) + " otherArgument:" + ask(function, &other) +
							  " otherFunction:" + ask(otherFunction, &first));
		void *third = &first;
		bool otherFunctionNext = zel::dispatch::nextOnCurrentQueueIs(otherFunction, &first, &third);
		log.answers.push_back(std::string("untouched:") + (!otherFunctionNext && third == &first ? "yes" : "no"));
		bool next = zel::dispatch::nextOnCurrentQueueIs(function, &first, &third);
		log.answers.push_back(std::string("third:") + (next && third == &other ? "yes" : "no"));
	});
	ZelDispatch_asyncFunction(queue.get(), function, &log, &first, &other);
	ZelDispatch_async(queue.get(), [&] {
		log.answers.push_back(std::string("last:") + (zel::dispatch::nextOnCurrentQueueIs(function, &first) ? "yes" : "no"));
		ZelDispatch_sync(inner.get(), [&] {
			log.answers.push_back(std::string("inSync:") + (zel::dispatch::nextOnCurrentQueueIs(function, &first) ? "yes" : "no"));
		});
		log.done.countDown();
	});
	queued.count_down();
	ASSERT_TRUE(log.done.wait());
	EXPECT_EQ(log.answers, (std::vector<std::string>{"same:yes otherArgument:no otherFunction:no", "untouched:yes", "third:yes", "function:no", "last:no",
											 "inSync:no"}));

	// Off a serial queue's drain: a global queue's block, and no queue at all.
	std::atomic<int> global{-1};
	Countdown ran;
	ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [&] {
		global = zel::dispatch::nextOnCurrentQueueIs(function, &first);
		ran.countDown();
	});
	ASSERT_TRUE(ran.wait());
	EXPECT_EQ(global.load(), 0);
	EXPECT_FALSE(zel::dispatch::nextOnCurrentQueueIs(function, &first));
}

TEST(ZelDispatchSerialQueue, ManyQueuesFromManyThreadsKeepPerSubmitterOrder)
{
	constexpr int kQueues = 8;
	constexpr int kSubmitters = 4;
	static constexpr int kPerSubmitter = 500;
	std::vector<Owned<ZelDispatchQueue>> queues;
	std::vector<std::vector<int>> seen(kQueues); // seen[q] is touched only by blocks of queue q.
	for (int q = 0; q < kQueues; ++q)
		queues.emplace_back(ZelDispatch_createSerialQueue(("test.many." + std::to_string(q)).c_str(), q % 2 ? ZelDispatchPriority_High : ZelDispatchPriority_Default));

	std::vector<std::thread> submitters;
	for (int s = 0; s < kSubmitters; ++s)
		submitters.emplace_back([&, s] {
			for (int i = 0; i < kPerSubmitter; ++i)
				for (int q = 0; q < kQueues; ++q)
					ZelDispatch_async(queues[q].get(), [&seen, q, s, i] { seen[q].push_back(s * kPerSubmitter + i); });
		});
	for (auto &t : submitters)
		t.join();
	for (auto &queue : queues)
		flush(queue.get());

	for (int q = 0; q < kQueues; ++q)
	{
		ASSERT_EQ(seen[q].size(), size_t(kSubmitters * kPerSubmitter));
		std::vector<int> last(kSubmitters, -1);
		for (int value : seen[q])
		{
			int s = value / kPerSubmitter;
			EXPECT_GT(value, last[s]) << "queue " << q << " reordered blocks of submitter " << s;
			last[s] = value;
		}
	}
}

TEST(ZelDispatchSerialQueue, AsyncAndSyncFromManyThreadsRunEachBlockOnceOneAtATimeInOrder)
{
	// The queue runs dry now and then (the pauses outlast the drainer's wait
	// for more), so it is given up and taken again, by submitters and by sync
	// callers, while other threads submit.
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.mixed"));
	constexpr int kThreads = 4;
	constexpr int kPerThread = 3000;
	std::atomic<int> running{0};
	std::atomic<int> overlaps{0};
	std::vector<std::vector<int>> seen(kThreads); // Touched only by the queue's blocks.
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < kPerThread; ++i)
			{
				auto block = [&, t, i] {
					if (running.fetch_add(1) != 0)
						++overlaps;
					seen[t].push_back(i);
					running.fetch_sub(1);
				};
				if (i % 7 == 3)
					ZelDispatch_sync(queue.get(), block);
				else
					ZelDispatch_async(queue.get(), block);
				if (i % 50 == t)
					std::this_thread::sleep_for(30us);
			}
		});
	for (auto &thread : threads)
		thread.join();
	flush(queue.get());

	EXPECT_EQ(overlaps.load(), 0);
	std::vector<int> inOrder(kPerThread);
	for (int i = 0; i < kPerThread; ++i)
		inOrder[i] = i;
	for (int t = 0; t < kThreads; ++t)
		EXPECT_EQ(seen[t], inOrder) << "thread " << t;
}

TEST(ZelDispatchSerialQueue, EachBlocksCapturesDieBeforeTheNextBlockRuns)
{
	// Blocks with captures small enough to sit in the block itself, blocks
	// with captures of their own allocation, and plain functions, mixed.
	constexpr int kCount = 600;
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.captures"));
	std::vector<std::weak_ptr<int>> tokens(kCount);
	std::vector<int> ran; // Touched only by the queue's blocks.
	int stillAlive = 0;   // The same.
	auto checkEarlier = [&](int i) {
		ran.push_back(i);
		if (i > 0 && !tokens[i - 1].expired())
			++stillAlive;
	};
	struct Function
	{
		static void run(void *check, void *index, void *)
		{
			(*static_cast<decltype(checkEarlier) *>(check))(static_cast<int>(reinterpret_cast<intptr_t>(index)));
		}
	};
	for (int i = 0; i < kCount; ++i)
	{
		auto token = std::make_shared<int>(i);
		tokens[i] = token;
		switch (i % 3)
		{
		case 0:
			ZelDispatch_async(queue.get(), [&checkEarlier, token] { checkEarlier(*token); });
			break;
		case 1:
		{
			std::array<char, 96> padding{};
			ZelDispatch_async(queue.get(), [&checkEarlier, token, padding] { checkEarlier(*token + padding[0]); });
			break;
		}
		default:
			// A plain function holds no captures; its token dies here.
			ZelDispatch_asyncFunction(queue.get(), Function::run, &checkEarlier, reinterpret_cast<void *>(intptr_t(i)), nullptr);
			break;
		}
	}
	flush(queue.get());

	EXPECT_EQ(stillAlive, 0);
	ASSERT_EQ(ran.size(), size_t(kCount));
	for (int i = 0; i < kCount; ++i)
		EXPECT_EQ(ran[i], i);
	for (int i = 0; i < kCount; ++i)
		EXPECT_TRUE(tokens[i].expired()) << "block " << i;
}

// ------------------------------------------------------------------ sync

TEST(ZelDispatchSync, RunsInlineAfterEarlierBlocksAndHoldsLaterOnesOff)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.sync"));
	Countdown earlierMayFinish;
	bool earlierDone = false; // Guarded by the queue.
	ZelDispatch_async(queue.get(), [&] {
		earlierMayFinish.wait();
		earlierDone = true;
	});
	std::thread releaser([&] {
		std::this_thread::sleep_for(20ms); // Gives a sync that did not wait for the earlier block the chance to run.
		earlierMayFinish.countDown();
	});

	std::thread::id ranOn;
	bool sawEarlierDone = false;
	bool laterRanDuringSync = true;
	bool isCurrent = false;
	std::string label;
	std::atomic<bool> laterRan{false};
	Countdown laterDone;
	ZelDispatch_sync(queue.get(), [&] {
		ranOn = std::this_thread::get_id();
		sawEarlierDone = earlierDone;
		label = ZelDispatch_getCurrentLabel();
		isCurrent = ZelDispatch_isCurrentQueue(queue.get());
		std::thread([&] {
			ZelDispatch_async(queue.get(), [&] {
				laterRan = true;
				laterDone.countDown();
			});
		}).join();
		std::this_thread::sleep_for(20ms); // Gives the later block the chance to run too early.
		laterRanDuringSync = laterRan.load();
	});
	releaser.join();

	EXPECT_EQ(ranOn, std::this_thread::get_id());
	EXPECT_TRUE(sawEarlierDone);
	EXPECT_FALSE(laterRanDuringSync);
	EXPECT_EQ(label, "test.sync");
	EXPECT_TRUE(isCurrent);
	EXPECT_STREQ(ZelDispatch_getCurrentLabel(), "");
	EXPECT_FALSE(ZelDispatch_isCurrentQueue(queue.get()));
	ASSERT_TRUE(laterDone.wait());

	// On an idle queue, and on a global queue, the block also runs on the caller's thread.
	for (ZelDispatchQueue target : {queue.get(), ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default)})
	{
		std::thread::id idleRanOn;
		ZelDispatch_sync(target, [&] { idleRanOn = std::this_thread::get_id(); });
		EXPECT_EQ(idleRanOn, std::this_thread::get_id()) << ZelDispatch_getLabel(target);
	}
}

// A sync caller waiting among blocks the queue has already taken in one go:
// it runs after those before it and before those after it, and none is lost
// or run twice when the queue passes to it and back.
TEST(ZelDispatchSync, WaitingAmongQueuedBlocksKeepsTheirOrder)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.sync.order"));
	Countdown firstMayFinish;
	ZelDispatch_async(queue.get(), [&] { firstMayFinish.wait(); });
	std::vector<int> ran; // Guarded by the queue.
	auto submit = [&](int from, int to) {
		for (int i = from; i < to; ++i)
			ZelDispatch_async(queue.get(), [&ran, i] { ran.push_back(i); });
	};
	submit(0, 10);
	std::atomic<bool> syncing{false};
	std::thread syncer([&] {
		syncing = true;
		ZelDispatch_sync(queue.get(), [&] { ran.push_back(-1); });
	});
	while (!syncing)
		std::this_thread::yield();
	std::this_thread::sleep_for(50ms); // Lets the syncer take its place before the next blocks.
	submit(10, 60);
	firstMayFinish.countDown();
	syncer.join();
	flush(queue.get());

	std::vector<int> expected;
	for (int i = 0; i < 60; ++i)
	{
		if (i == 10)
			expected.push_back(-1);
		expected.push_back(i);
	}
	EXPECT_EQ(ran, expected);
}

// A sync caller waiting behind another sync caller gets the queue from it
// when it is done, with no pool thread woken or started in between; and
// blocks queued behind both still run, in order.
TEST(ZelDispatchSync, ASyncCallerWaitingBehindAnotherIsHandedTheQueueDirectly)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.sync.hand-over"));
	std::vector<int> ran; // Guarded by the queue.
	Countdown secondDone;
	std::atomic<bool> secondSyncing{false};
	std::thread second;
	uint64_t wakeUps = 0;
	size_t threads = 0;
	ZelDispatch_sync(queue.get(), [&] {
		ran.push_back(1);
		second = std::thread([&] {
			secondSyncing = true;
			ZelDispatch_sync(queue.get(), [&] { ran.push_back(2); });
			secondDone.countDown();
		});
		while (!secondSyncing)
			std::this_thread::yield();
		std::this_thread::sleep_for(50ms); // Lets the second caller queue its wait.
		ZelDispatch_async(queue.get(), [&] { ran.push_back(3); });
		wakeUps = zel::dispatch::getPoolWakeUpCount();
		threads = ZelDispatch_getPoolThreadCount();
	});
	ASSERT_TRUE(secondDone.wait());
	uint64_t wokenBetween = zel::dispatch::getPoolWakeUpCount() - wakeUps;
	size_t startedBetween = ZelDispatch_getPoolThreadCount() - std::min(threads, ZelDispatch_getPoolThreadCount());
	second.join();
	flush(queue.get());
	EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
	// The block queued behind the second caller wakes a thread once that one is done: at most that.
	EXPECT_LE(wokenBetween + startedBetween, 1u) << "a pool thread was woken only to wake the second caller";
}

TEST(ZelDispatchSync, OntoAQueueTheThreadIsAlreadyRunningDoesNotDeadlock)
{
	Owned<ZelDispatchQueue> outer(ZelDispatch_createSerialQueue("test.outer"));
	Owned<ZelDispatchQueue> inner(ZelDispatch_createSerialQueue("test.inner"));
	std::vector<std::string> labels; // Guarded by `outer`.
	Countdown done;
	ZelDispatch_async(outer.get(), [&] {
		ZelDispatch_sync(outer.get(), [&] { labels.push_back(ZelDispatch_getCurrentLabel()); });
		ZelDispatch_sync(inner.get(), [&] {
			labels.push_back(ZelDispatch_getCurrentLabel());
			ZelDispatch_sync(outer.get(), [&] { labels.push_back(ZelDispatch_getCurrentLabel()); });
			labels.push_back(ZelDispatch_getCurrentLabel());
		});
		labels.push_back(ZelDispatch_getCurrentLabel());
		done.countDown();
	});
	ASSERT_TRUE(done.wait());
	EXPECT_EQ(labels, (std::vector<std::string>{"test.outer", "test.inner", "test.outer", "test.inner", "test.outer"}));
}

// ------------------------------------------------------------------ pool

namespace
{

/// Blocks on the global queues that each wait until released, keeping as many pool threads busy.
class BlockedBurst
{
public:
	explicit BlockedBurst(int count) : started(count), finished(count)
	{
		for (int i = 0; i < count; ++i)
			ZelDispatch_async(ZelDispatch_getGlobalQueue(i % 3 ? ZelDispatchPriority_Default : ZelDispatchPriority_High), [this] {
				started.countDown();
				release.wait();
				finished.countDown();
			});
	}
	bool waitUntilStarted() { return started.wait(); }
	/// Lets every block end and waits for them (they use this object).
	bool finish()
	{
		release.count_down();
		return finished.wait();
	}

private:
	Countdown started;
	Countdown finished;
	std::latch release{1};
};

} // namespace

// Past one thread per CPU the pool grows only when its threads are blocked.
TEST(ZelDispatchPool, GrowsWhileItsThreadsAreBlocked)
{
	const int kBlocked = static_cast<int>(std::max(4u, std::thread::hardware_concurrency())) + 16;
	BlockedBurst burst(kBlocked);
	bool allStarted = burst.waitUntilStarted();
	size_t threadsWhileBlocked = ZelDispatch_getPoolThreadCount();

	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.one-more"));
	Countdown oneMoreRan;
	ZelDispatch_async(queue.get(), [&] { oneMoreRan.countDown(); });
	bool ranWhileBlocked = oneMoreRan.wait();

	ASSERT_TRUE(burst.finish()); // Before any assertion returns: the blocks use this frame.
	EXPECT_TRUE(allStarted);
	EXPECT_GE(threadsWhileBlocked, size_t(kBlocked));
	EXPECT_TRUE(ranWhileBlocked);
}

// A burst of short blocks is served by at most one new thread per CPU, not a thread each.
TEST(ZelDispatchPool, ABurstOfShortBlocksStartsAtMostAThreadPerCpu)
{
	size_t cpus = std::max(4u, std::thread::hardware_concurrency());
	size_t before = ZelDispatch_getPoolThreadCount(); // Idle threads left by earlier tests take items first.
	int count = static_cast<int>(before + 4 * cpus);
	Countdown finished(count);
	for (int i = 0; i < count; ++i)
		ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [&] {
			std::this_thread::sleep_for(2ms); // Busy long enough for the burst to queue up.
			finished.countDown();
		});
	// Threads for queued work are started as it is queued; the count is read before
	// the pool's watcher could judge it starved (nothing taken in 10 ms).
	size_t after = ZelDispatch_getPoolThreadCount();
	ASSERT_TRUE(finished.wait());
	EXPECT_LE(after, std::max(before, cpus));
}

// Once a burst has left many idle threads, work that comes one piece at a
// time goes to the thread that went idle last, not round all of them.
TEST(ZelDispatchPool, TheMostRecentlyIdleThreadServesTheNextWork)
{
	// On a loaded machine (ThreadSanitizer, many copies at once) a thread can
	// still be busy past the sleeps below, and the next block goes to another:
	// the fewest threads of up to 10 rounds count; on a quiet machine the first
	// round does.
	size_t fewest = std::numeric_limits<size_t>::max();
	for (int attempt = 0; attempt < 10 && fewest > 6; ++attempt)
	{
		{
			BlockedBurst burst(24);
			bool allStarted = burst.waitUntilStarted();
			ASSERT_TRUE(burst.finish());
			ASSERT_TRUE(allStarted);
		}
		std::this_thread::sleep_for(20ms); // Every burst thread is idle now.

		Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.warm"));
		std::vector<std::thread::id> ranOn;
		for (int i = 0; i < 20; ++i)
		{
			Countdown ran;
			ZelDispatch_async(queue.get(), [&] {
				ranOn.push_back(std::this_thread::get_id());
				ran.countDown();
			});
			ASSERT_TRUE(ran.wait());
			std::this_thread::sleep_for(10ms); // Long enough for the queue's thread to go idle again, mostly.
		}
		std::sort(ranOn.begin(), ranOn.end());
		fewest = std::min(fewest, static_cast<size_t>(std::unique(ranOn.begin(), ranOn.end()) - ranOn.begin()));
	}
	// Woken in turn, the 24 idle threads would serve a block each, every round.
	EXPECT_LE(fewest, 6u) << "one thread, give or take a few that were slow to go idle under load";
}

// A burst of tiny blocks queued at once onto idle threads wakes them one
// after another, each woken thread waking the next only while work is left,
// instead of a thread per block; blocks that need each other at once still
// get a thread each.
TEST(ZelDispatchPool, ABurstOfTinyBlocksWakesThreadsOneAfterAnother)
{
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	// On a loaded machine the threads woken are slow to run, and every block may
	// end up with one of its own: the fewest wake-ups of the bursts count, up to
	// 20 of them (a load can last through five, under ThreadSanitizer beside
	// the other tests); on a quiet machine the first burst does.
	uint64_t fewest = std::numeric_limits<uint64_t>::max();
	for (int attempt = 0; attempt < 20 && fewest > 11; ++attempt)
	{
		{
			// Idle threads to wake, asleep (past their spin) below.
			BlockedBurst burst(24);
			ASSERT_TRUE(burst.waitUntilStarted());
			ASSERT_TRUE(burst.finish());
		}
		std::this_thread::sleep_for(50ms);
		const int kTiny = 32;
		Countdown ran(kTiny);
		uint64_t wakeUps = zel::dispatch::getPoolWakeUpCount();
		for (int i = 0; i < kTiny; ++i)
			ZelDispatch_async(global, [&] {
				for (auto until = std::chrono::steady_clock::now() + 10us; std::chrono::steady_clock::now() < until;)
					;
				ran.countDown();
			});
		ASSERT_TRUE(ran.wait());
		fewest = std::min(fewest, zel::dispatch::getPoolWakeUpCount() - wakeUps);
	}
	// Woken in a row they are 2 to 6 on a quiet machine; a wake-up for each queued block not yet covered, 14 to 23.
	EXPECT_LE(fewest, 11u);

	// Eight blocks that each wait for all eight to have started.
	std::this_thread::sleep_for(50ms);
	const int kTogether = 8;
	std::latch together{kTogether};
	Countdown met(kTogether);
	std::atomic<int> timedOut{0};
	for (int i = 0; i < kTogether; ++i)
		ZelDispatch_async(global, [&] {
			together.count_down();
			auto until = std::chrono::steady_clock::now() + 5s;
			while (!together.try_wait() && std::chrono::steady_clock::now() < until)
				std::this_thread::sleep_for(100us);
			if (!together.try_wait())
				++timedOut;
			met.countDown();
		});
	ASSERT_TRUE(met.wait());
	EXPECT_EQ(timedOut.load(), 0) << "every block got a thread while the others waited";
}

// Work queued as a block's last step waits for that block's thread rather
// than wake another, and goes to another thread when the block, or its
// serial queue, goes on after all.
TEST(ZelDispatchPool, WorkQueuedOnReturnWaitsForTheReturningThread)
{
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	{
		// Idle threads to wake, asleep (past their spin) before each case.
		BlockedBurst burst(4);
		ASSERT_TRUE(burst.waitUntilStarted());
		ASSERT_TRUE(burst.finish());
	}
	struct Case
	{
		std::thread::id submitter, runner;
		Countdown ran;
	};
	auto record = [](void *context, void *, void *) {
		Case *c = static_cast<Case *>(context);
		c->runner = std::this_thread::get_id();
		c->ran.countDown();
	};

	{
		std::this_thread::sleep_for(50ms);
		Case c;
		uint64_t wakeUps = zel::dispatch::getPoolWakeUpCount();
		ZelDispatch_async(global, [&] {
			c.submitter = std::this_thread::get_id();
			zel::dispatch::asyncFunctionOnReturn(global, record, &c, nullptr, nullptr);
		});
		ASSERT_TRUE(c.ran.wait());
		EXPECT_EQ(c.runner, c.submitter);
		EXPECT_LE(zel::dispatch::getPoolWakeUpCount() - wakeUps, 1u) << "only the block's own thread was woken";
	}
	{
		// Several items queued so run one after another on that thread.
		std::this_thread::sleep_for(50ms);
		Case c[3];
		uint64_t wakeUps = zel::dispatch::getPoolWakeUpCount();
		std::thread::id submitter;
		ZelDispatch_async(global, [&] {
			submitter = std::this_thread::get_id();
			for (Case &one : c)
				zel::dispatch::asyncFunctionOnReturn(global, record, &one, nullptr, nullptr);
		});
		for (Case &one : c)
		{
			ASSERT_TRUE(one.ran.wait());
			EXPECT_EQ(one.runner, submitter);
		}
		EXPECT_LE(zel::dispatch::getPoolWakeUpCount() - wakeUps, 1u) << "only the block's own thread was woken";
	}
	{
		// What plain async calls queue inside a ReturningSoon scope (a
		// delegate that fires an event, as the block's last step) waits so
		// too, on a serial queue as on a global one.
		std::this_thread::sleep_for(50ms);
		Owned<ZelDispatchQueue> serial(ZelDispatch_createSerialQueue("test.returning-soon"));
		Case c[2];
		uint64_t wakeUps = zel::dispatch::getPoolWakeUpCount();
		std::thread::id submitter;
		ZelDispatch_async(global, [&] {
			submitter = std::this_thread::get_id();
			zel::dispatch::ReturningSoon last;
			ZelDispatch_async(serial.get(), [&] { record(&c[0], nullptr, nullptr); });
			ZelDispatch_asyncFunction(global, record, &c[1], nullptr, nullptr);
		});
		for (Case &one : c)
		{
			ASSERT_TRUE(one.ran.wait());
			EXPECT_EQ(one.runner, submitter);
		}
		EXPECT_LE(zel::dispatch::getPoolWakeUpCount() - wakeUps, 1u) << "only the block's own thread was woken";
	}
	{
		// The block waits for the work it queued: the wait hands all of it on.
		std::this_thread::sleep_for(50ms);
		Owned<ZelDispatchSemaphore> signalled(ZelDispatchSemaphore_create(0));
		Countdown done;
		long waited[3] = {-1, -1, -1};
		ZelDispatch_async(global, [&] {
			for (int i = 0; i < 3; ++i)
				zel::dispatch::asyncFunctionOnReturn(
					global, [](void *semaphore, void *, void *) { ZelDispatchSemaphore_signal(static_cast<ZelDispatchSemaphore>(semaphore)); },
					signalled.get(), nullptr, nullptr);
			for (long &one : waited)
				one = ZelDispatchSemaphore_wait(signalled.get(), ZelDispatch_time(ZelDispatchTimeNow, 2000 * kMillisecond));
			done.countDown();
		});
		ASSERT_TRUE(done.wait());
		for (long one : waited)
			EXPECT_EQ(one, 0);
	}
	{
		// The block's serial queue goes on with a block that waits for the work (not through this module).
		std::this_thread::sleep_for(50ms);
		Owned<ZelDispatchQueue> serial(ZelDispatch_createSerialQueue("test.on-return"));
		Case c;
		Countdown done;
		bool ranMeanwhile = false;
		std::latch queued{1};
		ZelDispatch_async(serial.get(), [&] { queued.wait(); });
		ZelDispatch_async(serial.get(), [&] { zel::dispatch::asyncFunctionOnReturn(global, record, &c, nullptr, nullptr); });
		ZelDispatch_async(serial.get(), [&] {
			ranMeanwhile = c.ran.wait(2000ms);
			done.countDown();
		});
		queued.count_down();
		ASSERT_TRUE(done.wait());
		EXPECT_TRUE(ranMeanwhile);
	}
}

// A thread about to wait for what other threads do (a node lock another
// event holds) takes every promise back: an item promised by a thread whose
// block turned out long no longer waits for that block; and while it waits,
// work queued on return gets a thread of its own.
TEST(ZelDispatchPool, AThreadWaitingForOthersTakesEveryPromiseBack)
{
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	{
		BlockedBurst burst(4);
		ASSERT_TRUE(burst.waitUntilStarted());
		ASSERT_TRUE(burst.finish());
	}
	std::this_thread::sleep_for(50ms);
	struct Shared
	{
		std::latch longStarted{1};
		Countdown quickRan;
		std::atomic<bool> quickRanFirst{false};
		Countdown longEnded;
	} shared;
	ZelDispatch_async(global, [&] {
		// The first promised item waits (outside this module) for the second, up to a second.
		zel::dispatch::asyncFunctionOnReturn(
			global,
			[](void *context, void *, void *) {
				auto *s = static_cast<Shared *>(context);
				s->longStarted.count_down();
				s->quickRanFirst = s->quickRan.wait(1000ms);
				s->longEnded.countDown();
			},
			&shared, nullptr, nullptr);
		zel::dispatch::asyncFunctionOnReturn(
			global, [](void *context, void *, void *) { static_cast<Shared *>(context)->quickRan.countDown(); }, &shared, nullptr, nullptr);
	});
	shared.longStarted.wait();
	{
		zel::dispatch::WaitingForOthers waiting;
		ASSERT_TRUE(shared.longEnded.wait());
		EXPECT_TRUE(shared.quickRanFirst) << "the promised item waited for the long block ahead of it";

		// Meanwhile a block that waits for the work it queues on return does not wait in vain.
		Countdown queued, done;
		bool ranMeanwhile = false;
		ZelDispatch_async(global, [&] {
			zel::dispatch::asyncFunctionOnReturn(
				global, [](void *context, void *, void *) { static_cast<Countdown *>(context)->countDown(); }, &queued, nullptr, nullptr);
			ranMeanwhile = queued.wait(1000ms);
			done.countDown();
		});
		ASSERT_TRUE(done.wait());
		EXPECT_TRUE(ranMeanwhile);
	}
}

TEST(ZelDispatchPool, ApplyRunsEveryIterationOnceAndNests)
{
	constexpr size_t kOuter = 16;
	constexpr size_t kInner = 200;
	std::vector<std::atomic<int>> runs(kOuter * kInner);
	ZelDispatch_apply(kOuter, [&](size_t outer) {
		ZelDispatch_apply(kInner, [&](size_t inner) { runs[outer * kInner + inner].fetch_add(1); });
	});
	for (size_t i = 0; i < runs.size(); ++i)
		ASSERT_EQ(runs[i].load(), 1) << "iteration " << i;
	ZelDispatch_apply(0, [](size_t) { FAIL() << "no iteration expected"; });
}

// At the end of the process the runtime waits for the pool's running work:
// a blocked block holds the wait until its deadline, and the wait ends when
// the block returns, after the work it queued before returning has run too.
// A pool thread asking does not wait for its own block.
TEST(ZelDispatchPool, WaitingForRunningBlocksEndsWhenTheyAndTheirFollowUpsHaveRun)
{
	ZelDispatchQueue global = ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default);
	EXPECT_TRUE(zel::dispatch::waitForRunningBlocks(ZelDispatch_timeAfterSeconds(30)));

	Owned<ZelDispatchSemaphore> gate(ZelDispatchSemaphore_create(0));
	Owned<ZelDispatchQueue> serial(ZelDispatch_createSerialQueue("follow-up"));
	std::atomic<bool> blockEnded{false}, followUpEnded{false};
	ZelDispatch_async(global, [&] {
		ZelDispatchSemaphore_wait(gate.get(), ZelDispatchTimeForever);
		ZelDispatch_async(serial.get(), [&] {
			std::this_thread::sleep_for(100ms);
			followUpEnded = true;
		});
		blockEnded = true;
	});
	ZelDispatchTime deadline = ZelDispatch_time(ZelDispatchTimeNow, 50 * kMillisecond);
	EXPECT_FALSE(zel::dispatch::waitForRunningBlocks(deadline));
	EXPECT_GE(ZelDispatch_now(), deadline);
	EXPECT_FALSE(blockEnded);

	ZelDispatchSemaphore_signal(gate.get());
	EXPECT_TRUE(zel::dispatch::waitForRunningBlocks(ZelDispatch_timeAfterSeconds(30)));
	EXPECT_TRUE(blockEnded);
	EXPECT_TRUE(followUpEnded);

	std::atomic<int> fromPool{-1};
	Countdown asked;
	ZelDispatch_async(global, [&] {
		fromPool = zel::dispatch::waitForRunningBlocks(ZelDispatch_timeAfterSeconds(30));
		asked.countDown();
	});
	ASSERT_TRUE(asked.wait());
	EXPECT_EQ(fromPool, 1);
}

TEST(ZelDispatchPool, FixedQueuesHaveLabelsAndIgnoreRelease)
{
	ZelDispatchQueue fixed[] = {
		ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default),
		ZelDispatch_getGlobalQueue(ZelDispatchPriority_High),
		ZelDispatch_getMainQueue(),
	};
	EXPECT_NE(fixed[0], fixed[1]);
	for (ZelDispatchQueue queue : fixed)
	{
		EXPECT_STRNE(ZelDispatch_getLabel(queue), "");
		ZelDispatch_release(queue);
		ZelDispatch_release(queue);
		EXPECT_STRNE(ZelDispatch_getLabel(queue), ""); // Still alive (ASan reports a freed one).
	}
	for (ZelDispatchPriority priority : {ZelDispatchPriority_Default, ZelDispatchPriority_High})
	{
		ZelDispatchQueue queue = ZelDispatch_getGlobalQueue(priority);
		std::string label;
		bool isCurrent = false;
		Countdown done;
		ZelDispatch_async(queue, [&] {
			label = ZelDispatch_getCurrentLabel();
			isCurrent = ZelDispatch_isCurrentQueue(queue);
			done.countDown();
		});
		ASSERT_TRUE(done.wait());
		EXPECT_EQ(label, ZelDispatch_getLabel(queue));
		EXPECT_TRUE(isCurrent);
	}
}

// ------------------------------------------------------------------ groups

TEST(ZelDispatchGroup, WaitsForEveryBlockAndThenNotifies)
{
	constexpr int kBlocks = 64;
	Owned<ZelDispatchGroup> group(ZelDispatchGroup_create());
	Owned<ZelDispatchQueue> serial(ZelDispatch_createSerialQueue("test.group"));
	std::atomic<int> finished{0};
	for (int i = 0; i < kBlocks; ++i)
		ZelDispatchGroup_async(group.get(), i % 2 ? serial.get() : ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [&, i] {
			if (i % 8 == 0)
				std::this_thread::sleep_for(1ms); // Keeps some blocks running while the wait starts.
			++finished;
		});
	int finishedAtNotify = -1;
	Countdown notified;
	ZelDispatchGroup_notify(group.get(), serial.get(), [&] {
		finishedAtNotify = finished.load();
		notified.countDown();
	});

	EXPECT_EQ(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeForever), 0);
	EXPECT_EQ(finished.load(), kBlocks);
	ASSERT_TRUE(notified.wait());
	EXPECT_EQ(finishedAtNotify, kBlocks);

	// Notify on an empty group runs at once.
	Countdown notifiedWhenEmpty;
	ZelDispatchGroup_notify(group.get(), serial.get(), [&] { notifiedWhenEmpty.countDown(); });
	EXPECT_TRUE(notifiedWhenEmpty.wait());
}

TEST(ZelDispatchGroup, WaitTimesOutNotEarlierThanTheDeadline)
{
	Owned<ZelDispatchGroup> group(ZelDispatchGroup_create());
	EXPECT_EQ(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeNow), 0);

	ZelDispatchGroup_enter(group.get());
	EXPECT_NE(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeNow), 0);
	ZelDispatchTime deadline = ZelDispatch_time(ZelDispatchTimeNow, 30 * kMillisecond);
	EXPECT_NE(ZelDispatchGroup_wait(group.get(), deadline), 0);
	EXPECT_GE(ZelDispatch_now(), deadline);

	// A leave from another thread ends a wait without time-out.
	std::thread leaver([&] {
		std::this_thread::sleep_for(10ms); // Lets the wait start first.
		ZelDispatchGroup_leave(group.get());
	});
	EXPECT_EQ(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeForever), 0);
	leaver.join();

	// A leave without an enter is ignored: the next enter still makes the group busy.
	ZelDispatchGroup_leave(group.get());
	ZelDispatchGroup_enter(group.get());
	EXPECT_NE(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeNow), 0);
	ZelDispatchGroup_leave(group.get());
	EXPECT_EQ(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeNow), 0);
}

// ------------------------------------------------------------------ semaphores

TEST(ZelDispatchSemaphore, TryWaitTakesOnlyWhatThereIs)
{
	struct Case
	{
		long initial;
		int available;
	};
	for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{-3, 0}})
	{
		Owned<ZelDispatchSemaphore> semaphore(ZelDispatchSemaphore_create(c.initial));
		for (int i = 0; i < c.available; ++i)
			EXPECT_EQ(ZelDispatchSemaphore_wait(semaphore.get(), ZelDispatchTimeNow), 0) << "initial " << c.initial;
		EXPECT_NE(ZelDispatchSemaphore_wait(semaphore.get(), ZelDispatchTimeNow), 0) << "initial " << c.initial;
		EXPECT_EQ(ZelDispatchSemaphore_signal(semaphore.get()), 0); // Nobody waits.
		EXPECT_EQ(ZelDispatchSemaphore_wait(semaphore.get(), ZelDispatchTimeNow), 0) << "initial " << c.initial;
		EXPECT_NE(ZelDispatchSemaphore_wait(semaphore.get(), ZelDispatchTimeNow), 0) << "initial " << c.initial;
	}
}

TEST(ZelDispatchSemaphore, TimedWaitAndWakingAWaiter)
{
	Owned<ZelDispatchSemaphore> semaphore(ZelDispatchSemaphore_create(0));
	ZelDispatchTime deadline = ZelDispatch_time(ZelDispatchTimeNow, 20 * kMillisecond);
	EXPECT_NE(ZelDispatchSemaphore_wait(semaphore.get(), deadline), 0);
	EXPECT_GE(ZelDispatch_now(), deadline);

	Countdown woken;
	long result = -1;
	std::thread waiter([&] {
		result = ZelDispatchSemaphore_wait(semaphore.get(), ZelDispatchTimeForever);
		woken.countDown();
	});
	std::this_thread::sleep_for(10ms); // Lets the waiter block first.
	ZelDispatchSemaphore_signal(semaphore.get());
	bool wasWoken = woken.wait();
	if (!wasWoken)
		ZelDispatchSemaphore_signal(semaphore.get()); // Frees the thread so the test can end.
	waiter.join();
	EXPECT_TRUE(wasWoken);
	EXPECT_EQ(result, 0);
}

TEST(ZelDispatchSemaphore, CountOfOneWorksAsALock)
{
	constexpr int kBlocks = 16;
	constexpr int kIncrements = 500;
	Owned<ZelDispatchSemaphore> lock(ZelDispatchSemaphore_create(1));
	Owned<ZelDispatchGroup> group(ZelDispatchGroup_create());
	long counter = 0; // Guarded by the semaphore only; ThreadSanitizer checks it.
	for (int b = 0; b < kBlocks; ++b)
		ZelDispatchGroup_async(group.get(), ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [&] {
			for (int i = 0; i < kIncrements; ++i)
			{
				ZelDispatchSemaphore_wait(lock.get(), ZelDispatchTimeForever);
				++counter;
				ZelDispatchSemaphore_signal(lock.get());
			}
		});
	EXPECT_EQ(ZelDispatchGroup_wait(group.get(), ZelDispatchTimeForever), 0);
	EXPECT_EQ(counter, long(kBlocks) * kIncrements);
}

// ------------------------------------------------------------------ timers

namespace
{

/// Counts a timer's event and cancel handlers; the handlers use it after
/// the test released the timer, so it outlives them.
struct TimerProbe
{
	std::atomic<int> events{0};
	std::atomic<int> cancels{0};
	std::atomic<int> inEvent{0};
	std::atomic<int> overlaps{0};
	std::atomic<int> eventsAtCancel{-1};
	std::atomic<bool> eventRunningAtCancel{false};
	Countdown cancelled;

	void install(ZelDispatchTimer timer, std::function<void(int)> onEvent = nullptr)
	{
		ZelDispatchTimer_setEventHandler(timer, [this, onEvent] {
			if (inEvent.fetch_add(1) != 0)
				++overlaps;
			int count = ++events;
			if (onEvent)
				onEvent(count);
			inEvent.fetch_sub(1);
		});
		ZelDispatchTimer_setCancelHandler(timer, [this] {
			eventsAtCancel = events.load();
			eventRunningAtCancel = inEvent.load() != 0;
			++cancels;
			cancelled.countDown();
		});
	}
};

/// Waits until `when` has passed and `queue` has run what was queued by then.
void waitPast(ZelDispatchTime when, ZelDispatchQueue queue)
{
	Countdown passed;
	ZelDispatch_after(when, queue, [&passed] { passed.countDown(); });
	ASSERT_TRUE(passed.wait());
	flush(queue);
}

} // namespace

TEST(ZelDispatchTimer, CancelledOneShotNeverFiresAndCancelsOnce)
{
	for (bool resumed : {true, false})
	{
		SCOPED_TRACE(resumed ? "resumed" : "never resumed");
		Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.timer.cancelled"));
		// A run counts only when the cancel came before the fire time: on a
		// loaded machine this thread may sleep past it, and then the fire is right.
		bool conclusive = false;
		for (int attempt = 0; attempt < 20 && !conclusive; ++attempt)
		{
			TimerProbe probe;
			ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
			probe.install(timer);
			ZelDispatchTime start = ZelDispatch_time(ZelDispatchTimeNow, 50 * kMillisecond);
			ZelDispatchTimer_setTimer(timer, start, 0, 0);
			if (resumed)
				ZelDispatchTimer_resume(timer);
			ZelDispatchTimer_cancel(timer);
			ZelDispatchTimer_cancel(timer); // A second cancel changes nothing.
			conclusive = ZelDispatch_now() < start;
			EXPECT_TRUE(ZelDispatchTimer_isCancelled(timer));
			ZelDispatch_release(timer);

			ASSERT_TRUE(probe.cancelled.wait());
			waitPast(ZelDispatch_time(start, 20 * kMillisecond), queue.get()); // The fire time has passed.
			if (conclusive)
				EXPECT_EQ(probe.events.load(), 0);
			EXPECT_EQ(probe.cancels.load(), 1);
		}
		EXPECT_TRUE(conclusive) << "every attempt was descheduled past the fire time";
	}
}

TEST(ZelDispatchTimer, CancelStopsAnEventAlreadyWaitingOnTheQueue)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.timer.busy"));
	Owned<ZelDispatchQueue> other(ZelDispatch_createSerialQueue("test.timer.other"));
	Countdown unblock;
	ZelDispatch_async(queue.get(), [&unblock] { unblock.wait(); });

	TimerProbe probe;
	ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
	probe.install(timer);
	ZelDispatchTime start = ZelDispatch_time(ZelDispatchTimeNow, 5 * kMillisecond);
	ZelDispatchTimer_setTimer(timer, start, 0, 0);
	ZelDispatchTimer_resume(timer);
	// The scheduler hands the fire to the (busy) queue before this later deadline passes.
	waitPast(ZelDispatch_time(start, 5 * kMillisecond), other.get());
	ZelDispatchTimer_cancel(timer);
	ZelDispatch_release(timer);
	unblock.countDown();

	ASSERT_TRUE(probe.cancelled.wait());
	flush(queue.get());
	EXPECT_EQ(probe.events.load(), 0);
	EXPECT_EQ(probe.cancels.load(), 1);
}

TEST(ZelDispatchTimer, TimerWithoutEventHandlerStillCancels)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.timer.bare"));
	Countdown cancelled;
	ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
	ZelDispatchTimer_setCancelHandler(timer, [&cancelled] { cancelled.countDown(); });
	ZelDispatchTime start = ZelDispatch_time(ZelDispatchTimeNow, 1 * kMillisecond);
	ZelDispatchTimer_setTimer(timer, start, 1 * kMillisecond, 0);
	ZelDispatchTimer_resume(timer);
	waitPast(ZelDispatch_time(start, 5 * kMillisecond), queue.get()); // Several fires with nothing to run.
	ZelDispatchTimer_cancel(timer);
	ZelDispatch_release(timer);
	EXPECT_TRUE(cancelled.wait());
}

TEST(ZelDispatchTimer, OneShotFiresOnceNotEarlierThanItsStart)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.timer.oneshot"));
	TimerProbe probe;
	ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
	ZelDispatchTime firedAt = 0;
	Countdown fired;
	probe.install(timer, [&](int) {
		firedAt = ZelDispatch_now();
		fired.countDown();
	});
	ZelDispatchTime start = ZelDispatch_time(ZelDispatchTimeNow, 20 * kMillisecond);
	ZelDispatchTimer_setTimer(timer, start, 0, 0);
	ZelDispatchTimer_resume(timer);
	ASSERT_TRUE(fired.wait());
	EXPECT_GE(firedAt, start);

	waitPast(ZelDispatch_time(start, 40 * kMillisecond), queue.get());
	EXPECT_EQ(probe.events.load(), 1);
	EXPECT_EQ(probe.cancels.load(), 0);

	ZelDispatchTimer_cancel(timer);
	ZelDispatch_release(timer);
	ASSERT_TRUE(probe.cancelled.wait());
	EXPECT_EQ(probe.cancels.load(), 1);
}

TEST(ZelDispatchTimer, RepeatingFiresUntilCancelled)
{
	constexpr int kFiresBeforeCancel = 4;
	for (bool fromHandler : {false, true})
	{
		SCOPED_TRACE(fromHandler ? "cancelled from its handler" : "cancelled from outside");
		Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.timer.repeating"));
		TimerProbe probe;
		ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
		Countdown enoughFires;
		probe.install(timer, [&, timer](int count) {
			if (count != kFiresBeforeCancel)
				return;
			if (fromHandler)
				ZelDispatchTimer_cancel(timer);
			enoughFires.countDown();
		});
		ZelDispatchTimer_setTimer(timer, ZelDispatch_time(ZelDispatchTimeNow, 2 * kMillisecond), 2 * kMillisecond, 0);
		ZelDispatchTimer_resume(timer);
		ASSERT_TRUE(enoughFires.wait());
		if (!fromHandler)
			ZelDispatchTimer_cancel(timer);
		ZelDispatch_release(timer);

		ASSERT_TRUE(probe.cancelled.wait());
		int eventsAtCancel = probe.eventsAtCancel.load();
		EXPECT_FALSE(probe.eventRunningAtCancel.load());
		if (fromHandler)
			EXPECT_EQ(eventsAtCancel, kFiresBeforeCancel);
		else
			EXPECT_GE(eventsAtCancel, kFiresBeforeCancel);

		// Several intervals later: no more events, and the cancel handler ran once.
		waitPast(ZelDispatch_time(ZelDispatchTimeNow, 20 * kMillisecond), queue.get());
		EXPECT_EQ(probe.events.load(), eventsAtCancel);
		EXPECT_EQ(probe.cancels.load(), 1);
	}
}

TEST(ZelDispatchTimer, EventHandlersNeverOverlapOnAConcurrentQueue)
{
	TimerProbe probe;
	ZelDispatchTimer timer = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(ZelDispatchPriority_High));
	Countdown enoughFires;
	probe.install(timer, [&](int count) {
		std::this_thread::sleep_for(3ms); // Longer than the interval: later fires must wait, not overlap.
		if (count == 5)
			enoughFires.countDown();
	});
	ZelDispatchTimer_setTimer(timer, ZelDispatchTimeNow, 1 * kMillisecond, 0);
	ZelDispatchTimer_resume(timer);
	ASSERT_TRUE(enoughFires.wait());
	ZelDispatchTimer_cancel(timer);
	ZelDispatch_release(timer);
	ASSERT_TRUE(probe.cancelled.wait());
	EXPECT_EQ(probe.overlaps.load(), 0);
	EXPECT_FALSE(probe.eventRunningAtCancel.load());
}

TEST(ZelDispatchTimer, SuspendedTimerHoldsItsFireUntilResumed)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.timer.suspended"));
	// A run counts only when the suspend came before the fire time (see above).
	bool conclusive = false;
	for (int attempt = 0; attempt < 20 && !conclusive; ++attempt)
	{
		TimerProbe probe;
		ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
		Countdown fired;
		probe.install(timer, [&](int) { fired.countDown(); });
		ZelDispatchTime start = ZelDispatch_time(ZelDispatchTimeNow, 10 * kMillisecond);
		ZelDispatchTimer_setTimer(timer, start, 0, 0);
		ZelDispatchTimer_resume(timer);
		ZelDispatchTimer_suspend(timer);
		conclusive = ZelDispatch_now() < start;
		waitPast(ZelDispatch_time(start, 20 * kMillisecond), queue.get());
		if (conclusive)
			EXPECT_EQ(probe.events.load(), 0);
		int before = probe.events.load();

		ZelDispatchTimer_resume(timer);
		if (before == 0)
			ASSERT_TRUE(fired.wait());
		ZelDispatchTimer_cancel(timer);
		ZelDispatch_release(timer);
		ASSERT_TRUE(probe.cancelled.wait());
		EXPECT_EQ(probe.events.load(), 1);
	}
	EXPECT_TRUE(conclusive) << "every attempt was descheduled past the fire time";
}

// ------------------------------------------------------------------ after

TEST(ZelDispatchAfter, RunsNoEarlierThanAsked)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.after"));
	const int64_t delays[] = {30 * kMillisecond, 0, 10 * kMillisecond, -5 * kMillisecond};
	std::vector<ZelDispatchTime> deadlines, ranAt(std::size(delays));
	Countdown allRan{int(std::size(delays))};
	ZelDispatchTime base = ZelDispatch_now();
	for (size_t i = 0; i < std::size(delays); ++i)
	{
		ZelDispatchTime when = ZelDispatch_time(base, delays[i]);
		deadlines.push_back(when);
		ZelDispatch_after(when, queue.get(), [&, i] {
			ranAt[i] = ZelDispatch_now();
			allRan.countDown();
		});
	}
	ASSERT_TRUE(allRan.wait());
	for (size_t i = 0; i < std::size(delays); ++i)
		EXPECT_GE(ranAt[i], deadlines[i]) << "delay " << delays[i];
}

// Work due sooner than what the scheduler sleeps for runs at its own time,
// whether it comes while the scheduler sleeps or as a timer set again.
TEST(ZelDispatchAfter, SoonerWorkDoesNotWaitForLaterWork)
{
	Owned<ZelDispatchQueue> queue(ZelDispatch_createSerialQueue("test.after.sooner"));
	std::atomic<bool> lateRan{false};
	Countdown lateDone;
	ZelDispatch_after(ZelDispatch_time(ZelDispatchTimeNow, 1500 * kMillisecond), queue.get(), [&] {
		lateRan = true;
		lateDone.countDown();
	});
	std::this_thread::sleep_for(50ms);  // the scheduler sleeps until the late block now

	Countdown soonDone;
	bool lateHadRun = true;
	ZelDispatchTime soonAt = ZelDispatch_time(ZelDispatchTimeNow, 20 * kMillisecond);
	ZelDispatchTime ranAt = 0;
	ZelDispatch_after(soonAt, queue.get(), [&] {
		ranAt = ZelDispatch_now();
		lateHadRun = lateRan;
		soonDone.countDown();
	});
	ASSERT_TRUE(soonDone.wait(1000ms));
	EXPECT_GE(ranAt, soonAt);
	EXPECT_FALSE(lateHadRun);

	// A one-shot timer set again from its own handler, 10 ms on each time, as a player does per frame.
	ZelDispatchTimer timer = ZelDispatchTimer_create(queue.get());
	std::atomic<int> fires{0};
	Countdown threeFires(3);
	ZelDispatchTimer_setEventHandler(timer, [&] {
		if (++fires <= 3)
			threeFires.countDown();
		ZelDispatchTimer_setTimer(timer, ZelDispatch_time(ZelDispatchTimeNow, 10 * kMillisecond), 0, 0);
	});
	ZelDispatchTimer_setTimer(timer, ZelDispatch_time(ZelDispatchTimeNow, 10 * kMillisecond), 0, 0);
	ZelDispatchTimer_resume(timer);
	EXPECT_TRUE(threeFires.wait(1000ms));
	EXPECT_FALSE(lateRan.load()) << "three fires came before the late block";
	ZelDispatchTimer_cancel(timer);
	ASSERT_TRUE(lateDone.wait(5000ms));  // after the timer's last handler, on the same queue
	ZelDispatch_release(timer);
}

// ------------------------------------------------------------------ main queue

TEST(ZelDispatchMainQueue, RunsOnlyWhenDrainedAndWakesOnEveryPost)
{
	ZelDispatch_setMainThread();
	ASSERT_TRUE(ZelDispatch_isMainThread());
	ASSERT_TRUE(ZelDispatch_isCurrentQueue(ZelDispatch_getMainQueue()));
	std::atomic<int> wakes{0};
	ZelDispatch_setMainQueueWakeHandler([&wakes] { ++wakes; });
	ZelDispatchQueue mainQueue = ZelDispatch_getMainQueue();

	std::vector<int> order;
	std::atomic<int> ranOffMainThread{0};
	std::thread poster([&] {
		EXPECT_FALSE(ZelDispatch_isMainThread());
		EXPECT_FALSE(ZelDispatch_isCurrentQueue(mainQueue));
		for (int i = 0; i < 3; ++i)
			ZelDispatch_async(mainQueue, [&, i] {
				if (!ZelDispatch_isMainThread())
					++ranOffMainThread;
				order.push_back(i);
			});
	});
	poster.join();
	EXPECT_EQ(wakes.load(), 3);
	std::this_thread::sleep_for(20ms); // Gives a queue that ran blocks on its own the chance to.
	EXPECT_TRUE(order.empty());

	EXPECT_TRUE(ZelDispatch_waitForMainQueue(ZelDispatchTimeNow));
	EXPECT_EQ(ZelDispatch_drainMainQueue(), 3u);
	EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
	EXPECT_EQ(ranOffMainThread.load(), 0);
	EXPECT_EQ(ZelDispatch_drainMainQueue(), 0u);

	ZelDispatchTime deadline = ZelDispatch_time(ZelDispatchTimeNow, 20 * kMillisecond);
	EXPECT_FALSE(ZelDispatch_waitForMainQueue(deadline));
	EXPECT_GE(ZelDispatch_now(), deadline);

	// A block that posts again runs once per drain, so a drain always ends.
	int runs = 0;
	std::function<void()> repost = [&] {
		if (++runs < 3)
			ZelDispatch_async(mainQueue, repost);
	};
	ZelDispatch_async(mainQueue, repost);
	for (int drain = 1; drain <= 3; ++drain)
	{
		EXPECT_EQ(ZelDispatch_drainMainQueue(), 1u);
		EXPECT_EQ(runs, drain);
	}
	EXPECT_EQ(ZelDispatch_drainMainQueue(), 0u);

	// Posts that wrap around the queue's store and outgrow it while wrapped keep their order.
	order.clear();
	for (int batch : {12, 30, 70})
	{
		std::vector<int> expected;
		for (int i = 0; i < batch; ++i)
		{
			ZelDispatch_async(mainQueue, [&order, i] { order.push_back(i); });
			expected.push_back(i);
		}
		EXPECT_EQ(ZelDispatch_drainMainQueue(), size_t(batch));
		EXPECT_EQ(order, expected);
		order.clear();
	}

	ZelDispatch_setMainQueueWakeHandler(nullptr);
}

TEST(ZelDispatchMainQueue, SyncRunsAtOnceOnTheMainThreadAndWaitsElsewhere)
{
	ZelDispatch_setMainThread();
	ZelDispatchQueue mainQueue = ZelDispatch_getMainQueue();

	bool ranAtOnce = false;
	ZelDispatch_sync(mainQueue, [&] { ranAtOnce = ZelDispatch_isMainThread(); });
	EXPECT_TRUE(ranAtOnce);

	std::atomic<bool> syncReturned{false};
	std::thread::id ranOn;
	std::atomic<bool> blockRanBeforeReturn{false};
	std::thread caller([&] {
		bool ran = false;
		ZelDispatch_sync(mainQueue, [&] {
			ranOn = std::this_thread::get_id();
			ran = true;
		});
		blockRanBeforeReturn = ran;
		syncReturned = true;
	});
	// The main loop: wait for posts and drain them until the caller is served.
	ZelDispatchTime giveUp = ZelDispatch_time(ZelDispatchTimeNow, 30 * int64_t(ZelDispatchNanosecondsPerSecond));
	while (!syncReturned && ZelDispatch_now() < giveUp)
	{
		if (ZelDispatch_waitForMainQueue(ZelDispatch_time(ZelDispatchTimeNow, 10 * kMillisecond)))
			ZelDispatch_drainMainQueue();
	}
	caller.join();
	EXPECT_TRUE(blockRanBeforeReturn.load());
	EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// ------------------------------------------------------------------ times

TEST(ZelDispatchTime, SaturatesAndKeepsNowApart)
{
	constexpr ZelDispatchTime kForever = ZelDispatchTimeForever;
	struct Case
	{
		ZelDispatchTime base;
		int64_t delta;
		ZelDispatchTime expected;
	};
	const Case cases[] = {
		{100, 50, 150},
		{100, -50, 50},
		{100, -100, 1},
		{100, -1000, 1},
		{100, std::numeric_limits<int64_t>::min(), 1},
		{1, std::numeric_limits<int64_t>::max(), 1 + uint64_t(std::numeric_limits<int64_t>::max())},
		{kForever - 10, 20, kForever},
		{kForever - 10, 9, kForever - 1},
		{kForever, -1000, kForever},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelDispatch_time(c.base, c.delta), c.expected) << c.base << " + " << c.delta;

	ZelDispatchTime before = ZelDispatch_now();
	ZelDispatchTime fromNow = ZelDispatch_time(ZelDispatchTimeNow, 5 * kMillisecond);
	ZelDispatchTime half = ZelDispatch_timeAfterSeconds(0.5);
	ZelDispatchTime nan = ZelDispatch_timeAfterSeconds(std::nan(""));
	ZelDispatchTime negative = ZelDispatch_timeAfterSeconds(-3);
	ZelDispatchTime after = ZelDispatch_now();
	EXPECT_GT(before, ZelDispatchTimeNow);
	EXPECT_GE(fromNow, before + 5 * kMillisecond);
	EXPECT_LE(fromNow, after + 5 * kMillisecond);
	EXPECT_GE(half, before + ZelDispatchNanosecondsPerSecond / 2);
	EXPECT_LE(half, after + ZelDispatchNanosecondsPerSecond / 2);
	for (ZelDispatchTime t : {nan, negative})
	{
		EXPECT_GE(t, before);
		EXPECT_LE(t, after);
	}
	EXPECT_EQ(ZelDispatch_timeAfterSeconds(std::numeric_limits<double>::infinity()), kForever);
	EXPECT_EQ(ZelDispatch_timeAfterSeconds(1e300), kForever);
	ZelDispatchTime minusInfinity = ZelDispatch_timeAfterSeconds(-std::numeric_limits<double>::infinity());
	EXPECT_LE(minusInfinity, ZelDispatch_now());
}

namespace
{
/// The clean-up a thread's libraries do as it ends, made slow: it tells it
/// has begun, and writes a line to stderr when it is over.
struct SlowThreadEnd
{
	static inline std::atomic<bool> begun{false};
	bool made = false;
	~SlowThreadEnd()
	{
		if (!made)
			return;
		begun = true;
		std::this_thread::sleep_for(300ms);
		fputs("the retired thread's clean-up ended\n", stderr);
	}
};
thread_local SlowThreadEnd slowThreadEnd;
} // namespace

// A pool thread that retires as the process exits ends its clean-up before
// exit goes on to the libraries' own (a library's per-thread clean-up after
// its unload is a use after free). The process here exits while a retired
// thread is inside its clean-up; the line it writes at the end shows that
// exit waited for it.
TEST(ZelDispatchPool, AThreadRetiringAsTheProcessExitsEndsItsCleanUpFirst)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			std::latch ran(1);
			ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [&ran] {
				slowThreadEnd.made = true;
				ran.count_down();
			});
			ran.wait();
			// The thread retires once it has been idle for a few seconds.
			for (int i = 0; i < 2000 && !SlowThreadEnd::begun; ++i)
				std::this_thread::sleep_for(10ms);
			exit(SlowThreadEnd::begun ? 0 : 3);
		},
		testing::ExitedWithCode(0), "the retired thread's clean-up ended");
}
