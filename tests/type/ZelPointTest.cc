// Points: JSON readers and writers, summaries, comparisons, list statistics
// and vector helpers of the 2D, 3D and 4D point types and their lists.

#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelPoint3d.h"
#include "ZelList_ZelPoint4d.h"
#include "ZelInteger.h"
#include "ZelReal.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// Declared but not defined, so using it with a type that has no specialization below fails to
// compile.
template <typename P>
struct HeldList;

// A list filled from points, retained for the test and released at the end.
#define POINT_LIST(T)                                                                \
	template <>                                                                     \
	struct HeldList<T>                                                              \
	{                                                                               \
		ZelList_##T list;                                                           \
		explicit HeldList(const std::vector<T> &points)                             \
			: list(ZelListCreateWithValueArray_##T(points.data(), points.size()))   \
		{                                                                           \
			ZelList_##T##_retain(list);                                             \
		}                                                                           \
		~HeldList() { ZelList_##T##_release(list); }                                \
	};
// The list functions carry the element type in their names, so a template can't reach them, and
// the macro pastes the names together. Each holder owns one reference and is used in place, not
// copied.
POINT_LIST(ZelPoint2d)
POINT_LIST(ZelPoint3d)
POINT_LIST(ZelPoint4d)

TEST(ZelPointJson, Reads2dFromStringsArraysAndObjects)
{
	// A string is read as numbers separated by commas. Reading stops at anything else: "3; 4"
	// gives 3 and 0, and text after the last number is ignored. Missing components are 0 and extra
	// array items are dropped. A bare number doesn't fill x; like null and true it gives 0, 0.
	struct Case
	{
		// Object keys work in either case, but the lower-case one wins: {"x": 1, "X": 9} gives x =
		// 1. Values may be numbers in quotes, and a null value counts as 0.
		const char *json;
		float x, y;
	} cases[] = {
		{"\"3, 4\"", 3, 4}, {"\"1.5,2\"", 1.5f, 2}, {"\"1.5,   2 trailing\"", 1.5f, 2}, {"\"3\"", 3, 0}, {"\"abc\"", 0, 0},
		{"\"3; 4\"", 3, 0}, {"[1]", 1, 0}, {"[1, 2, 3]", 1, 2}, {"[]", 0, 0}, {"{\"X\": 5, \"y\": 6}", 5, 6},
		{"{\"x\": 1, \"X\": 9}", 1, 0}, {"{\"x\": \"2.5\", \"Y\": null}", 2.5f, 0}, {"7", 0, 0}, {"null", 0, 0}, {"true", 0, 0},
	};
	for (const Case &c : cases)
	{
		ZelPoint2d p = readJson(c.json, ZelPoint2d_makeFromJson);
		EXPECT_EQ(p.x, c.x) << c.json;
		EXPECT_EQ(p.y, c.y) << c.json;
	}
	ZelPoint2d fromNull = ZelPoint2d_makeFromJson(nullptr);
	EXPECT_EQ(fromNull.x, 0);
	EXPECT_EQ(fromNull.y, 0);
	// JSON has no numbers for NaN and infinity, so they travel as words. NaN is unequal to itself,
	// which is why x is checked with isnan.
	ZelPoint2d nanX = readJson("{\"x\": \"nan\", \"y\": \"-inf\"}", ZelPoint2d_makeFromJson);
	EXPECT_TRUE(std::isnan(nanX.x));
	EXPECT_EQ(nanX.y, -INFINITY);
}

TEST(ZelPointJson, Reads3dAnd4d)
{
	ZelPoint3d a = readJson("\"1, 2, 3\"", ZelPoint3d_makeFromJson);
	EXPECT_TRUE(ZelPoint3d_areEqual(a, ZelPoint3d_make(1, 2, 3)));
	// z is given in upper case and y is missing, so the result is 2, 0, 4.
	ZelPoint3d b = readJson("{\"Z\": 4, \"x\": \"2\"}", ZelPoint3d_makeFromJson);
	EXPECT_TRUE(ZelPoint3d_areEqual(b, ZelPoint3d_make(2, 0, 4)));
	ZelPoint3d c = readJson("[7, 8]", ZelPoint3d_makeFromJson);
	EXPECT_TRUE(ZelPoint3d_areEqual(c, ZelPoint3d_make(7, 8, 0)));
	ZelPoint4d d = readJson("\"1, 2, 3, 4, 5\"", ZelPoint4d_makeFromJson);
	EXPECT_TRUE(ZelPoint4d_areEqual(d, ZelPoint4d_make(1, 2, 3, 4)));
	// The capital W comes first in the text and still loses to w, so the choice doesn't depend on
	// the order of the keys. x and z are missing and become 0.
	ZelPoint4d e = readJson("{\"W\": 9, \"w\": 1, \"y\": 2}", ZelPoint4d_makeFromJson);
	EXPECT_TRUE(ZelPoint4d_areEqual(e, ZelPoint4d_make(0, 2, 0, 1)));
}

TEST(ZelPointJson, WritesComponentsAndRoundTrips)
{
	EXPECT_EQ(takeText(ZelPoint2d_getString(ZelPoint2d_make(NAN, 2))), "{\"x\":\"nan\",\"y\":2.0}");
	// The 3D writer keeps NaN as a JSON double, whereas the 2D text above and the 4D text below
	// show such values as quoted words.
	json_object *json3 = ZelPoint3d_getJson(ZelPoint3d_make(NAN, 1, 2));
	// The getter lends this object without a reference of its own, so the parent may be put only
	// after the last look at it.
	json_object *x3 = json_object_object_get(json3, "x");
	EXPECT_TRUE(json_object_is_type(x3, json_type_double));
	EXPECT_TRUE(std::isnan(json_object_get_double(x3)));
	json_object_put(json3);
	EXPECT_EQ(takeText(ZelPoint4d_getString(ZelPoint4d_make(1, -INFINITY, 0.5f, 4))), "{\"x\":1.0,\"y\":\"-inf\",\"z\":0.5,\"w\":4.0}");

	ZelPoint2d p2 = ZelPoint2d_make(-1.25f, 3e10f);
	json_object *j2 = ZelPoint2d_getJson(p2);
	ZelPoint2d back2 = ZelPoint2d_makeFromJson(j2);
	json_object_put(j2);
	// Compared exactly, not within a tolerance: writing and reading back must not lose a single
	// bit, also for values such as 0.1f that have no short binary form.
	EXPECT_EQ(back2.x, p2.x);
	EXPECT_EQ(back2.y, p2.y);
	ZelPoint3d p3 = ZelPoint3d_make(0.1f, -7, 1e-3f);
	json_object *j3 = ZelPoint3d_getJson(p3);
	ZelPoint3d back3 = ZelPoint3d_makeFromJson(j3);
	json_object_put(j3);
	EXPECT_EQ(back3.x, p3.x);
	EXPECT_EQ(back3.z, p3.z);
}

TEST(ZelPointSummary, FormatsWithShortestNumbers)
{
	// Whole numbers appear without a decimal part, unlike in JSON, where 2 is written as 2.0.
	EXPECT_EQ(takeText(ZelPoint2d_getSummary(ZelPoint2d_make(0.5f, -2))), "0.5, -2");
	EXPECT_EQ(takeText(ZelPoint3d_getSummary(ZelPoint3d_make(1, 2, 3))), "1, 2, 3");
	EXPECT_EQ(takeText(ZelPoint4d_getSummary(ZelPoint4d_make(1, 0.25f, INFINITY, -3))), "1, 0.25, inf, -3");
}

TEST(ZelPointCompare, EqualityDiffersBetween2dAnd3d4d)
{
	// Equal infinities count as different in 2D but as equal in 3D and 4D, so code moved from one
	// type to another can't rely on the same answer. NaN equals nothing in all three.
	EXPECT_FALSE(ZelPoint2d_areEqual(ZelPoint2d_make(INFINITY, 0), ZelPoint2d_make(INFINITY, 0)));
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_make(INFINITY, 0, 0), ZelPoint3d_make(INFINITY, 0, 0)));
	EXPECT_TRUE(ZelPoint4d_areEqual(ZelPoint4d_make(0, 0, 0, -INFINITY), ZelPoint4d_make(0, 0, 0, -INFINITY)));
	EXPECT_FALSE(ZelPoint2d_areEqual(ZelPoint2d_make(0, NAN), ZelPoint2d_make(0, NAN)));
	EXPECT_FALSE(ZelPoint3d_areEqual(ZelPoint3d_make(0, NAN, 0), ZelPoint3d_make(0, NAN, 0)));
	EXPECT_FALSE(ZelPoint4d_areEqual(ZelPoint4d_make(0, 0, 0, NAN), ZelPoint4d_make(0, 0, 0, NAN)));
	// Equality allows a small tolerance: a gap of 0.00002 is too much, one of 0.000005 is
	// accepted.
	EXPECT_FALSE(ZelPoint2d_areEqual(ZelPoint2d_make(0, 0), ZelPoint2d_make(0.00002f, 0)));
	EXPECT_TRUE(ZelPoint2d_areEqual(ZelPoint2d_make(0, 0), ZelPoint2d_make(0.000005f, 0)));
	// The padding lane takes no part.
	ZelPoint3d a = ZelPoint3d_make(1, 2, 3);
	ZelPoint3d b = a;
	b.unused = 42;
	EXPECT_TRUE(ZelPoint3d_areEqual(a, b));
	// Neither point is less than the other, so the order agrees with equality in ignoring the
	// fourth lane.
	EXPECT_FALSE(ZelPoint3d_isLessThan(a, b));
	EXPECT_FALSE(ZelPoint3d_isLessThan(b, a));
}

