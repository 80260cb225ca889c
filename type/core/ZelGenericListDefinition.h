/*
 * Implements a reference-counted list once, as static functions of a template over an element
 * type's functions, and stamps out a set of extern "C" wrappers per element type by macro. The
 * wrappers hand their arguments to Operations, which edits the vector in the record and calls the
 * element's retain and release as values enter and leave slots. Each new list is registered with
 * the runtime together with the instance's destroy function, which releases the remaining elements
 * before it frees the record. The macros at the end complete the record type behind the handle and
 * choose which functions an instance gets.
 */
#pragma once
/**
 * The generic list: the one implementation behind every list instance.
 *
 * Defining an instance is one line in `ZelList_<T>.cc`, after including
 * `ZelList_<T>.h` (which declares it with ZEL_LIST_DECLARE_FULL or _REDUCED)
 * and this header:
 *
 *   ZEL_LIST_DEFINE_FULL(ZelReal, "Real")        // element title, as in T's metadata
 *   ZEL_LIST_DEFINE_REDUCED(ZelCurve, "Curve")
 *   ZEL_LIST_DEFINE_REDUCED_SHARING(ZelLayer, ZelSceneObject, "Layer")
 *
 * The macro emits every documented `extern "C"` function of the instance and
 * its `ZelList_<T>__moduleDetails` text. It calls only these functions of T:
 * `_retain`, `_release`, `_makeFromJson` (with NULL for T's default),
 * `_getJson`, `_getSummary` (a malloc'ed text that the list frees) and, in the
 * full variant, `_areEqual` and `_isLessThan`; and ZelInteger_random for the
 * shuffle. T's all-zero value (`T{}`) is the filler of SetValue's growth, so
 * T's `_release` must accept it.
 *
 * Contracts of each function are in ZelGenericList.h.
 */

