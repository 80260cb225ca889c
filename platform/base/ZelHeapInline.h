#pragma once
/**
 * Retain and release inline, for hot code inside the program (the engine,
 * generated code, containers): the same contract as ZelRetain and ZelRelease,
 * without a call for the values the heap allocated itself (ZelAllocate).
 *
 * Such a value lies in one reserved range of addresses, carved into chunks of
 * 1 MiB that each hold blocks of one power-of-two size: a 16-byte header
 * (state, the depot its block goes back to, count, finaliser) and the value
 * after it. A pointer is the heap's
 * own when it lies in a carved chunk 16 bytes past a block boundary; the
 * header then says whether the value is live. So the fast path is a range
 * check, a byte of the chunk table, the header's state and one atomic
 * operation on its count. Every other pointer (registered values, NULL,
 * freed values, the release that frees) takes the functions in ZelHeap.cc.
 */

#include "ZelHeap.h"

#include <atomic>
#include <cstdint>

namespace zel::heap
{

/// The header in front of each value the heap allocates.
struct BlockHeader
{
	std::atomic<uint16_t> state;
	/// The depot of the thread that allocated the block, which the block goes back to once freed (ZelHeap.cc).
	uint8_t depot;
	uint8_t unused;
	std::atomic<int> count;
	/// The finaliser while the value is live.
	ZelDeallocateFunction finalize;
};
static_assert(sizeof(BlockHeader) == 16, "values stay 16-byte aligned");

inline constexpr uint16_t liveMark = 0x4c31;
inline constexpr uint16_t freeMark = 0x4c30;
inline constexpr uint16_t uncountedMark = 0x4c32;
inline constexpr unsigned chunkShift = 20;
inline constexpr size_t chunkSize = size_t(1) << chunkShift;
inline constexpr size_t arenaSize = size_t(1) << 34;
inline constexpr size_t chunkCount = arenaSize / chunkSize;

/// The start of the reserved range (chunk-aligned), 0 until the first allocation.
extern constinit std::atomic<uintptr_t> arenaBase;
/// Per chunk: the log2 of its block size, 0 while it is not carved.
extern constinit std::atomic<uint8_t> chunkShifts[chunkCount];

/// The header of the heap's own value at `pointer`, or NULL when the pointer isn't one.
ZEL_HEAP_NO_ACCESS inline BlockHeader *headerOf(const void *pointer)
{
	uintptr_t base = arenaBase.load(std::memory_order_relaxed);
	uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - base;
	if (!base || offset >= arenaSize)
		return nullptr;
	unsigned shift = chunkShifts[offset >> chunkShift].load(std::memory_order_acquire);
	if (!shift || (offset & ((uintptr_t(1) << shift) - 1)) != sizeof(BlockHeader))
		return nullptr;
	return reinterpret_cast<BlockHeader *>(reinterpret_cast<uintptr_t>(pointer) - sizeof(BlockHeader));
}

/// Memory for the program's own bookkeeping from the same blocks (reused per
/// thread, without a lock most of the time): not counted, and refused by
/// retain and release. malloc'ed when `size` is over a block's; never NULL
/// unless malloc fails. Freed with freeUncounted, on any thread.
void *allocateUncounted(size_t size);
void freeUncounted(void *value);

/// ZelRetain for anything but a live value of the heap's own.
ZEL_HEAP_NO_ACCESS int retainOther(const void *pointer);
/// ZelRelease for anything but a live value of the heap's own.
ZEL_HEAP_NO_ACCESS int releaseOther(const void *pointer);
/// The rest of a release of a live value of the heap's own whose count was
/// `was` (at most 1) before the release took one off: frees it at 1, refuses it below.
int releaseLast(BlockHeader *header, const void *pointer, int was);

/// Asks for the cache lines of the `size` bytes at `at`, to write them: for
/// memory that another thread has just written or freed, and that the
/// caller writes soon, so that meanwhile it gets on with other work.
inline void prefetchForWriting(const void *at, size_t size)
{
	constexpr uintptr_t line = 64;
	uintptr_t first = reinterpret_cast<uintptr_t>(at) & ~(line - 1);
	for (uintptr_t address = first; address < reinterpret_cast<uintptr_t>(at) + size; address += line)
	{
		const unsigned char *lineStart = reinterpret_cast<const unsigned char *>(address);
#if defined(__x86_64__)
		// Asks for the line to write it (the compiler only emits this form when built for CPUs that all have it).
		asm volatile("prefetchw %0" : : "m"(*lineStart));
#else
		__builtin_prefetch(lineStart, 1);
#endif
	}
}

/// As ZelRetain.
ZEL_HEAP_NO_ACCESS inline int retain(const void *pointer)
{
	BlockHeader *header = headerOf(pointer);
	if (header && header->state.load(std::memory_order_acquire) == liveMark) [[likely]]
		return header->count.fetch_add(1, std::memory_order_relaxed) + 1;
	return retainOther(pointer);
}

/// As ZelRelease.
ZEL_HEAP_NO_ACCESS inline int release(const void *pointer)
{
	BlockHeader *header = headerOf(pointer);
	if (header && header->state.load(std::memory_order_acquire) == liveMark) [[likely]]
	{
		int was = header->count.fetch_sub(1, std::memory_order_acq_rel);
		if (was > 1) [[likely]]
			return was - 1;
		return releaseLast(header, pointer, was);
	}
	return releaseOther(pointer);
}

}
