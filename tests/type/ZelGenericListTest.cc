// The generic list: positions, growth, JSON, summaries and one reference per slot.

#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"

#include "ZelHeap.h"

#include "LogCapture.h"
#include "TestObject.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Copies the list into a vector so that tests can compare it whole. Positions run from 1 to the
// count; the loop must stop there, since reading beyond the end repeats the last value and does
// not fail. A null list gives an empty vector.
std::vector<ZelInteger> integersOf(ZelList_ZelInteger list)
{
	std::vector<ZelInteger> values;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(list); ++i)
		values.push_back(ZelListGetValue_ZelInteger(list, i));
	return values;
}

// A new list of the values, retained by the test; release with ZelList_ZelInteger_release.
ZelList_ZelInteger integerList(std::vector<ZelInteger> values)
{
	// The vector is a parameter and dies on return, so this relies on the list copying the values.
	// An empty vector may pass a null pointer with count 0, which the creator accepts.
	ZelList_ZelInteger list = ZelListCreateWithValueArray_ZelInteger(values.data(), values.size());
	ZelList_ZelInteger_retain(list);
	return list;
}

// Each test ends with every registered value freed.
class ZelGenericListTest : public testing::Test
{
protected:
	// The count is taken relative to the start because other values may already be registered.
	// Taking the freed test objects clears what an earlier test left, so that each test sees its
	// own only.
	void SetUp() override
	{
		registeredAtStart = ZelHeap_getRegisteredCount();
		takeFreedTestObjects();
	}
	void TearDown() override { EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredAtStart); }

	size_t registeredAtStart = 0;
};

TEST_F(ZelGenericListTest, GetValueClampsPositions)
{
	ZelList_ZelInteger list = integerList({10, 20, 30});
	struct Case
	{
		// Position 0 acts as 1 and everything past the end acts as the count, up to the largest
		// 64-bit value.
		uint64_t position;
		ZelInteger expected;
	} cases[] = {{0, 10}, {1, 10}, {2, 20}, {3, 30}, {4, 30}, {1000, 30}, {UINT64_MAX, 30}};
	for (const Case &c : cases)
		EXPECT_EQ(ZelListGetValue_ZelInteger(list, c.position), c.expected) << c.position;
	ZelList_ZelInteger_release(list);

	// Null and empty lists have no value to clamp to, so they give 0, and a null data pointer.
	EXPECT_EQ(ZelListGetValue_ZelInteger(nullptr, 1), 0);
	EXPECT_EQ(ZelListGetCount_ZelInteger(nullptr), 0u);
	EXPECT_EQ(ZelListGetData_ZelInteger(nullptr), nullptr);
	ZelList_ZelReal empty = ZelListCreate_ZelReal();
	EXPECT_EQ(ZelListGetValue_ZelReal(empty, 3), 0);
	EXPECT_EQ(ZelListGetData_ZelReal(empty), nullptr);
	// A new list has no reference yet. Retaining it once and then releasing it is what frees it,
	// and TearDown would notice if it stayed registered.
	ZelList_ZelReal_retain(empty);
	ZelList_ZelReal_release(empty);
}

