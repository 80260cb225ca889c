#include "ZelHeap.h"

#include "ZelLog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/*
 * The side table. Pointers are spread over 64 shards, each on a cache line
 * of its own. A shard is a chain of open-addressing segments (linear
 * probing), each twice the size of the one before; entries never move once
 * placed, so retain and release find a pointer and change its count without
 * taking any lock: the cost of a lookup and one atomic operation.
 *
 * Registering and removing take the shard's mutex. A removed entry leaves a
 * "gone" mark that lookups pass over and later registrations reuse, or, at
 * the end of a probe run, an empty slot (see forget). A segment takes new
 * (empty) slots only up to half its size, so a lookup that
 * misses meets an empty slot soon; when no segment has room, a new one is
 * added at the end of the chain. Segments are never freed (the table lives
 * as long as the process), so a lookup never reads freed memory.
 *
 * A count changes only while its value is registered: a retain or release of
 * a value at the same time as its last release is the caller's fault, as for
 * any reference count.
 */

namespace
{

struct Slot
{
	std::atomic<const void *> key{nullptr};
	std::atomic<int> count{0};
	// Written before the key is published, read after it is seen.
	ZelDeallocateFunction deallocate = nullptr;
	bool singleton = false;
};

const void *const gone = reinterpret_cast<const void *>(uintptr_t(1));

struct Segment
{
	explicit Segment(size_t size) : capacity(size), slots(new Slot[size]) {}
	const size_t capacity;  ///< a power of two
	const std::unique_ptr<Slot[]> slots;
	size_t used = 0;  ///< slots ever taken (live or gone); under the shard's mutex
	std::atomic<Segment *> next{nullptr};
};

struct alignas(64) Shard
{
	std::mutex mutex;
	std::atomic<Segment *> first{nullptr};
};

constexpr size_t shardCount = 64;
constexpr size_t firstSegmentSize = 256;

// Constant-initialised and trivially destroyed: the table works during static
// destruction too (detached threads may still release values at exit).
constinit Shard shards[shardCount];
constinit std::atomic<size_t> registeredCount{0};

ZEL_HEAP_NO_ACCESS uint64_t hashOf(const void *pointer)
{
	// Heap blocks are 16-byte aligned: mix every bit in.
	return (reinterpret_cast<uintptr_t>(pointer) >> 4) * UINT64_C(0x9E3779B97F4A7C15);
}

Shard &shardOf(uint64_t hash)
{
	return shards[hash >> 58];
}

size_t homeOf(uint64_t hash, const Segment *segment)
{
	return (hash >> 20) & (segment->capacity - 1);
}

Slot *find(Shard &shard, const void *pointer, uint64_t hash)
{
	for (Segment *segment = shard.first.load(std::memory_order_acquire); segment; segment = segment->next.load(std::memory_order_acquire))
	{
		size_t mask = segment->capacity - 1;
		for (size_t i = homeOf(hash, segment), probes = 0; probes < segment->capacity; ++probes, i = (i + 1) & mask)
		{
			const void *key = segment->slots[i].key.load(std::memory_order_acquire);
			if (key == pointer)
				return &segment->slots[i];
			if (!key)
				break;
		}
	}
	return nullptr;
}

/// A free slot for a new entry; called with the shard's mutex held.
Slot *reserve(Shard &shard, uint64_t hash)
{
	Segment *last = nullptr;
	for (Segment *segment = shard.first.load(std::memory_order_relaxed); segment; segment = segment->next.load(std::memory_order_relaxed))
	{
		last = segment;
		size_t mask = segment->capacity - 1;
		for (size_t i = homeOf(hash, segment), probes = 0; probes < segment->capacity; ++probes, i = (i + 1) & mask)
		{
			const void *key = segment->slots[i].key.load(std::memory_order_relaxed);
			if (key == gone)
				return &segment->slots[i];
			if (!key)
			{
				if ((segment->used + 1) * 2 > segment->capacity)
					break;
				++segment->used;
				return &segment->slots[i];
			}
		}
	}
	Segment *added = new Segment(last ? last->capacity * 2 : firstSegmentSize);
	(last ? last->next : shard.first).store(added, std::memory_order_release);
	++added->used;
	return &added->slots[homeOf(hash, added)];
}

/// Removes the entry in `slot`; called with the shard's mutex held. The slot
/// becomes a "gone" mark, unless it ends its probe run (the next slot is
/// empty): then it and the gone marks just before it become empty again, so
/// runs stay short under churn and a lookup that misses stops soon. Safe for
/// lookups running meanwhile: no live entry lies past an empty slot from its
/// home, since every slot from its home to it was taken when it was placed.
void forget(Shard &shard, Slot *slot)
{
	auto holds = [slot](const Segment *segment) {
		uintptr_t first = reinterpret_cast<uintptr_t>(segment->slots.get());
		uintptr_t at = reinterpret_cast<uintptr_t>(slot);
		return at >= first && at < first + segment->capacity * sizeof(Slot);
	};
	Segment *segment = shard.first.load(std::memory_order_relaxed);
	while (segment && !holds(segment))
		segment = segment->next.load(std::memory_order_relaxed);
	if (!segment)
	{
		slot->key.store(gone, std::memory_order_release);
		return;
	}
	size_t mask = segment->capacity - 1;
	size_t i = static_cast<size_t>(slot - segment->slots.get());
	if (segment->slots[(i + 1) & mask].key.load(std::memory_order_relaxed) != nullptr)
	{
		slot->key.store(gone, std::memory_order_release);
		return;
	}
	slot->key.store(nullptr, std::memory_order_release);
	--segment->used;
	for (size_t j = (i - 1) & mask; j != i && segment->slots[j].key.load(std::memory_order_relaxed) == gone; j = (j - 1) & mask)
	{
		segment->slots[j].key.store(nullptr, std::memory_order_release);
		--segment->used;
	}
}

ZEL_HEAP_NO_ACCESS int add(const void *pointer, ZelDeallocateFunction deallocate, bool singleton, const char *file, unsigned int line, const char *function, const char *pointerName)
{
	if (!pointer)
		return -1;
	uint64_t hash = hashOf(pointer);
	Shard &shard = shardOf(hash);
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		if (!find(shard, pointer, hash))
		{
			Slot *slot = reserve(shard, hash);
			slot->deallocate = deallocate;
			slot->singleton = singleton;
			slot->count.store(0, std::memory_order_relaxed);
			slot->key.store(pointer, std::memory_order_release);
			registeredCount.fetch_add(1, std::memory_order_relaxed);
			return 0;
		}
	}
	ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: %p (%s, registered at %s:%u %s) is already registered.",
		   pointer, pointerName ? pointerName : "", file ? file : "", line, function ? function : "");
	return -1;
}

