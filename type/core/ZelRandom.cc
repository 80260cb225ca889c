/*
 * Keeps one atomic function pointer, null meaning arc4random; each draw loads it once, so the
 * pointer tested is the one called.
 */
#include "ZelRandom.h"

#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<ZelRandomSource> currentSource{nullptr};
}

extern "C" uint32_t ZelRandom_draw32(void)
{
	ZelRandomSource source = currentSource.load(std::memory_order_acquire);
	return source ? source() : arc4random();
}

extern "C" ZelRandomSource ZelRandom_setSource(ZelRandomSource source)
{
	return currentSource.exchange(source, std::memory_order_acq_rel);
}