#include "ZelBoundedSort.h"
#include "ZelGenericList.h"
#include "ZelInteger.h"
#include "ZelTypeConvention.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel::list
{

/// The heap record behind a list handle.
template <typename Element>
struct Record
{
	// Slot i holds position i + 1. The vector copies and drops bare values without touching any
	// reference count, so code that changes a slot must also call the element's retain or release,
	// as Operations does.
	std::vector<Element> items;
};

/// Registration labels of the operations that make lists.
struct Provenance
{
	// Both fields go unchanged to ZelRegisterF. The constants below are written-out literals, not
	// __LINE__, so moving code in this header does not alter what is registered.
	unsigned int line;
	const char *variable;
};
inline constexpr Provenance createdByCreate{153, "l"};
inline constexpr Provenance createdByCreateWithCount{160, "l"};
inline constexpr Provenance createdByCreateWithValueArray{171, "l"};
inline constexpr Provenance createdByCopy{187, "newList"};
inline constexpr Provenance createdBySubset{457, "newList"};
inline constexpr Provenance createdByRemoveDuplicates{478, "newList"};

/// The ellipsis line of a summary that leaves elements out (U+2026 in UTF-8).
inline constexpr const char *summaryEllipsisItem = "\n<li>\xE2\x80\xA6</li>";

/// The operations of one instance. `Traits` names the element type
/// (`Element`) and its functions as static members: retain, release,
/// makeFromJson, getJson, getSummary, destroy (the instance's deallocator)
/// and, for the full variant, areEqual and isLessThan.
template <typename Traits, typename RecordType>
struct Operations
{
	using Element = typename Traits::Element;

	// Common last step of the functions that make a list. `function` is the __func__ of the extern
	// "C" wrapper, so the registration names that wrapper and not this shared template. The
	// deallocator is the instance's own, since only it knows the element's release.
	static RecordType *registerNew(RecordType *list, const Provenance &provenance, const char *function)
	{
		ZelRegisterF(list, Traits::destroy, "ZelList", provenance.line, function, provenance.variable);
		return list;
	}

	static RecordType *create(const char *function)
	{
		return registerNew(new RecordType(), createdByCreate, function);
	}

	static RecordType *createWithCount(uint64_t count, Element value, const char *function)
	{
		RecordType *list = new RecordType();
		try
		{
			// Reserving first puts the allocation that a huge count can break ahead of the first
			// retain, so the catch has no references to undo. An impossible size raises
			// std::length_error and a lack of memory std::bad_alloc; both derive from
			// std::exception.
			list->items.reserve(count);
		}
		catch (const std::exception &)
		{
			ZEL_LOG_ERROR("Couldn't make a list of %llu items; made an empty list.", static_cast<unsigned long long>(count));
			// The empty list is registered like a filled one, so the caller receives a usable
			// handle under the same ownership rules whether or not the count could be met.
			return registerNew(list, createdByCreateWithCount, function);
		}
		for (uint64_t i = 0; i < count; ++i)
		{
			// One retain per slot, not per call: a count of 3 adds three references to `value`,
			// which removeAll later gives back one at a time.
			Traits::retain(value);
			list->items.push_back(value);
		}
		return registerNew(list, createdByCreateWithCount, function);
	}

	static RecordType *createWithValueArray(const Element *values, uint64_t count, const char *function)
	{
		RecordType *list = new RecordType();
		// A NULL array with a count of 0 passes this test and yields an ordinary empty list,
		// because the loop below then reads nothing.
		if (!values && count > 0)
		{
			ZEL_LOG_ERROR("No values for a list of %llu items; made an empty list.", static_cast<unsigned long long>(count));
			return registerNew(list, createdByCreateWithValueArray, function);
		}
		list->items.reserve(count);
		for (uint64_t i = 0; i < count; ++i)
		{
			Traits::retain(values[i]);
			list->items.push_back(values[i]);
		}
		return registerNew(list, createdByCreateWithValueArray, function);
	}

	static RecordType *copy(RecordType *list, const char *function)
	{
		if (!list)
			return nullptr;
		RecordType *newList = new RecordType();
		// Copies the values, not what they refer to. Both lists now name the same elements, so the
		// loop that follows adds the one reference each new slot owes; without it, destroying both
		// lists would release every element once too often.
		newList->items = list->items;
		for (const Element &item : newList->items)
			Traits::retain(item);
		return registerNew(newList, createdByCopy, function);
	}

	// Takes a void pointer because it is reached through the deallocator given to ZelRegisterF.
	// That pointer began as the RecordType * passed to registerNew, so the cast back must name the
	// same type.
	static void destroy(void *record)
	{
		if (!record)
			return;
		RecordType *list = static_cast<RecordType *>(record);
		// Has to precede the delete: the vector's destructor would drop the slots without calling
		// the element's release.
		removeAll(list);
		delete list;
	}

	static uint64_t getCount(RecordType *list)
	{
		return list ? list->items.size() : 0;
	}

	/// The 0-based slot of a position: 0 gives the first, past the end the last. The list must not be empty.
	static size_t clampedSlot(RecordType *list, uint64_t position)
	{
		// With 5 elements, positions 0 and 1 both give slot 0, position 5 gives slot 4, and
		// position 9 gives slot 4 as well. On an empty list, position 1 would make size() - 1 wrap
		// round, which is why callers test for emptiness first.
		if (position == 0)
			return 0;
		if (position > list->items.size())
			return list->items.size() - 1;
		return position - 1;
	}

	static Element getValue(RecordType *list, uint64_t position)
	{
		// The element type supplies its own default through makeFromJson(NULL), which may differ
		// from the all-zero T{}: an enumeration returns the default of its table, which need not
		// be 0.
		if (!list || list->items.empty())
			return Traits::makeFromJson(nullptr);
		return list->items[clampedSlot(list, position)];
	}

	static Element *getData(RecordType *list)
	{
		// std::vector::data() may return a non-null pointer for an empty vector, so emptiness is
		// tested here to give NULL whenever there is nothing to read.
		if (!list || list->items.empty())
			return nullptr;
		return list->items.data();
	}

	static void forEach(RecordType *list, const std::function<bool(Element)> &block)
	{
		// Calling an empty std::function throws std::bad_function_call, so a block that was never
		// set counts as nothing to do.
		if (!list || !block)
			return;
		size_t end = list->items.size();
		// The end is fixed at the start; the bound on the current size only
		// keeps a block that breaks the rule from reading freed storage.
		for (size_t i = 0; i < end && i < list->items.size(); ++i)
		{
			// The block receives a copy of the slot's value, not a reference into the vector's
			// storage.
			Element item = list->items[i];
			if (!block(item))
				return;
		}
	}

	// Overwrites a slot or, with `expand`, grows the list to reach it. In a list of 3, position 5
	// with expand resizes to 5, leaving a filler at position 4 and the value at position 5;
	// without expand the same call replaces the last element, at position 3.
	static void setValue(RecordType *list, Element value, uint64_t position, bool expand)
	{
		if (!list)
			return;
		// An empty list has no slot to overwrite, and the clamp further down would otherwise
		// compute size() - 1 from a size of 0. With `expand` an empty list goes on and grows.
		if (!expand && list->items.empty())
			return;
		uint64_t slot = position == 0 ? 0 : position - 1;
		if (expand && slot >= list->items.size())
		{
			try
			{
				// slot + 1 cannot overflow, since slot is at most one below the largest uint64_t.
				// If the resize throws, the vector keeps its old contents, and `value` has not
				// been retained yet, so returning leaves nothing to undo.
				list->items.resize(slot + 1, Element{});
			}
			catch (const std::exception &)
			{
				ZEL_LOG_ERROR("Couldn't grow a list to %llu items; left it unchanged.", static_cast<unsigned long long>(position));
				return;
			}
			list->items[slot] = value;
			// No release is paired with this retain, because the slot was created a moment ago and
			// held no earlier element.
			Traits::retain(value);
			return;
		}
		if (slot >= list->items.size())
			slot = list->items.size() - 1;
		Element old = list->items[slot];
		list->items[slot] = value;
		// The new value is retained before the old one is released. If both are the same object
		// and this slot holds its only reference, the opposite order would destroy it just as it
		// is stored again.
		Traits::retain(value);
		Traits::release(old);
	}

	static void insertValue(RecordType *list, Element value, uint64_t position)
	{
		if (!list)
			return;
		Traits::retain(value);
		// The value goes in front of the element now at `position`: in [a, b, c], position 3 gives
		// [a, b, x, c], and only position 4 or higher appends. Position 0 counts as 1, which also
		// covers inserting into an empty list.
		if (position > list->items.size())
			list->items.push_back(value);
		else
			list->items.insert(list->items.begin() + (position == 0 ? 0 : position - 1), value);
	}

	// appendFromJson adds its elements through here too, so values read from JSON gain their
	// slot's reference in the same way as values added by a caller.
	static void appendValue(RecordType *list, Element value)
	{
		if (!list)
			return;
		Traits::retain(value);
		list->items.push_back(value);
	}

	static void prependValue(RecordType *list, Element value)
	{
		if (!list)
			return;
		Traits::retain(value);
		// Every existing element moves up one slot, so the cost grows with the length of the list,
		// and pointers obtained from getData no longer match their elements.
		list->items.insert(list->items.begin(), value);
	}

	static void exchangeValues(RecordType *list, uint64_t firstPosition, uint64_t secondPosition)
	{
		if (!list || list->items.empty())
			return;
		// Both positions are clamped, so in a list of 3, exchanging 0 and 9 swaps the first and
		// the last. The elements only trade slots, so no reference is added or dropped.
		std::swap(list->items[clampedSlot(list, firstPosition)], list->items[clampedSlot(list, secondPosition)]);
	}

	static void removeLastValue(RecordType *list)
	{
		if (!list || list->items.empty())
			return;
		Element old = list->items.back();
		// The slot disappears before the release runs, so anything the release sets off finds the
		// list already shortened and no slot standing for a reference that is gone. The other
		// removers keep the same order.
		list->items.pop_back();
		Traits::release(old);
	}

	static void removeFirstValue(RecordType *list)
	{
		if (!list || list->items.empty())
			return;
		Element old = list->items.front();
		// Closes the gap by moving all later elements down one slot, so emptying a long list from
		// the front costs far more than removeAll, which works from the back.
		list->items.erase(list->items.begin());
		Traits::release(old);
	}

	static void removeValue(RecordType *list, uint64_t position)
	{
		// Unlike getValue and setValue, this does not clamp: position 0 or 4 on a list of 3
		// removes nothing, so a wrong position cannot take out a neighbouring element.
		if (!list || position == 0 || position > list->items.size())
			return;
		Element old = list->items[position - 1];
		list->items.erase(list->items.begin() + (position - 1));
		Traits::release(old);
	}

	static void removeAll(RecordType *list)
	{
		if (!list)
			return;
		// Works from the back, where removing an element moves no other. The size is read afresh
		// on each round, so the loop ends only when the list is really empty.
		while (!list->items.empty())
			removeLastValue(list);
	}

	static void reverse(RecordType *list)
	{
		if (!list)
			return;
		// Elements only change slots, so the reference counts stay as they are.
		std::reverse(list->items.begin(), list->items.end());
	}

	static void shuffle(RecordType *list, double chaos)
	{
		if (!list || list->items.empty())
			return;
		// The comparison is false for NaN, which therefore becomes 0 just like a negative chaos,
		// and no slot is drawn. The result is held to 1 from above next.
		double c = chaos > 0 ? chaos : 0;
		if (c >= 1)
			c = 1;
		size_t n = list->items.size();
		double limit = static_cast<double>(n) * c;
		// With 5 elements and a chaos of 0.5 the limit is 2.5, so i takes 0, 1 and 2: three draws,
		// the ceiling of 2.5. The test against n keeps i inside the list even if converting a very
		// large n to double rounds it upwards.
		for (size_t i = 0; static_cast<double>(i) < limit && i < n; ++i)
		{
			// Draws among the slots not settled yet, i included, so an element may stay where it
			// is. Slots before i are not touched again; with a low chaos the rest of the list
			// changes only where an element was swapped forward.
			int64_t j = ZelInteger_random(static_cast<int64_t>(i), static_cast<int64_t>(n - 1));
			std::swap(list->items[i], list->items[static_cast<size_t>(j)]);
		}
	}

	static RecordType *subset(RecordType *list, int64_t startPosition, int64_t itemCount, const char *function)
	{
		if (!list || list->items.empty())
			return nullptr;
		// Worked out in 128 bits: start and count may be any 64-bit values.
		__int128 n = static_cast<__int128>(list->items.size());
		// Turns the 1-based start into 0-based slots, both ends included. With 5 elements, start 2
		// and count 3 give slots 1 to 3.
		__int128 first = static_cast<__int128>(startPosition) - 1;
		__int128 last = static_cast<__int128>(startPosition) + itemCount - 2;
		// The window is cut to the list, not shifted into it: start -1 with count 3 covers slots
		// -2 to 0, of which only slot 0 remains, so the result has one element and not three.
		if (first < 0)
			first = 0;
		if (last >= n)
			last = n - 1;
		// A window with nothing in it gives NULL, not an empty list. A count of 0 or less puts
		// last below first, and a start beyond the end leaves first at n or more while last is cut
		// to n - 1.
		if (first > last)
			return nullptr;
		RecordType *newList = new RecordType();
		newList->items.assign(list->items.begin() + static_cast<size_t>(first), list->items.begin() + static_cast<size_t>(last) + 1);
		// assign copied bare values, so each new slot still owes its reference. The source list
		// keeps its own.
		for (const Element &item : newList->items)
			Traits::retain(item);
		return registerNew(newList, createdBySubset, function);
	}

	// Full variant.

	static void sort(RecordType *list)
	{
		if (!list || list->items.size() < 2)
			return;
		// std::sort has undefined behaviour when the comparison is not a strict weak ordering, so
		// boundedSort is used and an element type's isLessThan does not have to be one. Elements
		// only trade slots; no reference changes.
		zel::boundedSort(list->items.data(), list->items.size(), Traits::isLessThan);
	}

	// Compares each element with those kept so far, so the first of several equal ones stays and
	// the order is preserved: [3, 1, 3, 2, 1] gives [3, 1, 2]. It needs areEqual only, no
	// ordering, but the comparisons grow with the square of the length when few elements repeat.
	static RecordType *removeDuplicates(RecordType *list, const char *function)
	{
		if (!list || list->items.empty())
			return nullptr;
		RecordType *newList = new RecordType();
		for (const Element &x : list->items)
		{
			bool seen = false;
			for (const Element &k : newList->items)
				if (Traits::areEqual(x, k))
				{
					seen = true;
					break;
				}
			if (!seen)
				newList->items.push_back(x);
		}
		// Retaining waits until the new list is settled: elements passed over are never retained,
		// and each kept one gains exactly one reference.
		for (const Element &item : newList->items)
			Traits::retain(item);
		return registerNew(newList, createdByRemoveDuplicates, function);
	}

	static bool areEqual(RecordType *a, RecordType *b)
	{
		// The same handle counts as equal without asking the elements, even if their areEqual
		// would deny that some value equals itself. Two NULLs also end here.
		if (a == b)
			return true;
		// A NULL list and an empty list are therefore unequal, although getCount gives 0 for both.
		if (!a || !b)
			return false;
		if (a->items.size() != b->items.size())
			return false;
		for (size_t i = 0; i < a->items.size(); ++i)
			if (!Traits::areEqual(a->items[i], b->items[i]))
				return false;
		return true;
	}

	static bool isLessThan(RecordType *a, RecordType *b)
	{
		// NULL comes before every list, an empty one included. Two NULLs give false, as does any
		// list compared with NULL.
		if (!a || !b)
			return !a && b;
		// Length decides before content: [9] is less than [1, 2]. Only lists of the same length
		// are compared element by element.
		if (a->items.size() != b->items.size())
			return a->items.size() < b->items.size();
		for (size_t i = 0; i < a->items.size(); ++i)
		{
			// Both directions are tested because a false answer alone may mean equal or greater.
			// [1, 5] and [1, 7] tie on the first element and 5 < 7 settles it on the second; lists
			// that tie throughout give false.
			if (Traits::isLessThan(a->items[i], b->items[i]))
				return true;
			if (Traits::isLessThan(b->items[i], a->items[i]))
				return false;
		}
		return false;
	}

	// Value-type convention.

	static void appendFromJson(RecordType *list, json_object *json)
	{
		// Any other JSON leaves the list untouched, so the _makeFromJson wrapper then returns the
		// empty list it has just created.
		if (!json_object_is_type(json, json_type_array))
			return;
		size_t length = json_object_array_length(json);
		list->items.reserve(length);
		// Each array entry fills one slot whatever it holds, so positions match the array. A JSON
		// null arrives as NULL, and an entry that does not fit is left to the element's
		// makeFromJson, which for an enumeration gives the default value.
		for (size_t i = 0; i < length; ++i)
			appendValue(list, Traits::makeFromJson(json_object_array_get_idx(json, i)));
	}

	static json_object *getJson(RecordType *list)
	{
		if (!list)
			return nullptr;
		// The length is only an initial capacity, and the array grows as entries are added. The
		// cap keeps the conversion to int from overflowing for longer lists.
		json_object *array = json_object_new_array_ext(static_cast<int>(std::min<size_t>(list->items.size(), INT32_MAX)));
		// json_object_array_add takes over the reference it is given, so the element objects are
		// not put back here; they go when the array does.
		for (const Element &item : list->items)
			json_object_array_add(array, Traits::getJson(item));
		return array;
	}

	static char *getSummary(RecordType *list)
	{
		size_t count = getCount(list);
		// getCount gives 0 for NULL too, so a NULL list and an empty one read the same here, and
		// the loop below can use `list` without a further test.
		if (count == 0)
			return zel::type::copyText("Empty list");
		std::string summary = "List containing " + std::to_string(count) + (count == 1 ? " item" : " items") + ": <ul>";
		size_t position = 1;
		size_t total = 0;
		// Stops after 20 elements or once the texts exceed 400 bytes. The total is tested before
		// an element is added, so the one that crosses the limit is still shown whole: with
		// summaries of 300 bytes the total goes to 300, then 600, and the third is left out.
		for (; position <= count && position <= 20 && total <= 400; ++position)
		{
			char *itemSummary = Traits::getSummary(list->items[position - 1]);
			const char *text = itemSummary ? itemSummary : "";
			bool hasContent = false;
			// Only the space character counts as blank, so a tab is content. A NULL, empty or
			// all-space text is replaced by a non-breaking space, which keeps the list item from
			// rendering as empty.
			for (const char *c = text; *c; ++c)
				if (*c != ' ')
				{
					hasContent = true;
					break;
				}
			if (hasContent)
			{
				summary += "\n<li>";
				summary += text;
				summary += "</li>";
			}
			else
				summary += "\n<li>&nbsp;</li>";
			// Counts the element's own bytes, blank ones included, but not the tags around them.
			// It must come before the free, because `text` may point into itemSummary.
			total += strlen(text);
			free(itemSummary);
		}
		// `position` now stands at the first element not shown, so it is within the count only if
		// something was left out. 25 short elements stop at 21 and get the ellipsis; exactly 20
		// also stop at 21, which is past the count, and do not.
		if (position <= count)
			summary += summaryEllipsisItem;
		summary += "</ul>";
		return zel::type::copyText(summary.c_str());
	}
};

}

