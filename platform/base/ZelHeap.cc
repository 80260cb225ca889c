#include "ZelHeap.h"
#include "ZelHeapInline.h"

#include "ZelBriefLock.h"
#include "ZelDispatch.h"
#include "ZelLog.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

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

/// The number of registered values, kept per thread on a cache line of its
/// own (only tests and diagnostics read the sum): a thread that allocates
/// event blocks and one that frees them never write the same line, and a
/// thread changes its count without a locked instruction. When a thread ends
/// its count joins `ended`.
struct alignas(64) ThreadCount
{
	std::atomic<long> count{0}; ///< Written by its thread only.
	ThreadCount *previous = nullptr, *next = nullptr; ///< Under the registry's mutex.
};

struct CountRegistry
{
	std::mutex mutex;
	ThreadCount *live = nullptr;
	long ended = 0;
};

CountRegistry &countRegistry()
{
	static CountRegistry *registry = new CountRegistry;  // Never freed: threads end during static destruction too.
	return *registry;
}

constinit thread_local ThreadCount *threadCount = nullptr;
constinit thread_local bool threadCountEnded = false;

/// Hands the thread's count over when the thread ends.
struct ThreadCountOwner
{
	~ThreadCountOwner()
	{
		CountRegistry &registry = countRegistry();
		std::lock_guard<std::mutex> lock(registry.mutex);
		ThreadCount *mine = threadCount;
		registry.ended += mine->count.load(std::memory_order_relaxed);
		(mine->previous ? mine->previous->next : registry.live) = mine->next;
		if (mine->next)
			mine->next->previous = mine->previous;
		delete mine;
		threadCount = nullptr;
		threadCountEnded = true;
	}
};

/// The calling thread's count, made at its first use; NULL once the thread is ending.
ThreadCount *attachThreadCount()
{
	if (threadCountEnded)
		return nullptr;
	static thread_local ThreadCountOwner owner;
	(void)&owner;
	ThreadCount *mine = new ThreadCount;
	CountRegistry &registry = countRegistry();
	std::lock_guard<std::mutex> lock(registry.mutex);
	mine->next = registry.live;
	if (registry.live)
		registry.live->previous = mine;
	registry.live = mine;
	return threadCount = mine;
}