TEST_F(ZelGenericListTest, InsertSetAndRemoveByPosition)
{
	struct InsertCase
	{
		// Positions 0 and 1 both insert at the front. Position 3, one past the two values,
		// appends, and so does any larger one; no gap is ever filled in.
		uint64_t position;
		std::vector<ZelInteger> expected;
	} inserts[] = {{0, {9, 1, 2}}, {1, {9, 1, 2}}, {2, {1, 9, 2}}, {3, {1, 2, 9}}, {9, {1, 2, 9}}};
	for (const InsertCase &c : inserts)
	{
		ZelList_ZelInteger list = integerList({1, 2});
		ZelListInsertValue_ZelInteger(list, 9, c.position);
		EXPECT_EQ(integersOf(list), c.expected) << "insert at " << c.position;
		ZelList_ZelInteger_release(list);
	}

	struct SetCase
	{
		std::vector<ZelInteger> start;
		uint64_t position;
		// Without expanding, the position is clamped: 5 in a list of two overwrites the second
		// value, and an empty list stays empty. With expanding, the list grows to the position and
		// the gap is filled with 0, so {1, 2} set at 5 becomes {1, 2, 0, 0, 9}. Position 0 counts
		// as 1 either way.
		bool expand;
		std::vector<ZelInteger> expected;
	} sets[] = {
		{{1, 2}, 5, false, {1, 9}},
		{{1, 2}, 5, true, {1, 2, 0, 0, 9}},
		{{1, 2}, 0, false, {9, 2}},
		{{1, 2}, 2, true, {1, 9}},
		{{}, 1, false, {}},
		{{}, 0, true, {9}},
		{{}, 1, true, {9}},
	};
	for (const SetCase &c : sets)
	{
		ZelList_ZelInteger list = integerList(c.start);
		ZelListSetValue_ZelInteger(list, 9, c.position, c.expand);
		EXPECT_EQ(integersOf(list), c.expected) << "set at " << c.position << (c.expand ? " expanding" : "");
		ZelList_ZelInteger_release(list);
	}

	ZelList_ZelInteger list = integerList({1, 2, 3});
	// Unlike reading and setting, removing does not clamp: positions 0 and 4 in a list of three
	// change nothing. Clamping would silently remove a neighbouring value.
	ZelListRemoveValue_ZelInteger(list, 0);
	ZelListRemoveValue_ZelInteger(list, 4);
	EXPECT_EQ(integersOf(list), (std::vector<ZelInteger>{1, 2, 3}));
	ZelListRemoveValue_ZelInteger(list, 2);
	EXPECT_EQ(integersOf(list), (std::vector<ZelInteger>{1, 3}));
	// The list goes from {1, 3} to {0, 1, 3, 4} and back, so each end is added to and removed from
	// once.
	ZelListPrependValue_ZelInteger(list, 0);
	ZelListAppendValue_ZelInteger(list, 4);
	ZelListRemoveFirstValue_ZelInteger(list);
	ZelListRemoveLastValue_ZelInteger(list);
	EXPECT_EQ(integersOf(list), (std::vector<ZelInteger>{1, 3}));
	ZelListRemoveAll_ZelInteger(list);
	// Removing from an empty list must do nothing, at either end.
	ZelListRemoveLastValue_ZelInteger(list);
	ZelListRemoveFirstValue_ZelInteger(list);
	EXPECT_EQ(ZelListGetCount_ZelInteger(list), 0u);
	ZelList_ZelInteger_release(list);

	// NULL lists are left alone.
	ZelListAppendValue_ZelInteger(nullptr, 1);
	ZelListInsertValue_ZelInteger(nullptr, 1, 1);
	ZelListSetValue_ZelInteger(nullptr, 1, 1, true);
	ZelListRemoveValue_ZelInteger(nullptr, 1);
	ZelListRemoveAll_ZelInteger(nullptr);
}