TEST(ZelPointCompare, OrdersLexicographicallyPassingNaNOn)
{
	// x decides first and y only when x doesn't. With x equal at 1, 5 < 7 decides, while 2 against
	// 1 settles it before y is looked at.
	EXPECT_TRUE(ZelPoint2d_isLessThan(ZelPoint2d_make(1, 5), ZelPoint2d_make(1, 7)));
	EXPECT_FALSE(ZelPoint2d_isLessThan(ZelPoint2d_make(2, 0), ZelPoint2d_make(1, 9)));
	EXPECT_FALSE(ZelPoint2d_isLessThan(ZelPoint2d_make(1, 1), ZelPoint2d_make(1, 1)));
	// NaN is neither less nor greater than 5, so x leaves the matter open and y decides: 1 < 2.
	EXPECT_TRUE(ZelPoint2d_isLessThan(ZelPoint2d_make(NAN, 1), ZelPoint2d_make(5, 2)));
	EXPECT_TRUE(ZelPoint3d_isLessThan(ZelPoint3d_make(1, 2, 3), ZelPoint3d_make(1, 2, 4)));
	EXPECT_TRUE(ZelPoint4d_isLessThan(ZelPoint4d_make(1, 2, 3, 4), ZelPoint4d_make(1, 2, 3, 5)));
	EXPECT_FALSE(ZelPoint4d_isLessThan(ZelPoint4d_make(1, 2, 3, 5), ZelPoint4d_make(1, 2, 3, 4)));
}