// The last entry each thread found: a value is often retained and released
// again soon on the same thread. The entry is checked before use (its key
// changes when the value goes), so a stale one only costs the full lookup.
thread_local const void *lastPointer = nullptr;
thread_local Slot *lastSlot = nullptr;

ZEL_HEAP_NO_ACCESS Slot *lookUp(const void *pointer, uint64_t hash)
{
	if (pointer == lastPointer && lastSlot->key.load(std::memory_order_acquire) == pointer)
		return lastSlot;
	Slot *slot = find(shardOf(hash), pointer, hash);
	if (slot)
	{
		lastPointer = pointer;
		lastSlot = slot;
	}
	return slot;
}

ZEL_HEAP_NO_ACCESS Slot *lookUp(const void *pointer)
{
	return lookUp(pointer, hashOf(pointer));
}

}

extern "C" int ZelRegisterF(const void *heapPointer, ZelDeallocateFunction deallocate, const char *file, unsigned int line, const char *function, const char *pointerName)
{
	return add(heapPointer, deallocate, false, file, line, function, pointerName);
}

extern "C" int ZelRegisterSingletonF(const void *heapPointer, const char *file, unsigned int line, const char *function, const char *pointerName)
{
	return add(heapPointer, nullptr, true, file, line, function, pointerName);
}

extern "C" int ZelRetain(const void *heapPointer)
{
	if (!heapPointer)
		return -1;
	if (Slot *slot = lookUp(heapPointer))
		return slot->count.fetch_add(1, std::memory_order_relaxed) + 1;
	ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Couldn't retain %p because it isn't registered.", heapPointer);
	return -1;
}

extern "C" int ZelRelease(const void *heapPointer)
{
	if (!heapPointer)
		return -1;
	uint64_t hash = hashOf(heapPointer);
	Shard &shard = shardOf(hash);
	Slot *slot = lookUp(heapPointer, hash);
	const char *problem = nullptr;
	if (!slot)
		problem = "it isn't registered";
	else if (slot->singleton)
		return slot->count.load(std::memory_order_relaxed);
	else
	{
		int count = slot->count.fetch_sub(1, std::memory_order_acq_rel);
		if (count > 1)
			return count - 1;
		if (count <= 0)
		{
			// A release without a reference: undone, and refused.
			slot->count.fetch_add(1, std::memory_order_relaxed);
			problem = "its reference count is already 0";
		}
	}
	if (problem)
	{
		ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Couldn't release %p because %s.", heapPointer, problem);
		return -1;
	}
	// The last reference: forget the value before freeing it, since its
	// address may be reused at once and the deallocator may release other values.
	ZelDeallocateFunction deallocate = slot->deallocate;
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		forget(shard, slot);
		registeredCount.fetch_sub(1, std::memory_order_relaxed);
	}
	if (deallocate)
		deallocate(const_cast<void *>(heapPointer));
	return 0;
}

extern "C" size_t ZelHeap_getRegisteredCount(void)
{
	return registeredCount.load();
}

extern "C" int ZelHeap_getReferenceCount(const void *heapPointer)
{
	if (!heapPointer)
		return -1;
	Slot *slot = lookUp(heapPointer);
	return slot ? slot->count.load(std::memory_order_acquire) : -1;
}