TEST_F(ZelGenericListTest, JsonTextReadsIntoIntegersAndRealsAndWritesBack)
{
	const char *text = "[1, 2.5, \"3\", null, \"inf\"]";
	ZelList_ZelInteger integers = readJson(text, ZelList_ZelInteger_makeFromJson);
	ZelList_ZelInteger_retain(integers);
	// As integers, 2.5 loses its fraction, the text "3" is parsed, null becomes 0 and "inf"
	// becomes the smallest 64-bit integer.
	EXPECT_EQ(integersOf(integers), (std::vector<ZelInteger>{1, 2, 3, 0, INT64_MIN}));

	// Inserting gives 1, 7, 2, 3, 0, min. Setting position 8 grows the six values to eight, with a
	// 0 at position 7. Removing the first leaves the seven values that are written next.
	ZelListInsertValue_ZelInteger(integers, 7, 2);
	ZelListSetValue_ZelInteger(integers, 8, 8, true);
	ZelListRemoveValue_ZelInteger(integers, 1);
	// The smallest integer is written as a bare -Infinity, which is not standard JSON.
	EXPECT_EQ(takeText(ZelList_ZelInteger_getString(integers)), "[7,2,3,0,-Infinity,0,8]");
	ZelList_ZelInteger_release(integers);

	ZelList_ZelReal reals = readJson(text, ZelList_ZelReal_makeFromJson);
	ZelList_ZelReal_retain(reals);
	ASSERT_EQ(ZelListGetCount_ZelReal(reals), 5u);
	// The data pointer is indexed from 0, while list positions start at 1.
	const ZelReal *data = ZelListGetData_ZelReal(reals);
	EXPECT_EQ(data[0], 1);
	EXPECT_EQ(data[1], 2.5);
	EXPECT_EQ(data[2], 3);
	EXPECT_EQ(data[3], 0);
	EXPECT_EQ(data[4], INFINITY);
	ZelListAppendValue_ZelReal(reals, NAN);
	ZelListSetValue_ZelReal(reals, -INFINITY, 1, false);
	std::string written = takeText(ZelList_ZelReal_getString(reals));
	// Reals that are not finite are written as quoted words, which keeps the text valid JSON and
	// lets the reader below restore them.
	EXPECT_EQ(written, "[\"-inf\",2.5,3.0,0.0,\"inf\",\"nan\"]");
	ZelList_ZelReal_release(reals);

	ZelList_ZelReal back = readJson(written.c_str(), ZelList_ZelReal_makeFromJson);
	EXPECT_EQ(ZelListGetValue_ZelReal(back, 1), -INFINITY);
	// NaN is unequal to itself, so it needs isnan and not a comparison.
	EXPECT_TRUE(std::isnan(ZelListGetValue_ZelReal(back, 6)));
	ZelList_ZelReal_retain(back);
	ZelList_ZelReal_release(back);
}

TEST_F(ZelGenericListTest, JsonThatIsNoArrayGivesAnEmptyListAndNoJsonGivesNull)
{
	// The text "[1]" in quotes is a JSON string, and its content is not parsed as an array.
	for (const char *text : {"{\"a\":1}", "\"[1]\"", "5", "true"})
	{
		ZelList_ZelInteger list = readJson(text, ZelList_ZelInteger_makeFromJson);
		ASSERT_NE(list, nullptr) << text;
		EXPECT_EQ(takeText(ZelList_ZelInteger_getString(list)), "[]");
		ZelList_ZelInteger_retain(list);
		ZelList_ZelInteger_release(list);
	}
	// Null stays distinct from empty in both directions: no JSON gives no list, and no list is
	// written as null and not as [].
	EXPECT_EQ(ZelList_ZelInteger_makeFromJson(nullptr), nullptr);
	EXPECT_EQ(ZelList_ZelInteger_getJson(nullptr), nullptr);
	EXPECT_EQ(takeText(ZelList_ZelInteger_getString(nullptr)), "null");
}

TEST_F(ZelGenericListTest, SummaryListsAtMostTwentyItemsAndFourHundredBytes)
{
	EXPECT_EQ(takeText(ZelList_ZelReal_getSummary(nullptr)), "Empty list");

	ZelList_ZelInteger list = integerList({5});
	EXPECT_EQ(takeText(ZelList_ZelInteger_getSummary(list)), "List containing 1 item: <ul>\n<li>5</li></ul>");
	// Brings the list to exactly 20 values, the most that are shown in full, so no ellipsis may
	// appear yet.
	for (ZelInteger i = 2; i <= 20; ++i)
		ZelListAppendValue_ZelInteger(list, i);
	std::string twenty = takeText(ZelList_ZelInteger_getSummary(list));
	EXPECT_EQ(twenty.rfind("List containing 20 items: <ul>", 0), 0u);
	EXPECT_NE(twenty.find("\n<li>20</li></ul>"), std::string::npos);
	EXPECT_EQ(twenty.find("\xE2\x80\xA6"), std::string::npos);

	ZelListAppendValue_ZelInteger(list, 21);
	std::string twentyOne = takeText(ZelList_ZelInteger_getSummary(list));
	EXPECT_EQ(twentyOne.rfind("List containing 21 items: <ul>", 0), 0u);
	// The ellipsis takes the place of the 21st value, while the heading still gives the full
	// count.
	EXPECT_NE(twentyOne.find("\n<li>20</li>\n<li>\xE2\x80\xA6</li></ul>"), std::string::npos);
	EXPECT_EQ(twentyOne.find("<li>21</li>"), std::string::npos);
	ZelList_ZelInteger_release(list);

	// 150-byte items: the totals before them are 0, 150 and 300, so three are shown.
	ZelList_ZelTestObject objects = ZelListCreate_ZelTestObject();
	ZelList_ZelTestObject_retain(objects);
	for (int i = 0; i < 5; ++i)
		ZelListAppendValue_ZelTestObject(objects, makeTestObject(i, std::string(150, 'a' + i)));
	std::string summary = takeText(ZelList_ZelTestObject_getSummary(objects));
	// Each object's text repeats its own letter, so the third ('c') must be there and the fourth
	// ('d') must not: the total before it is 450, beyond the limit of 400.
	EXPECT_NE(summary.find(std::string(150, 'c')), std::string::npos);
	EXPECT_EQ(summary.find(std::string(150, 'd')), std::string::npos);
	EXPECT_TRUE(summary.ends_with("\n<li>\xE2\x80\xA6</li></ul>")) << summary;

	// Empty and space-only summaries are shown as a non-breaking space; other white space is content.
	ZelListRemoveAll_ZelTestObject(objects);
	ZelListAppendValue_ZelTestObject(objects, makeTestObject(1, "   "));
	// A null object counts as a list item and is shown like one with an empty summary.
	ZelListAppendValue_ZelTestObject(objects, nullptr);
	ZelListAppendValue_ZelTestObject(objects, makeTestObject(2, "\t"));
	EXPECT_EQ(takeText(ZelList_ZelTestObject_getSummary(objects)),
			  "List containing 3 items: <ul>\n<li>&nbsp;</li>\n<li>&nbsp;</li>\n<li>\t</li></ul>");
	ZelList_ZelTestObject_release(objects);
}

