#pragma once
/**
 * Reference counting for heap values shared between modules.
 *
 * A value is registered once, with the function that frees it, at a count of
 * 0: registering holds no reference. ZelRetain adds one reference and
 * ZelRelease removes one; the release that brings the count back to 0 runs
 * the deallocator. So a retain followed at once by a release frees a value
 * that nobody else holds, which is how modules drop their temporaries.
 *
 * The counts live in a side table keyed by pointer, so any heap block (a bare
 * malloc'ed string included) can be counted. The entry is removed before the
 * deallocator runs and no lock is held while it runs: a deallocator may
 * release other values and the address may be reused at once.
 *
 * Values the heap allocates itself (ZelAllocate) keep their count in a
 * header word in front of the value instead: retain and release recognise
 * them by their address, without a lookup or a lock, and the heap reuses
 * their memory. They behave as registered values in every other way. Hot
 * code inside the program retains and releases them without a call through
 * the inline forms in ZelHeapInline.h.
 *
 * NULL is ignored everywhere. Retaining or releasing a pointer that is not
 * registered logs one error line and changes nothing. All functions may be
 * called from any thread.
 */

#include <cstddef>
#include <cstdint>

// The counting functions never read or write the memory they are given.
#if defined(__GNUC__) && !defined(__clang__)
#define ZEL_HEAP_NO_ACCESS __attribute__((access(none, 1)))
#else
#define ZEL_HEAP_NO_ACCESS
#endif

extern "C" {

typedef void (*ZelDeallocateFunction)(void *heapPointer);

/// Registers `heapPointer` with a count of 0. The four labels are for diagnostics only.
/// Returns 0 on success, -1 when the pointer is NULL or already registered (logged).
ZEL_HEAP_NO_ACCESS int ZelRegisterF(const void *heapPointer, ZelDeallocateFunction deallocate, const char *file, unsigned int line, const char *function, const char *pointerName);
/// Registers a value that is never freed; retain and release accept it and do nothing.
ZEL_HEAP_NO_ACCESS int ZelRegisterSingletonF(const void *heapPointer, const char *file, unsigned int line, const char *function, const char *pointerName);
/// Allocates `size` bytes (16-byte aligned, uninitialised) that are registered with a
/// count of 0, as ZelRegister does. The release that brings the count back to 0 runs
/// finalize(value) when it is not NULL (it must not free the value), then the heap takes
/// the memory back. NULL when memory runs out (logged).
void *ZelAllocateF(size_t size, ZelDeallocateFunction finalize, const char *file, unsigned int line, const char *function, const char *pointerName);
/// Adds one reference. Returns the new count, or -1 for NULL and unregistered pointers.
ZEL_HEAP_NO_ACCESS int ZelRetain(const void *heapPointer);
/// Removes one reference, freeing the value at 0. Returns the new count, or -1 for
/// NULL and unregistered pointers (and for a release below 0, which is logged).
ZEL_HEAP_NO_ACCESS int ZelRelease(const void *heapPointer);

/// For tests and diagnostics: the number of registered values not yet freed (singletons included).
size_t ZelHeap_getRegisteredCount(void);
/// For tests and diagnostics: the count of a registered value, or -1 when it is not registered.
ZEL_HEAP_NO_ACCESS int ZelHeap_getReferenceCount(const void *heapPointer);

}

#define ZelRegister(pointer, deallocate) ZelRegisterF((pointer), (deallocate), __FILE_NAME__, __LINE__, __func__, #pointer)
#define ZelAllocate(size, finalize) ZelAllocateF((size), (finalize), __FILE_NAME__, __LINE__, __func__, "")
#define ZelRegisterSingleton(pointer) ZelRegisterSingletonF((pointer), __FILE_NAME__, __LINE__, __func__, #pointer)

namespace zel::heap
{
/// Has the C library's allocator give the memory it keeps free (in the middle
/// of its heaps too) back to the system, half a second from now on a pool
/// thread: for after much memory was freed at once (a movie closed). The
/// allocator otherwise keeps it for reuse, and a long run that opens movie
/// after movie grows by what the freed pieces between the live ones hold.
/// Calls made while one waits join it. Any thread; never blocks.
void giveBackFreeMemorySoon();
/// For tests and diagnostics: how many times free memory has been given back so far.
uint64_t getFreeMemoryGiveBackCount();
}