TEST(ZelPointStatistics, MinAndMaxPreferNumbers)
{
	// Works per component, so the result may be a mix that is neither of the two points. NaN gives
	// way to the number: x is 3, and y is the smaller of 5 and 1.
	ZelPoint2d m = ZelPoint2d_min(ZelPoint2d_make(NAN, 5), ZelPoint2d_make(3, 1));
	EXPECT_EQ(m.x, 3);
	EXPECT_EQ(m.y, 1);
	ZelPoint3d M = ZelPoint3d_max(ZelPoint3d_make(1, NAN, 9), ZelPoint3d_make(2, 4, -1));
	EXPECT_TRUE(ZelPoint3d_areEqual(M, ZelPoint3d_make(2, 4, 9)));
}

TEST(ZelPointStatistics, ListMinimumMaximumAndPositions)
{
	// Over a list, whole points are compared in lexicographic order, not component by component.
	// (0, 9) is the least because of its x, although its y is the greatest. It occurs twice, and
	// the position is that of the first, 2.
	HeldList<ZelPoint2d> points({ZelPoint2d_make(1, 2), ZelPoint2d_make(0, 9), ZelPoint2d_make(0, 9), ZelPoint2d_make(3, -1)});
	uint64_t position = 77;
	ZelPoint2d least = ZelPoint2d_minList(points.list, &position);
	EXPECT_EQ(position, 2u);
	EXPECT_EQ(least.x, 0);
	EXPECT_EQ(least.y, 9);
	ZelPoint2d greatest = ZelPoint2d_maxList(points.list, &position);
	EXPECT_EQ(position, 4u);
	EXPECT_EQ(greatest.x, 3);

	// 77 is a value the function wouldn't give here, so the 0 below proves that the position is
	// written for a missing list too. The position pointer itself may be null.
	position = 77;
	ZelPoint2d none = ZelPoint2d_minList(nullptr, &position);
	EXPECT_EQ(position, 0u);
	EXPECT_EQ(none.x, 0);
	EXPECT_EQ(ZelPoint2d_maxList(nullptr, nullptr).y, 0);

	// The first two components are equal, so z has to decide; in the 4D list below it is w.
	HeldList<ZelPoint3d> points3({ZelPoint3d_make(5, 5, 5), ZelPoint3d_make(5, 5, 6), ZelPoint3d_make(5, 5, 4)});
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_maxList(points3.list, &position), ZelPoint3d_make(5, 5, 6)));
	EXPECT_EQ(position, 2u);
	HeldList<ZelPoint4d> points4({ZelPoint4d_make(1, 1, 1, 1), ZelPoint4d_make(1, 1, 1, 0)});
	EXPECT_TRUE(ZelPoint4d_areEqual(ZelPoint4d_minList(points4.list, &position), ZelPoint4d_make(1, 1, 1, 0)));
	EXPECT_EQ(position, 2u);
}