TEST_F(ZelGenericListTest, ForeachStopsAfterTheFirstFalse)
{
	ZelList_ZelInteger list = integerList({1, 2, 3, 4});
	int calls = 0;
	// The callback returns false for 2, so 3 and 4 are not visited and the count stays at 2.
	ZelListForeach_ZelInteger(list, [&](ZelInteger value) {
		++calls;
		return value != 2;
	});
	EXPECT_EQ(calls, 2);
	// An empty function and a null list are both accepted without a call; the second callback
	// would raise the count if it ran.
	ZelListForeach_ZelInteger(list, {});
	ZelListForeach_ZelInteger(nullptr, [&](ZelInteger) { return ++calls > 0; });
	EXPECT_EQ(calls, 2);
	ZelList_ZelInteger_release(list);
}

TEST_F(ZelGenericListTest, EachSlotHoldsOneReference)
{
	ZelTestObject a = makeTestObject(1);
	ZelTestObject b = makeTestObject(2);
	// The test's own references keep both objects alive for the whole test, so that their counts
	// can be read at every step.
	ZelTestObject_retain(a);
	ZelTestObject_retain(b);

	ZelList_ZelTestObject three = ZelListCreateWithCount_ZelTestObject(3, a);
	ZelList_ZelTestObject_retain(three);
	// One reference is the test's own and three belong to the slots.
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 4);

	ZelList_ZelTestObject copy = ZelListCopy_ZelTestObject(three);
	ZelList_ZelTestObject_retain(copy);
	// The copy shares the objects and adds one reference for each of its three slots: 4 + 3 = 7.
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 7);
	ZelList_ZelTestObject_release(copy);
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 4);

	// Setting a slot to the value it holds keeps the value alive.
	ZelListSetValue_ZelTestObject(three, a, 1, false);
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 4);
	// Overwriting slot 2 releases one reference to a and takes one to b, so the list is now a, b,
	// a.
	ZelListSetValue_ZelTestObject(three, b, 2, false);
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 3);
	EXPECT_EQ(ZelHeap_getReferenceCount(b), 2);

	// Growth fills with NULL, which is not retained and released harmlessly.
	ZelListSetValue_ZelTestObject(three, b, 6, true);
	EXPECT_EQ(ZelListGetCount_ZelTestObject(three), 6u);
	EXPECT_EQ(ZelListGetValue_ZelTestObject(three, 4), nullptr);
	EXPECT_EQ(ZelHeap_getReferenceCount(b), 3);

	// The subset holds a, b, a, and the list without duplicates holds a, b and a single NULL.
	// Together they add three references to a and two to b.
	ZelList_ZelTestObject subset = ZelListSubset_ZelTestObject(three, 1, 3);
	ZelList_ZelTestObject unique = ZelListRemoveDuplicates_ZelTestObject(three);
	EXPECT_EQ(ZelListGetCount_ZelTestObject(unique), 3u); // a, b, NULL
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 3 + 2 + 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(b), 3 + 1 + 1);
	ZelList_ZelTestObject_retain(subset);
	ZelList_ZelTestObject_release(subset);
	ZelList_ZelTestObject_retain(unique);
	ZelList_ZelTestObject_release(unique);
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 3);
	EXPECT_EQ(ZelHeap_getReferenceCount(b), 3);

	ZelList_ZelTestObject_release(three);
	// The list held a twice and b twice, so only the test's own references remain.
	EXPECT_EQ(ZelHeap_getReferenceCount(a), 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(b), 1);
	ZelTestObject_release(a);
	ZelTestObject_release(b);
	// The objects are freed in the order of the two releases above, not earlier with the list.
	EXPECT_EQ(takeFreedTestObjects(), (std::vector<int>{1, 2}));
}

