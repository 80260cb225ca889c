// The enumeration lists: what each reads from JSON items that are no key,
// what each writes for a stored value that is no member, which element fills
// a gap and which stands for a missing one, and the order of the full ones.

#include "ZelList_ZelKey.h"
#include "ZelList_ZelLoopType.h"
#include "ZelList_ZelModifierKey.h"
#include "ZelList_ZelMouseButton.h"
#include "ZelList_ZelMultisample.h"
#include "ZelList_ZelNumberFormat.h"
#include "ZelList_ZelOrientation.h"
#include "ZelList_ZelTextCase.h"
#include "ZelList_ZelTimeUnit.h"
#include "ZelList_ZelVideoOptimization.h"
#include "ZelList_ZelWrapMode.h"

#include "ZelHeap.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// Takes over a text the caller owns: copies it into a string, then frees it, so a getString result
// can be used inside an expression without leaking. A null pointer becomes "(null)", which differs
// from the JSON text "null".
std::string take(char *text)
{
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}

/// Runs `use` on a list held for the call and gives its JSON text afterwards.
template <class List>
std::string afterwards(List list, void (*retain)(List), void (*release)(List), char *(*getString)(List),
					   const std::function<void(List)> &use)
{
	// A newly made list has no holder, so the retain makes this call its only one. The release
	// below then frees the list, which is why the text has to be read before it.
	retain(list);
	use(list);
	std::string text = take(getString(list));
	release(list);
	return text;
}

/// The JSON text of the list of T read from `json`.
#define READ(T, json)                                                                                                       \
	[] {                                                                                                                    \
		json_object *parsed = json_tokener_parse(json);                                                                     \
		ZelList_##T list = ZelList_##T##_makeFromJson(parsed);                                                              \
		json_object_put(parsed);                                                                                            \
		return afterwards<ZelList_##T>(list, ZelList_##T##_retain, ZelList_##T##_release, ZelList_##T##_getString, [](auto) {}); \
	}