/// The metadata text of the instance for T, whose own module title is `elementTitle`.
#define ZEL_LIST_MODULE_DETAILS_TEXT(typeName, elementTitle)                                                 \
	"{\"title\":\"ZelGenericType1 List\",\"keywords\":[],\"version\":\"1.0.0\",\"dependencies\":[\"ZelInteger\"]," \
	"\"genericTypes\":{\"ZelGenericType1\":{}},\"specializedModule\":{\"title\":\"" elementTitle " List\","        \
	"\"genericModule\":\"ZelList\",\"specializedTypes\":{\"ZelGenericType1\":\"" typeName "\"}}}"

// The element functions an instance calls.
#define ZEL_LIST_DETAIL_ELEMENT_FUNCTIONS(T)                 \
	using Element = T;                                       \
	static constexpr auto retain = &T##_retain;              \
	static constexpr auto release = &T##_release;            \
	static constexpr auto makeFromJson = &T##_makeFromJson;  \
	static constexpr auto getJson = &T##_getJson;            \
	static constexpr auto getSummary = &T##_getSummary;      \
	static constexpr auto destroy = &ZelListDestroy_##T;

// The record behind the handle of the list of T; every instance sharing it defines it alike.
#define ZEL_LIST_DETAIL_RECORD(T)                            \
	struct ZelList_##T##_Record : ::zel::list::Record<T> \
	{                                                    \
	};

