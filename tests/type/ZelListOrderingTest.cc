// Ordering and rearranging lists: exchange, sort, whole-list comparison, shuffle, reverse, subset, duplicates.

#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"

#include "ZelHeap.h"

#include "RandomSourceFixture.h"
#include "TestObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

// A list built from values and held by the test while it lives.
template <typename List, typename Value, List (*create)(const Value *, uint64_t), void (*retain)(List), void (*release)(List),
		  uint64_t (*count)(List), Value (*get)(List, uint64_t)>
class HeldList
{
public:
	// The new list starts with count 0, so this retain makes the test its one holder and the
	// release in the destructor ends its life. Without arguments the list is empty, not NULL.
	HeldList(std::vector<Value> values = {})
		: list(create(values.data(), values.size()))
	{
		retain(list);
	}
	/// Takes a new list (count 0) or NULL.
	static HeldList adopt(List list) { return HeldList(list, 0); }
	// Also runs with NULL, after a move or when NULL was adopted, so the release function has to
	// accept it.
	~HeldList() { release(list); }
	// Hands over the hold without another retain; clearing the source keeps it from being released
	// twice. Declaring this also removes the copy constructor, which would have shared one hold
	// between two owners.
	HeldList(HeldList &&other) noexcept : list(other.list) { other.list = nullptr; }

	// Lets a HeldList be passed straight to the list functions. The hold stays here, so the result
	// must not be used after this object is gone.
	operator List() const { return list; }
	// Copies the elements out by position, from 1 to the count. For objects these are bare
	// pointers that last only as long as something holds them.
	std::vector<Value> values() const
	{
		std::vector<Value> result;
		for (uint64_t i = 1; i <= count(list); ++i)
			result.push_back(get(list, i));
		return result;
	}

private:
	// The unused int keeps this apart from the public constructor, which builds a new list from
	// values.
	HeldList(List adopted, int)
		: list(adopted)
	{
		retain(list);
	}
	List list;
};

using Integers = HeldList<ZelList_ZelInteger, ZelInteger, ZelListCreateWithValueArray_ZelInteger, ZelList_ZelInteger_retain,
						  ZelList_ZelInteger_release, ZelListGetCount_ZelInteger, ZelListGetValue_ZelInteger>;
using Reals = HeldList<ZelList_ZelReal, ZelReal, ZelListCreateWithValueArray_ZelReal, ZelList_ZelReal_retain, ZelList_ZelReal_release,
					   ZelListGetCount_ZelReal, ZelListGetValue_ZelReal>;
using Booleans = HeldList<ZelList_ZelBoolean, ZelBoolean, ZelListCreateWithValueArray_ZelBoolean, ZelList_ZelBoolean_retain,
						  ZelList_ZelBoolean_release, ZelListGetCount_ZelBoolean, ZelListGetValue_ZelBoolean>;
using Objects = HeldList<ZelList_ZelTestObject, ZelTestObject, ZelListCreateWithValueArray_ZelTestObject, ZelList_ZelTestObject_retain,
						 ZelList_ZelTestObject_release, ZelListGetCount_ZelTestObject, ZelListGetValue_ZelTestObject>;

std::vector<ZelInteger> oneTo(ZelInteger n)
{
	std::vector<ZelInteger> values;
	for (ZelInteger i = 1; i <= n; ++i)
		values.push_back(i);
	return values;
}

TEST(ZelListExchange, MapsPositionsToSlots)
{
	struct Case
	{
		// Position 0 means the first slot, just like 1, and a position past the end means the
		// last: 0 and 2 swap the first two elements, while 2 and 99 swap the last two.
		uint64_t first, second;
		std::vector<ZelInteger> expected;
	} cases[] = {{1, 3, {3, 2, 1}}, {0, 2, {2, 1, 3}}, {2, 99, {1, 3, 2}}, {2, 2, {1, 2, 3}}, {UINT64_MAX, 1, {3, 2, 1}}};
	for (const Case &c : cases)
	{
		Integers list({1, 2, 3});
		ZelListExchangeValues_ZelInteger(list, c.first, c.second);
		EXPECT_EQ(list.values(), c.expected) << c.first << ", " << c.second;
	}
	Integers empty;
	ZelListExchangeValues_ZelInteger(empty, 1, 2);
	ZelListExchangeValues_ZelInteger(nullptr, 1, 2);
}