/// The JSON text of a list of T holding the value v.
#define HOLDING(T, v)                                                                                                 \
	[] {                                                                                                              \
		return afterwards<ZelList_##T>(ZelListCreate_##T(), ZelList_##T##_retain, ZelList_##T##_release,               \
									   ZelList_##T##_getString,                                                        \
									   [](ZelList_##T l) { ZelListAppendValue_##T(l, static_cast<T>(v)); });          \
	}
/// The JSON text of an empty list of T after a growing SetValue of v at position 3, then its missing element's key.
#define GROWN(T, v)                                                                                                     \
	[] {                                                                                                                \
		std::string text = afterwards<ZelList_##T>(ZelListCreate_##T(), ZelList_##T##_retain, ZelList_##T##_release,    \
												   ZelList_##T##_getString,                                             \
												   [](ZelList_##T l) { ZelListSetValue_##T(l, v, 3, true); });          \
		return text + " " + take(T##_getString(ZelListGetValue_##T(nullptr, 1)));                                     \
	}

// One row of a table test. The work sits in a function and is not done while the table is built,
// so that check can count the heap's values before any list of the row exists.
struct Case
{
	const char *what;
	std::function<std::string()> run;
	const char *expected;
};

// Runs one row and compares its text, then demands that the heap holds as many registered values
// as before. A row that leaves its list or an element behind fails even if its text is right.
void check(const Case &c)
{
	// Has to be read before run is called, because the lists are made in there.
	size_t registered = ZelHeap_getRegisteredCount();
	EXPECT_EQ(c.run(), c.expected) << c.what;
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered) << c.what;
}

TEST(ZelEnumerationLists, ItemsThatAreNoKeyReadAsTheDefault)
{
	// Unreadable items keep their place and do not shorten the list: the four items of the first
	// row give four keys. Matching is by exact case, so "space" is not "Space" and "Word" is not
	// "word". Only JSON that is no array at all gives an empty list, and that list is still a
	// list, not null.
	const Case cases[] = {
		{"keys", READ(ZelKey, "[\"Space\",\"space\",5,null]"), "[\"Space\",\"any\",\"any\",\"any\"]"},
		{"multisampling: only the text \"4\" is 4", READ(ZelMultisample, "[4,\"4\",\"8x\"]"), "[\"off\",\"4\",\"off\"]"},
		{"video optimizations", READ(ZelVideoOptimization, "[\"fastest\",\"random\"]"), "[\"forward\",\"random\"]"},
		{"text cases", READ(ZelTextCase, "[\"Word\",\"word\",{}]"), "[\"sentence\",\"word\",\"sentence\"]"},
		{"wrap modes", READ(ZelWrapMode, "[\"saturate\",\"mirror\"]"), "[\"saturate\",\"wrap\"]"},
		{"not an array", READ(ZelLoopType, "{\"0\":\"mirror\"}"), "[]"},
	};
	for (const Case &c : cases)
		check(c);
}

TEST(ZelEnumerationLists, ValuesThatAreNoMemberAreWrittenAsEmptyOrAsAMember)
{
	// The casts in HOLDING store numbers outside the enumeration. The first five rows write such a
	// value as an empty text, the others as one of their members, which need not be the first:
	// time unit 99 comes out as "millennium".
	const Case cases[] = {
		{"modifier keys (shift and command)", HOLDING(ZelModifierKey, 18), "[\"\"]"},
		{"keys", HOLDING(ZelKey, 999), "[\"\"]"},
		{"mouse buttons", HOLDING(ZelMouseButton, 9), "[\"\"]"},
		{"loop types", HOLDING(ZelLoopType, 9), "[\"\"]"},
		{"wrap modes", HOLDING(ZelWrapMode, 9), "[\"\"]"},
		{"multisampling", HOLDING(ZelMultisample, 3), "[\"off\"]"},
		{"number formats", HOLDING(ZelNumberFormat, 9), "[\"decimal\"]"},
		{"text cases", HOLDING(ZelTextCase, 9), "[\"sentence\"]"},
		{"time units", HOLDING(ZelTimeUnit, 99), "[\"millennium\"]"},
		{"orientations", HOLDING(ZelOrientation, 7), "[\"horizontal\"]"},
		{"video optimizations", HOLDING(ZelVideoOptimization, 7), "[\"auto\"]"},
	};
	for (const Case &c : cases)
		check(c);

	// A blank summary item for a value without a label; read back, it is the default.
	ZelList_ZelModifierKey keys = ZelListCreateWithCount_ZelModifierKey(1, static_cast<ZelModifierKey>(18));
	ZelList_ZelModifierKey_retain(keys);
	EXPECT_NE(take(ZelList_ZelModifierKey_getSummary(keys)).find("<li>&nbsp;</li>"), std::string::npos);
	// The JSON object belongs to the caller. It is put back only after the second list has been
	// read from it.
	json_object *json = ZelList_ZelModifierKey_getJson(keys);
	ZelList_ZelModifierKey readBack = ZelList_ZelModifierKey_makeFromJson(json);
	json_object_put(json);
	ZelList_ZelModifierKey_retain(readBack);
	// The value does not survive the round trip: 18 is written as an empty text, that text is no
	// key, and so it reads back as the default key.
	EXPECT_EQ(ZelListGetValue_ZelModifierKey(readBack, 1), ZelModifierKey_Any);
	ZelList_ZelModifierKey_release(readBack);
	ZelList_ZelModifierKey_release(keys);
}

TEST(ZelEnumerationLists, GapsHoldTheZeroElementAndMissingElementsTheDefault)
{
	// GROWN stores its value at position 3 of an empty list, so positions 1 and 2 are the gap, and
	// then asks a null list for an element. For text cases the two fillers differ, "lower" in the
	// gap and "sentence" for the missing element. For mouse buttons both are "left", so that row
	// cannot tell them apart.
	const Case cases[] = {
		{"text cases", GROWN(ZelTextCase, ZelTextCase_Upper), "[\"lower\",\"lower\",\"upper\"] \"sentence\""},
		{"modifier keys", GROWN(ZelModifierKey, ZelModifierKey_Shift), "[\"none\",\"none\",\"shift\"] \"any\""},
		{"video optimizations", GROWN(ZelVideoOptimization, ZelVideoOptimization_Random),
		 "[\"auto\",\"auto\",\"random\"] \"forward\""},
		{"mouse buttons", GROWN(ZelMouseButton, ZelMouseButton_Right), "[\"left\",\"left\",\"right\"] \"left\""},
	};
	for (const Case &c : cases)
		check(c);
}

TEST(ZelEnumerationLists, FullListsSortByTheirElementsOrder)
{
	// Reads a list of time units, sorts it in place and gives its JSON text.
	// ZelListSort_ZelTimeUnit is itself the use step of afterwards, so it runs between the retain
	// and the reading of the text.
	auto sorted = [](const char *json) {
		json_object *parsed = json_tokener_parse(json);
		ZelList_ZelTimeUnit list = ZelList_ZelTimeUnit_makeFromJson(parsed);
		json_object_put(parsed);
		return afterwards<ZelList_ZelTimeUnit>(list, ZelList_ZelTimeUnit_retain, ZelList_ZelTimeUnit_release,
											   ZelList_ZelTimeUnit_getString, ZelListSort_ZelTimeUnit);
	};
	// The expected order is by length of time and not by name; by name "day" would come before
	// "second".
	EXPECT_EQ(sorted("[\"year\",\"second\",\"day\"]"), "[\"second\",\"day\",\"year\"]");
	// Two units of equal length still have a fixed order, Monday weeks before Sunday weeks, and
	// both come before the longer month.
	EXPECT_EQ(sorted("[\"week-sunday\",\"month\",\"week-monday\"]"), "[\"week-monday\",\"week-sunday\",\"month\"]");

	ZelList_ZelMultisample levels = ZelListCreate_ZelMultisample();
	ZelList_ZelMultisample_retain(levels);
	for (ZelMultisample level : {ZelMultisample_8, ZelMultisample_Off, ZelMultisample_4, ZelMultisample_8})
		ZelListAppendValue_ZelMultisample(levels, level);
	// Makes a second list and leaves the first as it is, so each needs its own retain and release.
	// The levels 8, off, 4, 8 become three values.
	ZelList_ZelMultisample unique = ZelListRemoveDuplicates_ZelMultisample(levels);
	ZelList_ZelMultisample_retain(unique);
	// Sorting after the removal makes the expected text independent of which of the two 8s was
	// kept.
	ZelListSort_ZelMultisample(unique);
	EXPECT_EQ(take(ZelList_ZelMultisample_getString(unique)), "[\"off\",\"4\",\"8\"]");
	ZelList_ZelMultisample_release(unique);
	ZelList_ZelMultisample_release(levels);
}

}
