#include "ZelHeap.h"

#include "ZelLog.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace
{

struct Entry
{
	int count;
	ZelDeallocateFunction deallocate;
	bool singleton;
};

// The table is split into shards by pointer so that unrelated values do not
// contend for one lock.
struct Shard
{
	std::mutex mutex;
	std::unordered_map<const void *, Entry> entries;
};

constexpr size_t shardCount = 64;

std::array<Shard, shardCount> &shards()
{
	static std::array<Shard, shardCount> table;
	return table;
}

std::atomic<size_t> registeredCount{0};

ZEL_HEAP_NO_ACCESS Shard &shardFor(const void *pointer)
{
	uintptr_t bits = reinterpret_cast<uintptr_t>(pointer);
	// Heap blocks are 16-byte aligned; mix the higher bits in.
	bits ^= bits >> 17;
	bits *= UINT64_C(0x9E3779B97F4A7C15);
	return shards()[(bits >> 32) % shardCount];
}

ZEL_HEAP_NO_ACCESS int add(const void *pointer, ZelDeallocateFunction deallocate, bool singleton, const char *file, unsigned int line, const char *function, const char *pointerName)
{
	if (!pointer)
		return -1;
	Shard &shard = shardFor(pointer);
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		auto [it, inserted] = shard.entries.try_emplace(pointer, Entry{0, deallocate, singleton});
		if (inserted)
		{
			++registeredCount;
			return 0;
		}
	}
	ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: %p (%s, registered at %s:%u %s) is already registered.",
		   pointer, pointerName ? pointerName : "", file ? file : "", line, function ? function : "");
	return -1;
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
	Shard &shard = shardFor(heapPointer);
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		auto it = shard.entries.find(heapPointer);
		if (it != shard.entries.end())
			return ++it->second.count;
	}
	ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Couldn't retain %p because it isn't registered.", heapPointer);
	return -1;
}

extern "C" int ZelRelease(const void *heapPointer)
{
	if (!heapPointer)
		return -1;
	Shard &shard = shardFor(heapPointer);
	ZelDeallocateFunction deallocate = nullptr;
	const char *problem = nullptr;
	{
		std::lock_guard<std::mutex> lock(shard.mutex);
		auto it = shard.entries.find(heapPointer);
		if (it == shard.entries.end())
			problem = "it isn't registered";
		else if (it->second.singleton)
			return it->second.count;
		else if (it->second.count <= 0)
			problem = "its reference count is already 0";
		else if (--it->second.count > 0)
			return it->second.count;
		else
		{
			// Forget the value before freeing it: its address may be reused
			// at once, and the deallocator may release other values.
			deallocate = it->second.deallocate;
			shard.entries.erase(it);
			--registeredCount;
		}
	}
	if (problem)
	{
		ZelLog(ZelLog_moduleName(), "ZelHeap", __LINE__, __func__, "Error: Couldn't release %p because %s.", heapPointer, problem);
		return -1;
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
	Shard &shard = shardFor(heapPointer);
	std::lock_guard<std::mutex> lock(shard.mutex);
	auto it = shard.entries.find(heapPointer);
	return it == shard.entries.end() ? -1 : it->second.count;
}
