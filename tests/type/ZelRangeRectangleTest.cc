// Ranges and rectangles: JSON forms, summaries, order, hit tests,
// intersection and union, and the range helpers that sliders use.

#include "ZelRange.h"
#include "ZelRectangle.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks ranges and rectangles by comparing results with values worked out by hand. Table tests
// walk an array of cases and print the input or a summary when a check fails, so the failing row
// can be found. Data goes from JSON text into a struct, or from a struct to text and JSON and back
// again, which pins both directions to the same form. The tests share no state, so they can run in
// any order.
TEST(ZelRangeJson, ReadsOpenAndBoundedEnds)
{
	struct Case
	{
		const char *json;
		// A missing end is unbounded, but an end that is present as null reads as 0. Ends in the
		// wrong order, such as 5 and 1, are kept as given, and JSON that is not an object gives
		// the unbounded range.
		double minimum, maximum;
	} cases[] = {
		{"{}", -INFINITY, INFINITY},
		{"{\"minimum\": 2}", 2, INFINITY},
		{"{\"maximum\": \"inf\"}", -INFINITY, INFINITY},
		{"{\"minimum\": null}", 0, INFINITY},
		{"{\"minimum\": \"-1.5\", \"maximum\": 3}", -1.5, 3},
		{"{\"minimum\": 5, \"maximum\": 1}", 5, 1},
		{"[1, 2]", -INFINITY, INFINITY},
		{"\"1 to 2\"", -INFINITY, INFINITY},
		{"null", -INFINITY, INFINITY},
	};
	for (const Case &c : cases)
	{
		ZelRange r = readJson(c.json, ZelRange_makeFromJson);
		// Exact comparison works for infinite ends, where a check based on the difference would
		// compute infinity minus infinity and get NaN.
		EXPECT_EQ(r.minimum, c.minimum) << c.json;
		EXPECT_EQ(r.maximum, c.maximum) << c.json;
	}
}