// Completes the struct that the handle points to, then defines the functions on it. The full
// variant is built on this macro as well and adds its four extra functions afterwards, so a change
// here reaches both variants.
#define ZEL_LIST_DETAIL_DEFINE_REDUCED(T, ElementTraits, elementTitle) \
	ZEL_LIST_DETAIL_RECORD(T)                                          \
	ZEL_LIST_DETAIL_DEFINE_FUNCTIONS(T, ElementTraits, ZelList_##T##_Record, elementTitle)

// The record type is passed separately from T so that a sharing instance can run T's element
// functions on Base's record. __func__ appears in the wrappers themselves because inside
// Operations it would name the template's function. _makeFromJson creates its list through
// ZelListCreate_<T> and is thus registered under that name; it gives NULL for NULL but an empty
// list for JSON that is not an array.
#define ZEL_LIST_DETAIL_DEFINE_FUNCTIONS(T, ElementTraits, RecordType, elementTitle)                                    \
	namespace                                                                                                           \
	{                                                                                                                   \
	using ZelList_##T##_Operations = ::zel::list::Operations<ElementTraits, RecordType>;                                \
	}                                                                                                                   \
	ZEL_MODULE_DETAILS(ZelList_##T, ZEL_LIST_MODULE_DETAILS_TEXT(#T, elementTitle))                                     \
	extern "C" ZelList_##T ZelListCreate_##T(void)                                                                      \
	{                                                                                                                   \
		return ZelList_##T##_Operations::create(__func__);                                                              \
	}                                                                                                                   \
	extern "C" ZelList_##T ZelListCreateWithCount_##T(uint64_t count, T value)                                          \
	{                                                                                                                   \
		return ZelList_##T##_Operations::createWithCount(count, value, __func__);                                       \
	}                                                                                                                   \
	extern "C" ZelList_##T ZelListCreateWithValueArray_##T(const T *values, uint64_t count)                             \
	{                                                                                                                   \
		return ZelList_##T##_Operations::createWithValueArray(values, count, __func__);                                 \
	}                                                                                                                   \
	extern "C" ZelList_##T ZelListCopy_##T(ZelList_##T list)                                                            \
	{                                                                                                                   \
		return ZelList_##T##_Operations::copy(list, __func__);                                                          \
	}                                                                                                                   \
	extern "C" void ZelListDestroy_##T(void *list)                                                                      \
	{                                                                                                                   \
		ZelList_##T##_Operations::destroy(list);                                                                        \
	}                                                                                                                   \
	extern "C" uint64_t ZelListGetCount_##T(ZelList_##T list)                                                           \
	{                                                                                                                   \
		return ZelList_##T##_Operations::getCount(list);                                                                \
	}                                                                                                                   \
	extern "C" T ZelListGetValue_##T(ZelList_##T list, uint64_t position)                                               \
	{                                                                                                                   \
		return ZelList_##T##_Operations::getValue(list, position);                                                      \
	}                                                                                                                   \
	extern "C" T *ZelListGetData_##T(ZelList_##T list)                                                                  \
	{                                                                                                                   \
		return ZelList_##T##_Operations::getData(list);                                                                 \
	}                                                                                                                   \
	extern "C" void ZelListForeach_##T(ZelList_##T list, const std::function<bool(T)> &block)                           \
	{                                                                                                                   \
		ZelList_##T##_Operations::forEach(list, block);                                                                 \
	}                                                                                                                   \
	extern "C" void ZelListSetValue_##T(ZelList_##T list, T value, uint64_t position, bool expandListIfNeeded)          \
	{                                                                                                                   \
		ZelList_##T##_Operations::setValue(list, value, position, expandListIfNeeded);                                  \
	}                                                                                                                   \
	extern "C" void ZelListInsertValue_##T(ZelList_##T list, T value, uint64_t position)                                \
	{                                                                                                                   \
		ZelList_##T##_Operations::insertValue(list, value, position);                                                   \
	}                                                                                                                   \
	extern "C" void ZelListAppendValue_##T(ZelList_##T list, T value)                                                   \
	{                                                                                                                   \
		ZelList_##T##_Operations::appendValue(list, value);                                                             \
	}                                                                                                                   \
	extern "C" void ZelListPrependValue_##T(ZelList_##T list, T value)                                                  \
	{                                                                                                                   \
		ZelList_##T##_Operations::prependValue(list, value);                                                            \
	}                                                                                                                   \
	extern "C" void ZelListExchangeValues_##T(ZelList_##T list, uint64_t firstPosition, uint64_t secondPosition)        \
	{                                                                                                                   \
		ZelList_##T##_Operations::exchangeValues(list, firstPosition, secondPosition);                                  \
	}                                                                                                                   \
	extern "C" void ZelListRemoveAll_##T(ZelList_##T list)                                                              \
	{                                                                                                                   \
		ZelList_##T##_Operations::removeAll(list);                                                                      \
	}                                                                                                                   \
	extern "C" void ZelListRemoveFirstValue_##T(ZelList_##T list)                                                       \
	{                                                                                                                   \
		ZelList_##T##_Operations::removeFirstValue(list);                                                               \
	}                                                                                                                   \
	extern "C" void ZelListRemoveLastValue_##T(ZelList_##T list)                                                        \
	{                                                                                                                   \
		ZelList_##T##_Operations::removeLastValue(list);                                                                \
	}                                                                                                                   \
	extern "C" void ZelListRemoveValue_##T(ZelList_##T list, uint64_t position)                                         \
	{                                                                                                                   \
		ZelList_##T##_Operations::removeValue(list, position);                                                          \
	}                                                                                                                   \
	extern "C" void ZelListReverse_##T(ZelList_##T list)                                                                \
	{                                                                                                                   \
		ZelList_##T##_Operations::reverse(list);                                                                        \
	}                                                                                                                   \
	extern "C" void ZelListShuffle_##T(ZelList_##T list, double chaos)                                                  \
	{                                                                                                                   \
		ZelList_##T##_Operations::shuffle(list, chaos);                                                                 \
	}                                                                                                                   \
	extern "C" ZelList_##T ZelListSubset_##T(ZelList_##T list, int64_t startPosition, int64_t itemCount)               \
	{                                                                                                                   \
		return ZelList_##T##_Operations::subset(list, startPosition, itemCount, __func__);                              \
	}                                                                                                                   \
	extern "C" ZelList_##T ZelList_##T##_makeFromJson(json_object *json)                                                \
	{                                                                                                                   \
		if (!json)                                                                                                      \
			return nullptr;                                                                                             \
		ZelList_##T list = ZelListCreate_##T();                                                                         \
		ZelList_##T##_Operations::appendFromJson(list, json);                                                           \
		return list;                                                                                                    \
	}                                                                                                                   \
	extern "C" json_object *ZelList_##T##_getJson(ZelList_##T list)                                                     \
	{                                                                                                                   \
		return ZelList_##T##_Operations::getJson(list);                                                                 \
	}                                                                                                                   \
	extern "C" char *ZelList_##T##_getSummary(ZelList_##T list)                                                         \
	{                                                                                                                   \
		return ZelList_##T##_Operations::getSummary(list);                                                              \
	}                                                                                                                   \
	extern "C" char *ZelList_##T##_getString(ZelList_##T list)                                                          \
	{                                                                                                                   \
		return ::zel::type::makeJsonText(ZelList_##T##_getJson(list));                                                  \
	}                                                                                                                   \
	extern "C" void ZelList_##T##_retain(ZelList_##T list)                                                              \
	{                                                                                                                   \
		ZelRetain(list);                                                                                                \
	}                                                                                                                   \
	extern "C" void ZelList_##T##_release(ZelList_##T list)                                                             \
	{                                                                                                                   \
		ZelRelease(list);                                                                                               \
	}

// The element functions of a reduced instance, as `ZelList_<T>_Element`.
#define ZEL_LIST_DETAIL_REDUCED_ELEMENT(T)   \
	namespace                                \
	{                                        \
	struct ZelList_##T##_Element             \
	{                                        \
		ZEL_LIST_DETAIL_ELEMENT_FUNCTIONS(T) \
	};                                       \
	}

/// Defines the reduced variant of the list of T (T without equality or order).
#define ZEL_LIST_DEFINE_REDUCED(T, elementTitle) \
	ZEL_LIST_DETAIL_REDUCED_ELEMENT(T)           \
	ZEL_LIST_DETAIL_DEFINE_REDUCED(T, ZelList_##T##_Element, elementTitle)

/// Defines the reduced variant of the list of T declared with
/// ZEL_LIST_DECLARE_REDUCED_SHARING(T, Base): T's functions on Base's lists.
#define ZEL_LIST_DEFINE_REDUCED_SHARING(T, Base, elementTitle) \
	ZEL_LIST_DETAIL_RECORD(Base)                               \
	ZEL_LIST_DETAIL_REDUCED_ELEMENT(T)                         \
	ZEL_LIST_DETAIL_DEFINE_FUNCTIONS(T, ZelList_##T##_Element, ZelList_##Base##_Record, elementTitle)

/// Defines the full variant of the list of T (T with `_areEqual` and `_isLessThan`).
#define ZEL_LIST_DEFINE_FULL(T, elementTitle)                                                    \
	namespace                                                                                    \
	{                                                                                            \
	struct ZelList_##T##_Element                                                                 \
	{                                                                                            \
		ZEL_LIST_DETAIL_ELEMENT_FUNCTIONS(T)                                                     \
		static constexpr auto areEqual = &T##_areEqual;                                          \
		static constexpr auto isLessThan = &T##_isLessThan;                                      \
	};                                                                                           \
	}                                                                                            \
	ZEL_LIST_DEFINE_FULL_WITH_ELEMENT(T, ZelList_##T##_Element, elementTitle)

/// Defines the full variant of the list of T with element functions of the
/// instance's own (`ElementTraits`, as ZEL_LIST_DETAIL_ELEMENT_FUNCTIONS plus
/// areEqual and isLessThan), for an element type whose default needs care.
#define ZEL_LIST_DEFINE_FULL_WITH_ELEMENT(T, ElementTraits, elementTitle)                        \
	ZEL_LIST_DETAIL_DEFINE_REDUCED(T, ElementTraits, elementTitle)                               \
	extern "C" void ZelListSort_##T(ZelList_##T list)                                            \
	{                                                                                            \
		ZelList_##T##_Operations::sort(list);                                                    \
	}                                                                                            \
	extern "C" ZelList_##T ZelListRemoveDuplicates_##T(ZelList_##T list)                         \
	{                                                                                            \
		return ZelList_##T##_Operations::removeDuplicates(list, __func__);                       \
	}                                                                                            \
	extern "C" bool ZelList_##T##_areEqual(ZelList_##T a, ZelList_##T b)                         \
	{                                                                                            \
		return ZelList_##T##_Operations::areEqual(a, b);                                         \
	}                                                                                            \
	extern "C" bool ZelList_##T##_isLessThan(ZelList_##T a, ZelList_##T b)                       \
	{                                                                                            \
		return ZelList_##T##_Operations::isLessThan(a, b);                                       \
	}
