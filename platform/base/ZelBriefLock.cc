#include "ZelBriefLock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the lock sleeps on its state word");

namespace zel::base
{

void BriefLock::lockContended()
{
	// The holder is usually done within a few hundred cycles.
	for (int spin = 0; spin < 64; ++spin)
	{
#if defined(__x86_64__) || defined(__i386__)
		__builtin_ia32_pause();
#endif
		uint32_t expected = unlocked;
		if (state.load(std::memory_order_relaxed) == unlocked &&
			state.compare_exchange_weak(expected, locked, std::memory_order_acquire, std::memory_order_relaxed))
			return;
	}
	// Whoever takes the lock from here on marks it as having sleepers, as it
	// cannot know whether others still sleep; at worst its unlock makes one
	// futex call for nobody.
	while (state.exchange(sleepers, std::memory_order_acquire) != unlocked)
		syscall(SYS_futex, reinterpret_cast<uint32_t *>(&state), FUTEX_WAIT_PRIVATE, uint32_t(sleepers), nullptr, nullptr, 0);
}

void BriefLock::wakeOne()
{
	// The word may have been reused by now (the lock's memory freed): a private
	// futex call only names the address, and a sleeper there takes the wake as spurious.
	syscall(SYS_futex, reinterpret_cast<uint32_t *>(&state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}