TEST(ZelPointStatistics, AverageToleranceAndRange)
{
	// The means are (0 + 2 + 1) / 3 = 1, (0 + 4 + 2) / 3 = 2 and (0 + 6 + 0) / 3 = 2.
	HeldList<ZelPoint3d> points({ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(2, 4, 6), ZelPoint3d_make(1, 2, 0)});
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_average(points.list), ZelPoint3d_make(1, 2, 2)));
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_average(nullptr), ZelPoint3d_make(0, 0, 0)));
	// The widest spread is in z, from 0 to 6. A tolerance of exactly 6 still passes, and 5.9
	// doesn't.
	EXPECT_TRUE(ZelPoint3d_areEqualListWithinTolerance(points.list, 6));
	EXPECT_FALSE(ZelPoint3d_areEqualListWithinTolerance(points.list, 5.9f));
	// A single point has nothing to differ from, so it passes even with NaN and a tolerance of 0,
	// as does a missing list.
	HeldList<ZelPoint2d> one({ZelPoint2d_make(NAN, NAN)});
	EXPECT_TRUE(ZelPoint2d_areEqualListWithinTolerance(one.list, 0));
	EXPECT_TRUE(ZelPoint2d_areEqualListWithinTolerance(nullptr, 0));
	// x spreads by 0.5 and w by 0.25, so the larger one decides: 0.5 passes and 0.4 fails.
	HeldList<ZelPoint4d> near({ZelPoint4d_make(1, 1, 1, 1), ZelPoint4d_make(1.5f, 1, 1, 0.75f)});
	EXPECT_TRUE(ZelPoint4d_areEqualListWithinTolerance(near.list, 0.5f));
	EXPECT_FALSE(ZelPoint4d_areEqualListWithinTolerance(near.list, 0.4f));
	ZelPoint4d mean = ZelPoint4d_average(near.list);
	EXPECT_FLOAT_EQ(mean.x, 1.25f);
	EXPECT_FLOAT_EQ(mean.w, 0.875f);

	// Both bounds belong to the range: x sits on the lower one and y on the upper one. Swapped
	// bounds are not put in order and give false, and one component that is NaN or outside is
	// enough to fail.
	EXPECT_TRUE(ZelPoint2d_isWithinRange(ZelPoint2d_make(1, 2), ZelPoint2d_make(1, 0), ZelPoint2d_make(3, 2)));
	EXPECT_FALSE(ZelPoint2d_isWithinRange(ZelPoint2d_make(1, 2), ZelPoint2d_make(3, 2), ZelPoint2d_make(1, 0)));
	EXPECT_FALSE(ZelPoint3d_isWithinRange(ZelPoint3d_make(1, NAN, 1), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(2, 2, 2)));
	EXPECT_FALSE(ZelPoint4d_isWithinRange(ZelPoint4d_make(1, 1, 1, 3), ZelPoint4d_make(0, 0, 0, 0), ZelPoint4d_make(2, 2, 2, 2)));
}