TEST(ZelListSort, SortsByLessThanAlone)
{
	std::vector<ZelInteger> values;
	// A thousand draws from 200 values must contain duplicates. The cast comes before the
	// subtraction, as in unsigned arithmetic 5 - 100 would wrap around.
	for (int i = 0; i < 1000; ++i)
		values.push_back(static_cast<ZelInteger>(arc4random_uniform(200)) - 100);
	Integers list(values);
	ZelListSort_ZelInteger(list);
	std::sort(values.begin(), values.end());
	EXPECT_EQ(list.values(), values);

	// Every nonzero boolean is true, and two true values are not ordered.
	Booleans booleans({2, 0, 1});
	ZelListSort_ZelBoolean(booleans);
	std::vector<ZelBoolean> sorted = booleans.values();
	EXPECT_EQ(sorted[0], 0u);
	// 1 and 2 both count as true, so either may come first. Sorting everything after the 0 makes
	// the check independent of that.
	std::sort(sorted.begin() + 1, sorted.end());
	EXPECT_EQ(sorted, (std::vector<ZelBoolean>{0, 1, 2}));
}

TEST(ZelListSort, ShortListsAreLeftAloneWithoutComparing)
{
	// Discards the comparisons counted so far, so that the check at the end sees only those made
	// here.
	takeTestObjectComparisonCount();
	ZelListSort_ZelTestObject(nullptr);
	Objects empty;
	ZelListSort_ZelTestObject(empty);
	Objects one({makeTestObject(1)});
	ZelListSort_ZelTestObject(one);
	EXPECT_EQ(takeTestObjectComparisonCount(), 0u);
}