TEST_F(ZelGenericListTest, DestroyingReleasesFromTheLastElementToTheFirst)
{
	ZelList_ZelTestObject list = readJson("[1, 2, 3, \"x\", 4]", ZelList_ZelTestObject_makeFromJson);
	ZelList_ZelTestObject_retain(list);
	EXPECT_EQ(ZelHeap_getReferenceCount(ZelListGetValue_ZelTestObject(list, 1)), 1);
	// A text is no valid test object, so its slot holds NULL, but it still takes up a position.
	EXPECT_EQ(ZelListGetValue_ZelTestObject(list, 4), nullptr);
	ZelTestObject removed = ZelListGetValue_ZelTestObject(list, 2);
	// Reading a value from the list does not add a reference. Without this retain, removing the
	// slot would free the object while the test still uses it.
	ZelTestObject_retain(removed);
	ZelListRemoveValue_ZelTestObject(list, 2);
	EXPECT_EQ(ZelHeap_getReferenceCount(removed), 1);
	ZelTestObject_release(removed);
	EXPECT_EQ(takeFreedTestObjects(), (std::vector<int>{2}));
	ZelList_ZelTestObject_release(list);
	// What is left is 1, 3, NULL, 4. Released from the back, that frees 4, 3 and 1; the object 2
	// was already taken from the record above.
	EXPECT_EQ(takeFreedTestObjects(), (std::vector<int>{4, 3, 1}));
}

TEST_F(ZelGenericListTest, CreatorsRejectMissingValuesWithALogLine)
{
	// Has to exist before the creator runs, or the log line would be missed.
	LogCapture log;
	// A count without values gives a usable empty list and an error line, not null, so callers
	// need no null check.
	ZelList_ZelInteger list = ZelListCreateWithValueArray_ZelInteger(nullptr, 3);
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(ZelListGetCount_ZelInteger(list), 0u);
	EXPECT_TRUE(log.contains("Error: "));
	ZelList_ZelInteger_retain(list);
	ZelList_ZelInteger_release(list);

	ZelList_ZelInteger empty = ZelListCreateWithValueArray_ZelInteger(nullptr, 0);
	EXPECT_EQ(ZelListGetCount_ZelInteger(empty), 0u);
	ZelList_ZelInteger_retain(empty);
	ZelList_ZelInteger_release(empty);

	// That many 8-byte integers would overflow a 64-bit byte size. The creator must notice this
	// and return an empty list, not one with a wrapped, much too small buffer.
	ZelList_ZelInteger huge = ZelListCreateWithCount_ZelInteger(UINT64_MAX / 2, 1);
	EXPECT_EQ(ZelListGetCount_ZelInteger(huge), 0u);
	// Growing fails in the same way and must leave the list as it was, without writing the value.
	ZelListSetValue_ZelInteger(huge, 1, UINT64_MAX, true);
	EXPECT_EQ(ZelListGetCount_ZelInteger(huge), 0u);
	ZelList_ZelInteger_retain(huge);
	ZelList_ZelInteger_release(huge);
}

}