TEST(ZelPointRandom, DrawsPerComponentInOrder)
{
	// With equal bounds one value is left per component, so the outcome of a random draw can be
	// checked exactly.
	ZelPoint3d fixed = ZelPoint3d_random(ZelPoint3d_make(1, 2, 3), ZelPoint3d_make(1, 2, 3));
	EXPECT_TRUE(ZelPoint3d_areEqual(fixed, ZelPoint3d_make(1, 2, 3)));
	EXPECT_EQ(fixed.x, 1);
	for (int i = 0; i < 20; ++i)
	{
		ZelPoint2d p = ZelPoint2d_random(ZelPoint2d_make(0, 10), ZelPoint2d_make(1, 20));
		EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 10 && p.y <= 20);
	}

	// Two states with the same seed run side by side, one for the point and one for single
	// numbers. The point has to use up one draw per component in the order x, y, z, w. The ranges
	// differ by factors of ten, so a swapped order would show. Draws made within one argument list
	// would not do, as C++ leaves their order open.
	unsigned short pointState[3], realState[3];
	ZelInteger_setRandomState(pointState, 1234);
	ZelInteger_setRandomState(realState, 1234);
	ZelPoint4d p = ZelPoint4d_randomWithState(pointState, ZelPoint4d_make(0, 0, 0, 0), ZelPoint4d_make(1, 10, 100, 1000));
	EXPECT_EQ(p.x, static_cast<float>(ZelReal_randomWithState(realState, 0, 1)));
	EXPECT_EQ(p.y, static_cast<float>(ZelReal_randomWithState(realState, 0, 10)));
	EXPECT_EQ(p.z, static_cast<float>(ZelReal_randomWithState(realState, 0, 100)));
	EXPECT_EQ(p.w, static_cast<float>(ZelReal_randomWithState(realState, 0, 1000)));
}

TEST(ZelPointVectors, ArithmeticAndGeometry)
{
	// (1 + 2, 2 + 2) times 2 gives (6, 8).
	ZelPoint2d s2 = ZelPoint2d_multiply(ZelPoint2d_add(ZelPoint2d_make(1, 2), ZelPoint2d_make(2, 2)), 2);
	EXPECT_EQ(s2.x, 6);
	EXPECT_EQ(s2.y, 8);
	EXPECT_FLOAT_EQ(ZelPoint2d_distance(ZelPoint2d_make(1, 1), ZelPoint2d_make(4, 5)), 5);
	// The differences are 2, 3 and 6, and 4 + 9 + 36 = 49, so the distance is 7.
	EXPECT_FLOAT_EQ(ZelPoint3d_distance(ZelPoint3d_make(1, 1, 1), ZelPoint3d_make(3, 4, 7)), 7);
	EXPECT_FLOAT_EQ(ZelPoint3d_magnitude(ZelPoint3d_make(2, 3, 6)), 7);
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_crossProduct(ZelPoint3d_make(1, 0, 0), ZelPoint3d_make(0, 1, 0)), ZelPoint3d_make(0, 0, 1)));
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_subtract(ZelPoint3d_make(1, 2, 3), ZelPoint3d_make(3, 2, 1)), ZelPoint3d_make(-2, 0, 2)));
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_normalize(ZelPoint3d_make(0, 3, 4)), ZelPoint3d_make(0, 0.6f, 0.8f)));
	// A vector of length zero has no direction. Normalizing it gives NaN, not zero, so callers
	// that may hold such a vector have to check first.
	EXPECT_TRUE(std::isnan(ZelPoint3d_normalize(ZelPoint3d_make(0, 0, 0)).x));
	EXPECT_TRUE(ZelPoint4d_areEqual(ZelPoint4d_normalize(ZelPoint4d_make(0, 0, 0, 2)), ZelPoint4d_make(0, 0, 0, 1)));
	EXPECT_TRUE(ZelPoint4d_areEqual(ZelPoint4d_multiply(ZelPoint4d_add(ZelPoint4d_make(1, 2, 3, 4), ZelPoint4d_make(1, 1, 1, 1)), -1),
									ZelPoint4d_make(-2, -3, -4, -5)));

	// The 9 in the last place must survive, which shows that the 2D writer touches two floats and
	// no more.
	float array[3] = {9, 9, 9};
	ZelPoint2d_setArray(array, ZelPoint2d_make(1, 2));
	EXPECT_EQ(array[0], 1);
	EXPECT_EQ(array[1], 2);
	EXPECT_EQ(array[2], 9);
	ZelPoint3d_setArray(array, ZelPoint3d_make(4, 5, 6));
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelPoint3d_makeFromArray(array), ZelPoint3d_make(4, 5, 6)));
}