TEST(ZelListSort, ComparisonWithoutAnyOrderEndsInBoundsWithAPermutation)
{
	// Taken before any object exists. Each round's list goes away with its objects at the end of
	// the round, so the count must be back at this number after the loop.
	size_t registered = ZelHeap_getRegisteredCount();
	for (int size : {2, 3, 16, 17, 33, 1000, 10000})
	{
		std::vector<ZelTestObject> objects;
		for (int i = 0; i < size; ++i)
			objects.push_back(makeTestObject(i));
		Objects list(objects);
		// The comparison is erratic only during the sort and is set back at once, before anything
		// else can use it.
		setTestObjectComparisonChaotic(true);
		ZelListSort_ZelTestObject(list);
		setTestObjectComparisonChaotic(false);
		std::vector<int> ids;
		for (ZelTestObject object : list.values())
			ids.push_back(object->id);
		std::sort(ids.begin(), ids.end());
		for (int i = 0; i < size; ++i)
			ASSERT_EQ(ids[i], i) << "size " << size;
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
	// Clears what this test has recorded, so that later tests start from nothing.
	takeFreedTestObjects();
	takeTestObjectComparisonCount();
}

TEST(ZelListSort, RealsWithNaNStayAPermutation)
{
	for (int size : {5, 17, 100, 2000})
	{
		std::vector<ZelReal> values;
		for (int i = 0; i < size; ++i)
			values.push_back(i % 3 == 0 ? NAN : static_cast<double>(arc4random_uniform(50)));
		Reals list(values);
		ZelListSort_ZelReal(list);
		std::vector<ZelReal> after = list.values();
		// NaN would break std::sort and never equal itself in the final comparison. It is mapped
		// to 1e9, far above the drawn values of 0 ... 49, so NaNs are counted like any other
		// value.
		auto key = [](double x) { return std::isnan(x) ? 1e9 : x; };
		std::vector<double> a, b;
		for (double x : values)
			a.push_back(key(x));
		for (double x : after)
			b.push_back(key(x));
		std::sort(a.begin(), a.end());
		std::sort(b.begin(), b.end());
		EXPECT_EQ(a, b) << "size " << size;
	}
}

TEST(ZelListComparison, EqualityAndOrderOfWholeLists)
{
	Reals withNaN({1, NAN});
	// A list equals itself even with a NaN inside, but a second list with the same contents does
	// not, since the NaN elements differ.
	EXPECT_TRUE(ZelList_ZelReal_areEqual(withNaN, withNaN));
	EXPECT_FALSE(ZelList_ZelReal_areEqual(withNaN, Reals({1, NAN})));
	EXPECT_TRUE(ZelList_ZelReal_areEqual(Reals({1.0, 2.0}), Reals({1.000001, 2.0})));
	Reals empty, otherEmpty;
	// NULL and an empty list are different; two empty lists are equal.
	EXPECT_FALSE(ZelList_ZelReal_areEqual(nullptr, empty));
	EXPECT_TRUE(ZelList_ZelReal_areEqual(empty, otherEmpty));
	EXPECT_TRUE(ZelList_ZelReal_areEqual(nullptr, nullptr));
	EXPECT_FALSE(ZelList_ZelReal_areEqual(Reals({1}), Reals({1, 1})));

	// Length decides first, so {5} is less than {1, 2} whatever it contains. With equal lengths
	// the elements decide, and equal lists are not less than each other.
	struct Case
	{
		std::vector<ZelInteger> a, b;
		bool expected;
	} cases[] = {
		{{5}, {1, 2}, true},
		{{1, 2}, {5}, false},
		{{1, 2}, {1, 3}, true},
		{{1, 3}, {1, 2}, false},
		{{1, 2}, {1, 2}, false},
		{{}, {}, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelList_ZelInteger_isLessThan(Integers(c.a), Integers(c.b)), c.expected);
	Integers emptyIntegers;
	// NULL comes before even an empty list.
	EXPECT_TRUE(ZelList_ZelInteger_isLessThan(nullptr, emptyIntegers));
	EXPECT_FALSE(ZelList_ZelInteger_isLessThan(emptyIntegers, nullptr));
	EXPECT_FALSE(ZelList_ZelInteger_isLessThan(nullptr, nullptr));
}

TEST(ZelListShuffle, ChaosZeroNegativeOrNaNDrawsNothing)
{
	RandomSourceFixture source;
	for (double chaos : {0.0, -1.0, (double)NAN})
	{
		Integers list(oneTo(10));
		ZelListShuffle_ZelInteger(list, chaos);
		EXPECT_EQ(list.values(), oneTo(10));
	}
	Integers one({7});
	ZelListShuffle_ZelInteger(one, 1);
	EXPECT_EQ(one.values(), (std::vector<ZelInteger>{7}));
	ZelListShuffle_ZelInteger(nullptr, 1);
	// Covers all calls above, including those with chaos 1 on a single element and on NULL.
	EXPECT_EQ(source.draws(), 0u);
}

TEST(ZelListShuffle, ChaosLimitsTheDrawnSlots)
{
	{
		// 10 × 0.25 = 2.5: slots 0, 1 and 2 are drawn from 0...9, 1...9 and 2...9.
		RandomSourceFixture source({7, 7, 7});
		// A drawn 7 counts from the slot being filled: slot 0 swaps with 7, slot 1 with 8 and slot
		// 2 with 9. So 8, 9 and 10 move to the front, and 1, 2 and 3 take their places.
		Integers list(oneTo(10));
		ZelListShuffle_ZelInteger(list, 0.25);
		EXPECT_EQ(source.draws(), 3u);
		EXPECT_EQ(list.values(), (std::vector<ZelInteger>{8, 9, 10, 4, 5, 6, 7, 1, 2, 3}));
	}
	{
		RandomSourceFixture source;
		Integers list(oneTo(4));
		ZelListShuffle_ZelInteger(list, 0.5);
		// 4 × 0.5 is exactly 2, so nothing is rounded up and only slots 0 and 1 are drawn.
		EXPECT_EQ(source.draws(), 2u);
	}
	{
		// Chaos above 1 acts as 1; the last slot has nothing left to draw from.
		RandomSourceFixture source;
		Integers list(oneTo(10));
		ZelListShuffle_ZelInteger(list, 2);
		EXPECT_EQ(source.draws(), 9u);
		std::vector<ZelInteger> values = list.values();
		std::sort(values.begin(), values.end());
		EXPECT_EQ(values, oneTo(10));
	}
}

TEST(ZelListShuffle, FullChaosGivesEveryPermutationAboutEquallyOften)
{
	std::map<std::vector<ZelInteger>, int> seen;
	const int shuffles = 60000;
	// The same list is shuffled on and on; an even shuffle gives even results from any starting
	// order.
	Integers list(oneTo(3));
	for (int i = 0; i < shuffles; ++i)
	{
		ZelListShuffle_ZelInteger(list, 1);
		++seen[list.values()];
	}
	// Has to hold before the sum: a permutation that never came up has no entry and would add
	// nothing to it.
	ASSERT_EQ(seen.size(), 6u);
	// Each permutation is expected 10000 times; a count that is off by 100 adds 100² / 10000 = 1.
	double chiSquare = 0;
	for (auto &[permutation, count] : seen)
		chiSquare += std::pow(count - shuffles / 6.0, 2) / (shuffles / 6.0);
	EXPECT_LT(chiSquare, 35.0); // 5 degrees of freedom; p < 1e-5 above this.
}

TEST(ZelListReverse, ReversesInPlace)
{
	Integers even({1, 2, 3, 4});
	ZelListReverse_ZelInteger(even);
	EXPECT_EQ(even.values(), (std::vector<ZelInteger>{4, 3, 2, 1}));
	Integers odd({1, 2, 3});
	ZelListReverse_ZelInteger(odd);
	EXPECT_EQ(odd.values(), (std::vector<ZelInteger>{3, 2, 1}));
	ZelListReverse_ZelInteger(nullptr);
}

TEST(ZelListSubset, WindowsAreClampedWithoutOverflow)
{
	struct Case
	{
		// The window covers count positions from start, and only those within 1 ... 5 remain:
		// start 0 with count 3 covers 0, 1 and 2 and gives {1, 2}. The extreme rows would overflow
		// if start and count were simply added.
		int64_t start, count;
		std::vector<ZelInteger> expected; // empty: NULL
	} cases[] = {
		{2, 3, {2, 3, 4}},
		{0, 3, {1, 2}},
		{-1, 3, {1}},
		{4, 10, {4, 5}},
		{1, 0, {}},
		{6, 1, {}},
		{3, -1, {}},
		{3, INT64_MAX, {3, 4, 5}},
		{-5, INT64_MAX, {1, 2, 3, 4, 5}},
		{INT64_MAX, INT64_MAX, {}},
		{INT64_MIN, INT64_MAX, {}},
		{INT64_MIN, INT64_MIN, {}},
		{2, INT64_MIN, {}},
		{INT64_MIN + 1, INT64_MAX, {}},
	};
	Integers list(oneTo(5));
	for (const Case &c : cases)
	{
		Integers subset = Integers::adopt(ZelListSubset_ZelInteger(list, c.start, c.count));
		// A window without elements must give NULL, not an empty list, so the pointer itself is
		// checked.
		if (c.expected.empty())
			EXPECT_EQ(static_cast<ZelList_ZelInteger>(subset), nullptr) << c.start << ", " << c.count;
		else
			EXPECT_EQ(subset.values(), c.expected) << c.start << ", " << c.count;
	}
	// The subsets are lists of their own; the source keeps its elements.
	EXPECT_EQ(list.values(), oneTo(5));
	Integers empty;
	EXPECT_EQ(ZelListSubset_ZelInteger(empty, 1, 1), nullptr);
	EXPECT_EQ(ZelListSubset_ZelInteger(nullptr, 1, 1), nullptr);
}

TEST(ZelListRemoveDuplicates, KeepsTheFirstOfEqualElements)
{
	Integers list({1, 2, 1, 3, 2});
	EXPECT_EQ(Integers::adopt(ZelListRemoveDuplicates_ZelInteger(list)).values(), (std::vector<ZelInteger>{1, 2, 3}));
	Integers empty;
	EXPECT_EQ(ZelListRemoveDuplicates_ZelInteger(empty), nullptr);
	EXPECT_EQ(ZelListRemoveDuplicates_ZelInteger(nullptr), nullptr);

	// Boolean equality compares the whole word.
	EXPECT_EQ(Booleans::adopt(ZelListRemoveDuplicates_ZelBoolean(Booleans({1, 2}))).values(), (std::vector<ZelBoolean>{1, 2}));
	// Real equality has a tolerance; an element is compared only with those kept.
	EXPECT_EQ(Reals::adopt(ZelListRemoveDuplicates_ZelReal(Reals({1.0, 1.000001, 1.0001}))).values(), (std::vector<ZelReal>{1.0, 1.0001}));
	// 0.000008 is close enough to 0 to be dropped. 0.000016 is then compared with 0 alone and
	// stays, although it is just as close to the dropped value.
	EXPECT_EQ(Reals::adopt(ZelListRemoveDuplicates_ZelReal(Reals({0, 0.000008, 0.000016}))).values(), (std::vector<ZelReal>{0, 0.000016}));
	EXPECT_EQ(Reals::adopt(ZelListRemoveDuplicates_ZelReal(Reals({1.0, 1.000008, 1.000016}))).values(), (std::vector<ZelReal>{1.0, 1.000016}));
}

}
