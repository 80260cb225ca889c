#pragma once
/**
 * The generic list: declarations of a list instance's functions.
 *
 * `ZelList_<T>` is an opaque, reference-counted handle to an ordered, growable
 * list of elements of type T, held by value in one contiguous array. NULL is a
 * valid list and reads as empty. Positions are 1-based `uint64_t`.
 *
 * Declaring an instance (in `ZelList_<T>.h`, after T's own header):
 *
 *   ZEL_LIST_DECLARE_FULL(ZelReal)      // T has _areEqual and _isLessThan: 31 functions
 *   ZEL_LIST_DECLARE_REDUCED(ZelCurve)  // T lacks one of them: 27 functions
 *   ZEL_LIST_DECLARE_REDUCED_SHARING(ZelLayer, ZelSceneObject)  // T another name of Base: Base's lists
 *
 * Defining it (in `ZelList_<T>.cc`): see ZelGenericListDefinition.h. A type
 * header that needs only the handle (for a function taking a list) writes
 * ZEL_LIST_HANDLE(T), which may be repeated.
 *
 * Ownership:
 *   - Creators, Copy, Subset, RemoveDuplicates and _makeFromJson return a list
 *     registered with the runtime's reference counting at a count of 0; whoever
 *     keeps it retains it (ZelList_<T>_retain) and releases it when done. The
 *     last release destroys the list and releases every element.
 *   - The list holds one reference per slot: each value that enters a slot
 *     goes through `<T>_retain`, each value that leaves it through `<T>_release`.
 *     Fillers made by SetValue's growth (all-zero values) are not retained but
 *     are released when they leave.
 *   - Values handed out (GetValue, GetData, Foreach) are lent, not retained.
 *   - _getString and _getSummary return malloc'ed texts that the caller frees.
 *
 * Threads: a list has no lock; callers serialise changes to one list against
 * every other use of it. Retain and release may run on any thread.
 *
 * Failure: no operation reports an error. NULL lists, positions out of range
 * and JSON that is not an array are absorbed as each function says.
 */

#include <json-c/json.h>

#include <cstdint>
#include <functional>

/// The handle type `ZelList_<T>`; may be repeated.
#define ZEL_LIST_HANDLE(T) typedef struct ZelList_##T##_Record *ZelList_##T;

/// Declares the 27 functions of the reduced variant and the metadata export.
#define ZEL_LIST_DECLARE_REDUCED(T) \
	ZEL_LIST_HANDLE(T)              \
	ZEL_LIST_DETAIL_DECLARE_REDUCED(T)

/// Declares the reduced variant for T, another name of the type Base (a
/// typedef), whose lists are Base's lists: the handle `ZelList_<T>` is
/// `ZelList_<Base>`, so a list made by either instance is a list of the other,
/// while each instance keeps functions and metadata of its own.
#define ZEL_LIST_DECLARE_REDUCED_SHARING(T, Base) \
	typedef ZelList_##Base ZelList_##T;           \
	ZEL_LIST_DETAIL_DECLARE_REDUCED(T)

#define ZEL_LIST_DETAIL_DECLARE_REDUCED(T)                                                                   \
	extern "C" {                                                                                             \
	extern const char *const ZelList_##T##__moduleDetails;                                                 \
	/* A new empty list. */                                                                                  \
	ZelList_##T ZelListCreate_##T(void);                                                                     \
	/* A new list of `count` copies of `value` (retained `count` times). */                                \
	ZelList_##T ZelListCreateWithCount_##T(uint64_t count, T value);                                         \
	/* A new list of the `count` values of `values` (each retained); `values` may be NULL only for 0. */    \
	ZelList_##T ZelListCreateWithValueArray_##T(const T *values, uint64_t count);                           \
	/* NULL for NULL; otherwise a new list sharing the elements (each retained once more). */               \
	ZelList_##T ZelListCopy_##T(ZelList_##T list);                                                           \
	/* The deallocator registered with each list; only the runtime calls it. */                             \
	void ZelListDestroy_##T(void *list);                                                                     \
	uint64_t ZelListGetCount_##T(ZelList_##T list);                                                          \
	/* Position 0 gives the first element, one past the end the last; NULL or empty: T's default. */         \
	T ZelListGetValue_##T(ZelList_##T list, uint64_t position);                                              \
	/* The list's own storage (valid until elements are added or removed); NULL when empty. */              \
	T *ZelListGetData_##T(ZelList_##T list);                                                                 \
	/* Calls `block` with each element until it returns false; the block must not change the list. */       \
	void ZelListForeach_##T(ZelList_##T list, const std::function<bool(T)> &block);                          \
	void ZelListSetValue_##T(ZelList_##T list, T value, uint64_t position, bool expandListIfNeeded);         \
	void ZelListInsertValue_##T(ZelList_##T list, T value, uint64_t position);                               \
	void ZelListAppendValue_##T(ZelList_##T list, T value);                                                  \
	void ZelListPrependValue_##T(ZelList_##T list, T value);                                                 \
	void ZelListExchangeValues_##T(ZelList_##T list, uint64_t firstPosition, uint64_t secondPosition);       \
	void ZelListRemoveAll_##T(ZelList_##T list);                                                             \
	void ZelListRemoveFirstValue_##T(ZelList_##T list);                                                      \
	void ZelListRemoveLastValue_##T(ZelList_##T list);                                                       \
	void ZelListRemoveValue_##T(ZelList_##T list, uint64_t position);                                        \
	void ZelListReverse_##T(ZelList_##T list);                                                               \
	/* Draws the first ceil(count × chaos) slots uniformly (chaos clamped to 0...1, NaN as 0). */           \
	void ZelListShuffle_##T(ZelList_##T list, double chaos);                                                 \
	/* A new list of the elements at positions startPosition ... startPosition + itemCount − 1, or NULL. */ \
	ZelList_##T ZelListSubset_##T(ZelList_##T list, int64_t startPosition, int64_t itemCount);              \
	ZelList_##T ZelList_##T##_makeFromJson(json_object *json);                                               \
	json_object *ZelList_##T##_getJson(ZelList_##T list);                                                    \
	char *ZelList_##T##_getSummary(ZelList_##T list);                                                        \
	char *ZelList_##T##_getString(ZelList_##T list);                                                         \
	void ZelList_##T##_retain(ZelList_##T list);                                                             \
	void ZelList_##T##_release(ZelList_##T list);                                                            \
	}

/// Declares the 31 functions of the full variant and the metadata export.
#define ZEL_LIST_DECLARE_FULL(T)                                                                 \
	ZEL_LIST_DECLARE_REDUCED(T)                                                                  \
	extern "C" {                                                                                 \
	/* Sorts in place by `<T>_isLessThan` alone; terminates and stays in bounds for any order. */ \
	void ZelListSort_##T(ZelList_##T list);                                                      \
	/* A new list keeping each element that equals no element kept before it, or NULL. */       \
	ZelList_##T ZelListRemoveDuplicates_##T(ZelList_##T list);                                   \
	bool ZelList_##T##_areEqual(ZelList_##T a, ZelList_##T b);                                   \
	bool ZelList_##T##_isLessThan(ZelList_##T a, ZelList_##T b);                                 \
	}