TEST(ZelPointLists, ThreeDimensionalPointsHaveASixteenByteStride)
{
	// Three floats need 12 bytes, and the fourth lane fills the point up to 16. Code that walks
	// the data as floats must therefore step by 4: the second point starts at data[4], and data[3]
	// holds no coordinate.
	static_assert(sizeof(ZelPoint3d) == 16 && alignof(ZelPoint3d) == 16);
	HeldList<ZelPoint3d> points({ZelPoint3d_make(1, 2, 3), ZelPoint3d_make(4, 5, 6)});
	const float *data = reinterpret_cast<const float *>(ZelListGetData_ZelPoint3d(points.list));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data[0], 1);
	EXPECT_EQ(data[2], 3);
	EXPECT_EQ(data[4], 4);
	EXPECT_EQ(data[6], 6);
}

TEST(ZelPointLists, SortAndRemoveDuplicates)
{
	// Sorting tells 5 and 5.000001 apart, giving (1, 3), (1, 5), (1, 5.000001), (2, 1). Removing
	// duplicates uses the tolerant equality, so the two middle points merge and three remain, with
	// x = 2 last.
	HeldList<ZelPoint2d> points({ZelPoint2d_make(2, 1), ZelPoint2d_make(1, 5), ZelPoint2d_make(1, 5.000001f), ZelPoint2d_make(1, 3)});
	ZelListSort_ZelPoint2d(points.list);
	std::vector<float> ys;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelPoint2d(points.list); ++i)
		ys.push_back(ZelListGetValue_ZelPoint2d(points.list, i).y);
	EXPECT_EQ(ys, (std::vector<float>{3, 5, 5.000001f, 1}));
	// The result is a list of its own and needs its own retain and release, apart from the one
	// held by points.
	ZelList_ZelPoint2d unique = ZelListRemoveDuplicates_ZelPoint2d(points.list);
	ZelList_ZelPoint2d_retain(unique);
	EXPECT_EQ(ZelListGetCount_ZelPoint2d(unique), 3u);
	EXPECT_EQ(ZelListGetValue_ZelPoint2d(unique, 3).x, 2);
	ZelList_ZelPoint2d_release(unique);

	// The points differ only in w. After sorting, w = 1 comes first, and the two equal points
	// become one, which leaves 2.
	HeldList<ZelPoint4d> points4({ZelPoint4d_make(0, 0, 0, 2), ZelPoint4d_make(0, 0, 0, 1), ZelPoint4d_make(0, 0, 0, 2)});
	ZelListSort_ZelPoint4d(points4.list);
	EXPECT_EQ(ZelListGetValue_ZelPoint4d(points4.list, 1).w, 1);
	ZelList_ZelPoint4d unique4 = ZelListRemoveDuplicates_ZelPoint4d(points4.list);
	ZelList_ZelPoint4d_retain(unique4);
	EXPECT_EQ(ZelListGetCount_ZelPoint4d(unique4), 2u);
	ZelList_ZelPoint4d_release(unique4);
}

TEST(ZelPointLists, MetadataNamesTheElementTitle)
{
	// Looks for fragments of the metadata text, so other entries can change without breaking the
	// test. The list's title is the element's title with "List" after it.
	EXPECT_NE(std::string(ZelList_ZelPoint2d__moduleDetails).find("\"title\":\"2D Point List\""), std::string::npos);
	EXPECT_NE(std::string(ZelList_ZelPoint3d__moduleDetails).find("\"ZelGenericType1\":\"ZelPoint3d\""), std::string::npos);
	EXPECT_NE(std::string(ZelPoint4d__moduleDetails).find("\"4D Point\""), std::string::npos);
}

}