TEST(ZelRangeJson, WritesOnlyBoundedEnds)
{
	struct Case
	{
		ZelRange range;
		const char *json;
		const char *summary;
	} cases[] = {
		{{-INFINITY, INFINITY}, "{}", "-\xE2\x88\x9E to \xE2\x88\x9E"},
		{{2, INFINITY}, "{\"minimum\":2.0}", "2 to \xE2\x88\x9E"},
		{{0.5, INFINITY}, "{\"minimum\":0.5}", "0.5 to \xE2\x88\x9E"},
		{{-INFINITY, 3}, "{\"maximum\":3.0}", "-\xE2\x88\x9E to 3"},
		{{0, 1}, "{\"minimum\":0.0,\"maximum\":1.0}", "0 to 1"},
		{{NAN, 1}, "{\"minimum\":\"nan\",\"maximum\":1.0}", "nan to 1"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(takeText(ZelRange_getString(c.range)), c.json);
		EXPECT_EQ(takeText(ZelRange_getSummary(c.range)), c.summary);
		json_object *json = ZelRange_getJson(c.range);
		// The range is a plain value, so it stays valid after the JSON object it was read from is
		// released on the next line.
		ZelRange back = ZelRange_makeFromJson(json);
		json_object_put(json);
		// NaN is unequal even to itself, so the row with a NaN minimum is checked by its texts
		// alone.
		if (!std::isnan(c.range.minimum))
		{
			EXPECT_TRUE(ZelRange_areEqual(back, c.range)) << c.json;
		}
	}
}

TEST(ZelRangeCompare, EqualityAndOrder)
{
	EXPECT_TRUE(ZelRange_areEqual(ZelRange_make(-INFINITY, INFINITY), ZelRange_make(-INFINITY, INFINITY)));
	// A difference of 0.000005 lies within the tolerance, while 0.0001 in the next check does not.
	EXPECT_TRUE(ZelRange_areEqual(ZelRange_make(1, 2), ZelRange_make(1.000005, 2)));
	EXPECT_FALSE(ZelRange_areEqual(ZelRange_make(1, 2), ZelRange_make(1.0001, 2)));
	// The minimum decides first: 0 is below 1 although the maximum 5 is above 2. Maximums count
	// only when the minimums tie, and a range is not less than itself.
	EXPECT_TRUE(ZelRange_isLessThan(ZelRange_make(0, 5), ZelRange_make(1, 2)));
	EXPECT_TRUE(ZelRange_isLessThan(ZelRange_make(1, 2), ZelRange_make(1, 3)));
	EXPECT_FALSE(ZelRange_isLessThan(ZelRange_make(1, 3), ZelRange_make(1, 2)));
	EXPECT_FALSE(ZelRange_isLessThan(ZelRange_make(1, 3), ZelRange_make(1, 3)));
}

TEST(ZelRangeHelpers, OrderClampAndScale)
{
	EXPECT_TRUE(ZelRange_isInverted(ZelRange_make(3, 1)));
	EXPECT_FALSE(ZelRange_isInverted(ZelRange_make(1, 3)));
	// Comparisons with NaN are false, so a NaN end does not make a range inverted.
	EXPECT_FALSE(ZelRange_isInverted(ZelRange_make(NAN, 1)));
	ZelRange ordered = ZelRange_getOrderedRange(ZelRange_make(3, 1));
	EXPECT_EQ(ordered.minimum, 1);
	EXPECT_EQ(ordered.maximum, 3);

	// Clamping accepts inverted ends: 3 and 1 act as 1 to 3, so 5 becomes 3 and 0 becomes 1.
	EXPECT_EQ(ZelRange_clamp(ZelRange_make(3, 1), 5), 3);
	EXPECT_EQ(ZelRange_clamp(ZelRange_make(3, 1), 0), 1);
	EXPECT_EQ(ZelRange_clamp(ZelRange_make(1, 3), 2), 2);
	// A NaN value takes the lower end, and a NaN minimum still lets the maximum limit the value.
	EXPECT_EQ(ZelRange_clamp(ZelRange_make(1, 3), NAN), 1);
	EXPECT_EQ(ZelRange_clamp(ZelRange_make(NAN, 3), 7), 3);
	EXPECT_EQ(ZelRange_clamp(ZelRange_make(-INFINITY, INFINITY), 7), 7);

	EXPECT_DOUBLE_EQ(ZelRange_scale(ZelRange_make(0, 10), ZelRange_make(0, 1), 2.5), 0.25);
	// Direction is kept when both ranges are inverted: 2.5 lies 0.75 of the way from 10 to 0, and
	// 0.75 of the way from 1 to 0 is 0.25.
	EXPECT_DOUBLE_EQ(ZelRange_scale(ZelRange_make(10, 0), ZelRange_make(1, 0), 2.5), 0.25);
	// The result is held inside the target: 20 is twice the source width, which would give 3
	// without the limit.
	EXPECT_DOUBLE_EQ(ZelRange_scale(ZelRange_make(0, 10), ZelRange_make(-1, 1), 20), 1);
	// An infinite source has no usable width, so the value comes back unscaled, even though 20
	// lies outside the target.
	EXPECT_EQ(ZelRange_scale(ZelRange_make(0, INFINITY), ZelRange_make(0, 1), 20), 20);
	// A range of zero width gives the target's lower end, not a non-number.
	EXPECT_EQ(ZelRange_scale(ZelRange_make(4, 4), ZelRange_make(0, 1), 4), 0);
}

TEST(ZelRectangleJson, ReadsWritesAndSummarises)
{
	// Center and size are read separately and may use different forms, here a text and an array.
	ZelRectangle r = readJson("{\"center\": \"1, 2\", \"size\": [3, 4]}", ZelRectangle_makeFromJson);
	EXPECT_TRUE(ZelRectangle_areEqual(r, ZelRectangle_make(1, 2, 3, 4)));
	// Missing coordinates and a missing size both become 0.
	ZelRectangle noSize = readJson("{\"center\": {\"x\": 5}}", ZelRectangle_makeFromJson);
	EXPECT_TRUE(ZelRectangle_areEqual(noSize, ZelRectangle_make(5, 0, 0, 0)));
	EXPECT_TRUE(ZelRectangle_areEqual(readJson("[1, 2, 3, 4]", ZelRectangle_makeFromJson), ZelRectangle_make(0, 0, 0, 0)));
	EXPECT_TRUE(ZelRectangle_areEqual(ZelRectangle_makeFromJson(nullptr), ZelRectangle_make(0, 0, 0, 0)));

	EXPECT_EQ(takeText(ZelRectangle_getString(ZelRectangle_make(1, 2, 3, 4))),
			  "{\"center\":{\"x\":1.0,\"y\":2.0},\"size\":{\"x\":3.0,\"y\":4.0}}");
	ZelRectangle original = ZelRectangle_make(-0.25f, 7.5f, 1e-3f, 12);
	json_object *json = ZelRectangle_getJson(original);
	EXPECT_TRUE(ZelRectangle_areEqual(ZelRectangle_makeFromJson(json), original));
	json_object_put(json);

	// The literal is split because a hex escape takes in every hex digit that follows it, so the
	// digit 1 would become part of the escape.
	EXPECT_EQ(takeText(ZelRectangle_getSummary(ZelRectangle_make(0, 0, 2, 1))), "2\xC3\x97" "1 @ 0,0");
	EXPECT_EQ(takeText(ZelRectangle_getSummary(ZelRectangle_make(-1.5f, 3, 0.5f, 10))), "0.5\xC3\x97" "10 @ -1.5,3");
}

TEST(ZelRectangleCompare, OrdersByCenterThenSize)
{
	// The center outranks the size: x 0 comes before x 1 although the first box is far larger.
	EXPECT_TRUE(ZelRectangle_isLessThan(ZelRectangle_make(0, 0, 9, 9), ZelRectangle_make(1, 0, 1, 1)));
	EXPECT_TRUE(ZelRectangle_isLessThan(ZelRectangle_make(1, 0, 1, 1), ZelRectangle_make(1, 0, 1, 2)));
	EXPECT_FALSE(ZelRectangle_isLessThan(ZelRectangle_make(1, 0, 1, 2), ZelRectangle_make(1, 0, 1, 2)));
	EXPECT_FALSE(ZelRectangle_areEqual(ZelRectangle_make(0, 0, 1, 1), ZelRectangle_make(0, 0, 1, 1.001f)));
}

TEST(ZelRectangleGeometry, PointInsideCountsEdges)
{
	// The position is the center, so this box spans -1 to 1 on both axes.
	ZelRectangle box = ZelRectangle_make(0, 0, 2, 2);
	EXPECT_TRUE(ZelRectangle_isPointInside(box, ZelPoint2d_make(1, 1)));
	EXPECT_TRUE(ZelRectangle_isPointInside(box, ZelPoint2d_make(-1, 0)));
	EXPECT_FALSE(ZelRectangle_isPointInside(box, ZelPoint2d_make(1.0001f, 0)));
	EXPECT_FALSE(ZelRectangle_isPointInside(box, ZelPoint2d_make(0, -1.0001f)));
	EXPECT_FALSE(ZelRectangle_isPointInside(box, ZelPoint2d_make(NAN, 0)));
}

TEST(ZelRectangleGeometry, IntersectionAndUnion)
{
	struct Case
	{
		// In the first row the boxes span -1 to 1 and 0 to 2 on each axis. They share 0 to 1,
		// which is center 0.5 and size 1, and together cover -1 to 2, which is center 0.5 and size
		// 3.
		ZelRectangle a, b, intersection, unionBox;
	} cases[] = {
		{ZelRectangle_make(0, 0, 2, 2), ZelRectangle_make(1, 1, 2, 2), ZelRectangle_make(0.5f, 0.5f, 1, 1), ZelRectangle_make(0.5f, 0.5f, 3, 3)},
		// Touching boxes do not intersect.
		{ZelRectangle_make(0, 0, 2, 2), ZelRectangle_make(2, 0, 2, 2), ZelRectangle_make(0, 0, 0, 0), ZelRectangle_make(1, 0, 4, 2)},
		{ZelRectangle_make(0, 0, 2, 2), ZelRectangle_make(3, 0, 2, 2), ZelRectangle_make(0, 0, 0, 0), ZelRectangle_make(1.5f, 0, 5, 2)},
		// Overlap below the tolerance counts as none.
		{ZelRectangle_make(0, 0, 2, 2), ZelRectangle_make(1.999999f, 0, 2, 2), ZelRectangle_make(0, 0, 0, 0), ZelRectangle_make(0.9999995f, 0, 3.999999f, 2)},
		// One box inside the other.
		{ZelRectangle_make(0, 0, 10, 10), ZelRectangle_make(1, -2, 2, 1), ZelRectangle_make(1, -2, 2, 1), ZelRectangle_make(0, 0, 10, 10)},
		// The zero rectangle stretches a union to the origin.
		{ZelRectangle_make(0, 0, 0, 0), ZelRectangle_make(5, 5, 2, 2), ZelRectangle_make(0, 0, 0, 0), ZelRectangle_make(3, 3, 6, 6)},
	};
	for (const Case &c : cases)
	{
		char *label = ZelRectangle_getSummary(c.b);
		EXPECT_TRUE(ZelRectangle_areEqual(ZelRectangle_intersection(c.a, c.b), c.intersection)) << label;
		// Swapping the operands must not change the intersection.
		EXPECT_TRUE(ZelRectangle_areEqual(ZelRectangle_intersection(c.b, c.a), c.intersection)) << label;
		EXPECT_TRUE(ZelRectangle_areEqual(ZelRectangle_union(c.a, c.b), c.unionBox)) << label;
		// The label belongs to the test and is freed only here, because the failure messages above
		// read it.
		free(label);
	}
}

}
