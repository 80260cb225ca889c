#pragma once
/**
 * A lock held for a few instructions at a time, by threads of the program's
 * own hot paths (an event's record, the heap's shared free blocks).
 *
 * A thread that finds it held spins a little, then sleeps on the lock's word
 * until the holder lets go: a holder that is preempted costs the threads that
 * wait for it no CPU, and a brief hold costs no system call on either side
 * (a std::mutex sleeps at the first miss, and its unlock then wakes the
 * sleeper: some tens of microseconds on a virtual machine, for a hold of a
 * few hundred cycles).
 *
 * Not recursive and not fair. Any thread may take it; only the holder
 * unlocks it. It meets BasicLockable and try_lock, for std::lock_guard and
 * std::unique_lock. Its memory may be freed once unlocked, even while the
 * unlock's wake-up is still under way (a sleeper takes such a wake as spurious).
 */

#include <atomic>
#include <cstdint>

namespace zel::base
{

class BriefLock
{
public:
	void lock()
	{
		uint32_t expected = unlocked;
		if (!state.compare_exchange_strong(expected, locked, std::memory_order_acquire, std::memory_order_relaxed))
			lockContended();
	}
	bool try_lock()
	{
		uint32_t expected = unlocked;
		return state.compare_exchange_strong(expected, locked, std::memory_order_acquire, std::memory_order_relaxed);
	}
	void unlock()
	{
		if (state.exchange(unlocked, std::memory_order_release) == sleepers)
			wakeOne();
	}

private:
	enum : uint32_t
	{
		unlocked = 0,
		locked = 1,
		/// Locked, and a thread may sleep on it: its unlock wakes one.
		sleepers = 2,
	};
	std::atomic<uint32_t> state{unlocked};
	void lockContended();
	void wakeOne();
};

}