void countRegistered(long change)
{
	ThreadCount *mine = threadCount;
	if (!mine && !(mine = attachThreadCount())) [[unlikely]]
	{
		// A value freed by another thread-local's clean-up after this thread's count went.
		CountRegistry &registry = countRegistry();
		std::lock_guard<std::mutex> lock(registry.mutex);
		registry.ended += change;
		return;
	}
	mine->count.store(mine->count.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
}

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

/*
 * Values the heap allocates (ZelAllocate); the layout and the fast path of
 * retain and release are in ZelHeapInline.h. The range is reserved at the
 * first allocation and mapped for good (without reserving memory: pages are
 * made as they are touched); a chunk is carved for one block size when a
 * thread needs one, its blocks from its first byte on.
 *
 * Freed blocks go to a stack per thread and size, and from there in batches
 * to the depots of their size, which all threads share (one lock per
 * batch). There are several depots per size, and each thread has one of
 * them. A block's header keeps the depot of the thread that allocated it
 * last, and the block goes back there once freed: a thread's blocks come
 * back to it, whichever thread frees them. A thread out of blocks takes a
 * batch from its own depot; else it carves from the rest of its chunk, or,
 * if it has had no chunk of the size yet, from the rest of the chunk of a
 * thread that has ended or else a new chunk; only then does it take a batch
 * from another thread's depot, before carving new space. A thread that
 * starts takes the depot of the thread that ended last, if any, with the
 * blocks that went back there: threads that come and go (the pool's) hand
 * out the blocks of those before them instead of carving new ones, and a
 * thread that has used up its chunk takes freed blocks before it touches
 * memory no block has been in, so the memory the blocks take stays what the
 * program has needed at once rather than growing with every thread it has had.
 *
 * So a thread that fires events and the one that runs them pass the same
 * blocks between them, and their lines travel between those two processors
 * only. When blocks went to the depot of the thread that freed them, a
 * firing thread (whose own depot then stays empty) took its blocks from the
 * first depot that had some, used by any other pair: eight triggers fired at
 * once ran each at about half the rate they reach in processes of their
 * own. And threads that pass blocks to each other seldom meet at one lock:
 * with a single depot they queued at it, and slept in the kernel, several
 * times per thousand events. The stacks and the
 * depots hold the blocks' addresses, not links inside the blocks: a block is
 * most often freed on another thread than the one that allocates it next (an
 * event's block goes back on the thread that ran the event), and handing it
 * out then reads nothing of it. Chunks are never given back, so reading a
 * header never touches unmapped memory.
 * Values of more than the largest block are malloc'ed with the same header
 * and registered in the side table.
 */

using zel::heap::arenaSize;
using zel::heap::chunkSize;
using zel::heap::freeMark;
using zel::heap::headerOf;
using zel::heap::liveMark;
using zel::heap::uncountedMark;
using Header = zel::heap::BlockHeader;

constexpr unsigned smallestShift = 5, largestShift = 12;
constexpr size_t sizeCount = largestShift - smallestShift + 1;
constexpr size_t batch = 32;

constinit std::atomic<size_t> chunksCarved{0};

/// Shared free blocks of one size, on cache lines of its own: threads that
/// pass blocks of different sizes, or that give to different depots, don't
/// meet here. Its lock is held for a batch's copy: a thread that finds it
/// held waits a little for it rather than sleeping (threads that fire events
/// and threads that run them meet here every few dozen events).
struct alignas(64) Depot
{
	zel::base::BriefLock mutex;
	std::vector<Header *> blocks;
	/// blocks.size(), written under the lock: a thread passes over a depot that shows 0 without taking its lock.
	std::atomic<size_t> available{0};
};

/// Enough that the threads of a program seldom share one (threads take them in turn).
constexpr size_t depotsPerSize = 64;
static_assert(depotsPerSize <= 256, "a header keeps its depot in a byte");

/// Depot `which` of size `index`.
Depot &depot(size_t index, size_t which)
{
	static Depot *shared = new Depot[sizeCount * depotsPerSize];  // Never freed: threads may end during static destruction.
	return shared[index * depotsPerSize + which];
}

/// The depots of threads that have ended, the one that ended last on top.
/// A new thread takes one of them before a depot no thread has had: the
/// blocks of the thread that ended went back there, and the new thread uses
/// them where it would otherwise carve new ones (pool threads come and go
/// several times a second).
struct EndedDepots
{
	std::mutex mutex;
	std::vector<size_t> depots;
};

EndedDepots &endedDepots()
{
	static EndedDepots *ended = new EndedDepots;  // Never freed: threads may end during static destruction.
	return *ended;
}

constexpr size_t noDepot = SIZE_MAX;
constinit thread_local size_t ownDepotIndex = noDepot;

__attribute__((noinline)) size_t takeOwnDepot()
{
	static constinit std::atomic<size_t> next{0};
	EndedDepots &ended = endedDepots();
	{
		std::lock_guard<std::mutex> lock(ended.mutex);
		if (!ended.depots.empty())
		{
			ownDepotIndex = ended.depots.back();
			ended.depots.pop_back();
			return ownDepotIndex;
		}
	}
	return ownDepotIndex = next.fetch_add(1, std::memory_order_relaxed) % depotsPerSize;
}

/// The depot the calling thread gives its batches to (an ended thread's, else threads take them in turn).
size_t ownDepot()
{
	size_t own = ownDepotIndex;
	return own != noDepot ? own : takeOwnDepot();
}

uintptr_t arena()
{
	static uintptr_t base = [] {
		// One chunk more than the range, which starts at the first chunk boundary inside.
		void *range = mmap(nullptr, arenaSize + chunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
		uintptr_t at = range == MAP_FAILED ? 0 : (reinterpret_cast<uintptr_t>(range) + chunkSize - 1) & ~(chunkSize - 1);
		zel::heap::arenaBase.store(at, std::memory_order_release);
		return at;
	}();
	return base;
}

void *valueOf(Header *header)
{
	return reinterpret_cast<unsigned char *>(header) + sizeof(Header);
}

struct FreeBlocks
{
	/// The thread's free blocks of this size, the one freed last on top.
	Header *blocks[2 * batch];
	size_t count = 0;
	uintptr_t carve = 0, carveEnd = 0;  ///< the rest of this thread's chunk of this size
	bool hadChunk = false;  ///< the thread has had a chunk of this size (a new one or an ended thread's rest)
};

size_t depotOf(const Header *header)
{
	return header->depot % depotsPerSize;
}

/// Moves the `count` blocks at `from` to the depots of size `index` they go
/// back to, each run of blocks of one depot under one lock (a thread's freed
/// blocks mostly come from one other thread).
void toDepots(size_t index, Header *const *from, size_t count)
{
	for (size_t first = 0; first < count;)
	{
		size_t which = depotOf(from[first]);
		size_t end = first + 1;
		while (end < count && depotOf(from[end]) == which)
			++end;
		Depot &shared = depot(index, which);
		std::lock_guard<zel::base::BriefLock> lock(shared.mutex);
		shared.blocks.insert(shared.blocks.end(), from + first, from + end);
		shared.available.store(shared.blocks.size(), std::memory_order_relaxed);
		first = end;
	}
}

/// The uncarved rests of the chunks of threads that have ended, per size, for
/// threads that need a chunk: a program that starts and ends threads all the
/// time uses no more chunks than it has threads at once.
struct SpareRests
{
	std::mutex mutex;
	std::vector<std::pair<uintptr_t, uintptr_t>> rests[sizeCount];
};

SpareRests &spareRests()
{
	static SpareRests *spare = new SpareRests;  // Never freed: threads may end during static destruction.
	return *spare;
}

struct ThreadBlocks
{
	FreeBlocks sizes[sizeCount];
	~ThreadBlocks()
	{
		for (size_t i = 0; i < sizeCount; ++i)
		{
			if (sizes[i].count)
				toDepots(i, sizes[i].blocks, sizes[i].count);
			if (sizes[i].carveEnd - sizes[i].carve >= (size_t(1) << (i + smallestShift)))
			{
				SpareRests &spare = spareRests();
				std::lock_guard<std::mutex> lock(spare.mutex);
				spare.rests[i].emplace_back(sizes[i].carve, sizes[i].carveEnd);
			}
		}
		if (ownDepotIndex != noDepot)
		{
			EndedDepots &ended = endedDepots();
			std::lock_guard<std::mutex> lock(ended.mutex);
			ended.depots.push_back(ownDepotIndex);
		}
	}
};
thread_local ThreadBlocks threadBlocks;

void poison(Header *header, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
	__asan_poison_memory_region(valueOf(header), size - sizeof(Header));
#else
	(void)header;
	(void)size;
#endif
}

void unpoison(Header *header, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
	__asan_unpoison_memory_region(valueOf(header), size - sizeof(Header));
#else
	(void)header;
	(void)size;
#endif
}

/// Asks for the first lines of the block the thread hands out next. It was
/// most often freed on another thread (an event's block goes back on the
/// thread that ran the event), so filling it in would wait for its lines to
/// come over; meanwhile the caller fills in the block it has.
void prefetchForWriting(const Header *next, size_t size)
{
	constexpr size_t lines = 4;
	zel::heap::prefetchForWriting(next, std::min(size, lines * 64));
}

/// Refills the thread's empty stack of size `index` with a batch from the
/// first depot that has blocks, from the thread's own on, looking at `depots`
/// of them (none when those are empty).
__attribute__((noinline)) void fromDepot(size_t index, FreeBlocks &blocks, size_t depots)
{
	for (size_t i = 0, own = ownDepot(); i < depots && !blocks.count; ++i)
		if (Depot &shared = depot(index, (own + i) % depotsPerSize); shared.available.load(std::memory_order_relaxed))
		{
			std::lock_guard<zel::base::BriefLock> lock(shared.mutex);
			size_t take = std::min(batch, shared.blocks.size());
			std::copy(shared.blocks.end() - take, shared.blocks.end(), blocks.blocks);
			shared.blocks.resize(shared.blocks.size() - take);
			shared.available.store(shared.blocks.size(), std::memory_order_relaxed);
			blocks.count = take;
		}
}

/// Gives the thread the rest of an ended thread's chunk of size `index` to
/// carve from; false when there is none.
bool takeSpareRest(size_t index, FreeBlocks &blocks)
{
	SpareRests &spare = spareRests();
	std::lock_guard<std::mutex> lock(spare.mutex);
	if (spare.rests[index].empty())
		return false;
	std::tie(blocks.carve, blocks.carveEnd) = spare.rests[index].back();
	spare.rests[index].pop_back();
	return true;
}

/// Gives the thread a new chunk of size `index` to carve from; false when the range is used up.
bool takeChunk(size_t index, FreeBlocks &blocks)
{
	uintptr_t base = arena();
	size_t chunk = base ? chunksCarved.fetch_add(1, std::memory_order_relaxed) : arenaSize / chunkSize;
	if (chunk >= arenaSize / chunkSize)
		return false;
	uintptr_t at = base + chunk * chunkSize;
	zel::heap::chunkShifts[chunk].store(static_cast<uint8_t>(index + smallestShift), std::memory_order_release);
#if defined(__SANITIZE_ADDRESS__)
	// Values may hold the only pointer to malloc'ed memory.
	__lsan_register_root_region(reinterpret_cast<void *>(at), chunkSize);
#endif
	blocks.carve = at;
	blocks.carveEnd = at + chunkSize;
	blocks.hadChunk = true;
	return true;
}

/// Fills the thread's empty stack of size `index` with blocks carved from its
/// chunk, a batch of them or 16 KiB worth, whichever is fewer (none when it
/// has no room left). Several at once, so that a thread whose blocks outgrow
/// what is free looks through the depots once for several.
void carveBatch(size_t index, FreeBlocks &blocks)
{
	size_t size = size_t(1) << (index + smallestShift);
	size_t count = std::min({batch, std::max<size_t>(1, 16384 / size), (blocks.carveEnd - blocks.carve) / size});
	// The stack hands out from its top: the block carved first goes out first.
	uint8_t own = static_cast<uint8_t>(ownDepot());
	for (size_t i = 0; i < count; ++i)
	{
		Header *header = reinterpret_cast<Header *>(blocks.carve + i * size);
		header->depot = own;
		blocks.blocks[count - 1 - i] = header;
	}
	blocks.carve += count * size;
	blocks.count = count;
}

/// A free block of 1 << (index + smallestShift) bytes, or NULL when the range is used up.
Header *takeBlock(size_t index)
{
	FreeBlocks &blocks = threadBlocks.sizes[index];
	// Its own blocks first, then the rest of its chunk; a thread that has had
	// no chunk of the size then gets space no thread has used (an ended
	// thread's rest, or a new chunk). Only then others' blocks, and new space
	// last: a thread that has used up its chunk takes freed blocks before it
	// touches memory no block has been in.
	if (!blocks.count)
		fromDepot(index, blocks, 1);
	if (!blocks.count)
		carveBatch(index, blocks);
	if (!blocks.hadChunk)
	{
		while (!blocks.count && takeSpareRest(index, blocks))
		{
			blocks.hadChunk = true;
			carveBatch(index, blocks);
		}
		if (!blocks.count && takeChunk(index, blocks))
			carveBatch(index, blocks);
	}
	if (!blocks.count)
		fromDepot(index, blocks, depotsPerSize);
	while (!blocks.count && takeSpareRest(index, blocks))
		carveBatch(index, blocks);
	if (!blocks.count && takeChunk(index, blocks))
		carveBatch(index, blocks);
	if (!blocks.count)
		return nullptr;
	Header *header = blocks.blocks[--blocks.count];
	if (blocks.count)
		prefetchForWriting(blocks.blocks[blocks.count - 1], size_t(1) << (index + smallestShift));
	header->depot = static_cast<uint8_t>(ownDepot());
	return header;
}

void giveBlock(Header *header, size_t index)
{
	FreeBlocks &blocks = threadBlocks.sizes[index];
	blocks.blocks[blocks.count++] = header;
	if (blocks.count < 2 * batch)
		return;
	// The `batch` blocks freed first go to their depots; the ones freed last, likelier in this cache, stay.
	toDepots(index, blocks.blocks, batch);
	std::copy(blocks.blocks + batch, blocks.blocks + 2 * batch, blocks.blocks);
	blocks.count = batch;
}

/// An unpoisoned block for a value of `size` bytes, or NULL when the value is
/// too large for one or the range is used up.
Header *takeBlockFor(size_t size)
{
	// The smallest block of 2^shift bytes with room for the header and the value.
	size_t needed = size + sizeof(Header);
	unsigned shift = needed <= (size_t(1) << smallestShift) ? smallestShift : unsigned(64 - __builtin_clzll(needed - 1));
	size_t index = size <= SIZE_MAX - sizeof(Header) ? shift - smallestShift : sizeCount;
	Header *header = index < sizeCount ? takeBlock(index) : nullptr;
	if (header)
		unpoison(header, size_t(1) << (index + smallestShift));
	return header;
}

size_t sizeIndexOf(const Header *header)
{
	uintptr_t chunk = (reinterpret_cast<uintptr_t>(header) - zel::heap::arenaBase.load(std::memory_order_relaxed)) / chunkSize;
	return zel::heap::chunkShifts[chunk].load(std::memory_order_relaxed) - smallestShift;
}

/// The side table's deallocator of values too large for a block.
void freeLarge(void *value)
{
	Header *header = reinterpret_cast<Header *>(static_cast<unsigned char *>(value) - sizeof(Header));
	if (header->finalize)
		header->finalize(value);
	free(header);
}

ZEL_HEAP_NO_ACCESS int add(const void *pointer, ZelDeallocateFunction deallocate, bool singleton, const char *file, unsigned int line, const char *function, const char *pointerName)
{
	if (!pointer)
		return -1;
	Header *own = headerOf(pointer);
	uint64_t hash = hashOf(pointer);
	Shard &shard = shardOf(hash);
	if (!own || own->state.load(std::memory_order_acquire) != liveMark)
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		if (!find(shard, pointer, hash))
		{
			Slot *slot = reserve(shard, hash);
			slot->deallocate = deallocate;
			slot->singleton = singleton;
			slot->count.store(0, std::memory_order_relaxed);
			slot->key.store(pointer, std::memory_order_release);
			countRegistered(1);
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

void refuseRelease(const void *value, const char *problem)
{
	ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Couldn't release %p because %s.", value, problem);
}

/// Takes one reference off `count` (NULL for a value that isn't registered).
/// Returns the new count; 0 for the last reference, whose caller frees the
/// value; -1 (logged, nothing changed) for a refused release.
int dropReference(std::atomic<int> *count, const void *value)
{
	const char *problem = "it isn't registered";
	if (count)
	{
		int was = count->fetch_sub(1, std::memory_order_acq_rel);
		if (was > 0)
			return was - 1;
		// A release without a reference: undone, and refused.
		count->fetch_add(1, std::memory_order_relaxed);
		problem = "its reference count is already 0";
	}
	refuseRelease(value, problem);
	return -1;
}

}

namespace zel::heap
{

constinit std::atomic<uintptr_t> arenaBase{0};
constinit std::atomic<uint8_t> chunkShifts[chunkCount] = {};

int releaseLast(BlockHeader *header, const void *pointer, int was)
{
	if (was <= 0)
	{
		// A release without a reference: undone, and refused.
		header->count.fetch_add(1, std::memory_order_relaxed);
		refuseRelease(pointer, "its reference count is already 0");
		return -1;
	}
	header->state.store(freeMark, std::memory_order_release);
	countRegistered(-1);
	if (ZelDeallocateFunction finalize = header->finalize)
		finalize(valueOf(header));
	size_t index = sizeIndexOf(header);
	poison(header, size_t(1) << (index + smallestShift));
	giveBlock(header, index);
	return 0;
}

int retainOther(const void *pointer)
{
	if (!pointer)
		return -1;
	if (!headerOf(pointer))
		if (Slot *slot = lookUp(pointer))
			return slot->count.fetch_add(1, std::memory_order_relaxed) + 1;
	ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Couldn't retain %p because it isn't registered.", pointer);
	return -1;
}

int releaseOther(const void *pointer)
{
	if (!pointer)
		return -1;
	// A block of the heap's own that isn't live is refused like any unregistered pointer.
	uint64_t hash = hashOf(pointer);
	Shard &shard = shardOf(hash);
	Slot *slot = headerOf(pointer) ? nullptr : lookUp(pointer, hash);
	if (slot && slot->singleton)
		return slot->count.load(std::memory_order_relaxed);
	int count = dropReference(slot ? &slot->count : nullptr, pointer);
	if (count != 0)
		return count;
	// The last reference: forget the value before freeing it, since its
	// address may be reused at once and the deallocator may release other values.
	ZelDeallocateFunction deallocate = slot->deallocate;
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		forget(shard, slot);
		countRegistered(-1);
	}
	if (deallocate)
		deallocate(const_cast<void *>(pointer));
	return 0;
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
	return zel::heap::retain(heapPointer);
}

extern "C" int ZelRelease(const void *heapPointer)
{
	return zel::heap::release(heapPointer);
}

extern "C" size_t ZelHeap_getRegisteredCount(void)
{
	CountRegistry &registry = countRegistry();
	std::lock_guard<std::mutex> lock(registry.mutex);
	long total = registry.ended;
	for (ThreadCount *count = registry.live; count; count = count->next)
		total += count->count.load(std::memory_order_relaxed);
	return total > 0 ? static_cast<size_t>(total) : 0;
}

extern "C" int ZelHeap_getReferenceCount(const void *heapPointer)
{
	if (!heapPointer)
		return -1;
	if (Header *own = headerOf(heapPointer))
		return own->state.load(std::memory_order_acquire) == liveMark ? own->count.load(std::memory_order_acquire) : -1;
	Slot *slot = lookUp(heapPointer);
	return slot ? slot->count.load(std::memory_order_acquire) : -1;
}

extern "C" void *ZelAllocateF(size_t size, ZelDeallocateFunction finalize, const char *file, unsigned int line, const char *function, const char *pointerName)
{
	if (Header *header = takeBlockFor(size))
	{
		header->count.store(0, std::memory_order_relaxed);
		header->finalize = finalize;
		header->state.store(liveMark, std::memory_order_release);
		countRegistered(1);
		return valueOf(header);
	}
	Header *header = size <= SIZE_MAX - sizeof(Header) ? static_cast<Header *>(malloc(sizeof(Header) + size)) : nullptr;
	if (!header)
	{
		ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Out of memory for %zu bytes (%s, at %s:%u %s).", size,
			   pointerName ? pointerName : "", file ? file : "", line, function ? function : "");
		return nullptr;
	}
	// Not a block (the chunk table says so): counted in the side table.
	header->state.store(0, std::memory_order_relaxed);
	header->count.store(0, std::memory_order_relaxed);
	header->finalize = finalize;
	void *value = valueOf(header);
	add(value, freeLarge, false, file, line, function, pointerName);
	return value;
}

void *zel::heap::allocateUncounted(size_t size)
{
	Header *header = takeBlockFor(size);
	if (!header)
		return malloc(size);
	header->state.store(uncountedMark, std::memory_order_relaxed);
	return valueOf(header);
}

void zel::heap::freeUncounted(void *value)
{
	Header *header = headerOf(value);
	if (!header)
	{
		free(value);
		return;
	}
	header->state.store(freeMark, std::memory_order_relaxed);
	size_t index = sizeIndexOf(header);
	poison(header, size_t(1) << (index + smallestShift));
	giveBlock(header, index);
}

namespace
{
constinit std::atomic<bool> giveBackWaiting{false};
constinit std::atomic<uint64_t> givenBack{0};
}

void zel::heap::giveBackFreeMemorySoon()
{
	if (giveBackWaiting.exchange(true, std::memory_order_acq_rel))
		return;
	// Later rather than at once: closing a movie frees its pieces over a few
	// steps on several threads, and the clip changes of short clips come close
	// together.
	ZelDispatch_after(ZelDispatch_timeAfterSeconds(0.5), ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [] {
		giveBackWaiting.store(false, std::memory_order_release);
#if defined(__GLIBC__)
		malloc_trim(0);
#endif
		givenBack.fetch_add(1, std::memory_order_acq_rel);
	});
}

uint64_t zel::heap::getFreeMemoryGiveBackCount()
{
	return givenBack.load(std::memory_order_acquire);
}
