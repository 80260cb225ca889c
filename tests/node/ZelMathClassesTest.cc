// Math, random and conversion classes: tables of their documented results,
// the conversions of numbers beyond the integer range included.

#include "ZelMathEntries.h"
#include "ZelNodeTestKit.h"
#include "ZelNoiseEntries.h"
#include "ZelTypeEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace zel::nodetest;

TEST(Round, HalvesAwayFromZeroAndSaturates)
{
	struct Case
	{
		ZelReal real;
		ZelInteger rounded;
	};
	const Case cases[] = {
		{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {0.5, 1}, {-0.4, 0},
		{1e30, INT64_MAX}, {-1e30, INT64_MIN}, {INFINITY, INT64_MAX}, {-INFINITY, INT64_MIN}, {NAN, 0},
		{9223372036854775807.0, INT64_MAX},  // 2^63 itself is beyond the range
	};
	for (const Case &c : cases)
	{
		ZelInteger rounded = 42;
		zel_math_round__nodeEvent(c.real, &rounded);
		EXPECT_EQ(rounded, c.rounded) << c.real;
	}
}

TEST(LimitToRange, WrapAndSaturate)
{
	struct Case
	{
		ZelReal value, minimum, maximum;
		ZelWrapMode mode;
		ZelReal expected;  // NaN: not a number
	};
	const Case cases[] = {
		{15, 10, 0, ZelWrapMode_Saturate, 10},  // reversed limits
		{-1, 10, 0, ZelWrapMode_Saturate, 0},
		{5, 0, 10, ZelWrapMode_Saturate, 5},
		{7, 3, 3, ZelWrapMode_Saturate, 3},     // equal limits
		{NAN, 0, 10, ZelWrapMode_Saturate, 0},  // a NaN gives the lower limit
		{10, 0, 10, ZelWrapMode_Wrap, 0},
		{-1, 0, 10, ZelWrapMode_Wrap, 9},
		{25, 0, 10, ZelWrapMode_Wrap, 5},
		{-0.0, 0, 10, ZelWrapMode_Wrap, 0},
		{4, 2, 2, ZelWrapMode_Wrap, NAN},       // equal limits
		{4, 0, 1, static_cast<ZelWrapMode>(7), 4},  // an unknown mode leaves the value
	};
	for (const Case &c : cases)
	{
		ZelReal limited = 42;
		zel_math_limitToRange_ZelReal__nodeEvent(c.value, c.minimum, c.maximum, c.mode, &limited);
		if (std::isnan(c.expected))
			EXPECT_TRUE(std::isnan(limited)) << c.value;
		else
		{
			EXPECT_EQ(limited, c.expected) << c.value << " in " << c.minimum << ".." << c.maximum;
			EXPECT_FALSE(std::signbit(limited)) << "no negative zero";
		}
	}
}

TEST(AddMultiply, EmptyAndAbsentListsGiveTheNeutralValue)
{
	const ZelReal items[] = {1.5, -2, 4};
	Held<ZelList_ZelReal> list(ZelListCreateWithValueArray_ZelReal(items, 3), ZelList_ZelReal_retain, ZelList_ZelReal_release);
	Held<ZelList_ZelReal> empty(ZelListCreate_ZelReal(), ZelList_ZelReal_retain, ZelList_ZelReal_release);
	struct Case
	{
		ZelList_ZelReal values;
		ZelReal sum, product;
	};
	const Case cases[] = {{list, 3.5, -12}, {empty, 0, 1}, {nullptr, 0, 1}};
	for (const Case &c : cases)
	{
		ZelReal sum = 42, product = 42;
		zel_math_add_ZelReal__nodeEvent(c.values, &sum);
		zel_math_multiply_ZelReal__nodeEvent(c.values, &product);
		EXPECT_EQ(sum, c.sum);
		EXPECT_EQ(product, c.product);
	}
}

TEST(Arithmetic, SubtractDivideRangeRandom)
{
	ZelInteger difference = 0;
	zel_math_subtract_ZelInteger__nodeEvent(INT64_MIN, 1, &difference);
	EXPECT_EQ(difference, INT64_MAX);  // wraps
	ZelReal real = 0;
	zel_math_subtract_ZelReal__nodeEvent(1.5, 4, &real);
	EXPECT_EQ(real, -2.5);

	zel_math_divide_ZelReal__nodeEvent(1, 0, &real);
	EXPECT_EQ(real, INFINITY);
	zel_math_divide_ZelReal__nodeEvent(-1, 0, &real);
	EXPECT_EQ(real, -INFINITY);
	zel_math_divide_ZelReal__nodeEvent(0, 0, &real);
	EXPECT_TRUE(std::isnan(real));

	ZelRange range{};
	zel_math_make_range_ZelReal__nodeEvent(0, 3, 0, 4, &range);
	EXPECT_EQ(range.minimum, -INFINITY);
	EXPECT_EQ(range.maximum, INFINITY);
	zel_math_make_range_ZelReal__nodeEvent(1, 3, 1, 4, &range);
	EXPECT_EQ(range.minimum, 3);
	EXPECT_EQ(range.maximum, 4);

	for (int i = 0; i < 20; ++i)
	{
		zel_noise_random_ZelReal__nodeEvent(2.5, 2.5, &real);
		EXPECT_EQ(real, 2.5);
		zel_noise_random_ZelReal__nodeEvent(10, -10, &real);  // limits in either order
		EXPECT_GE(real, -10);
		EXPECT_LE(real, 10);
	}
}

TEST(Calculate, FirstOutputOrZero)
{
	auto calculate = [](const char *expression, const char *variable, ZelReal value) {
		ZelText text = expression ? ZelText_make(expression) : nullptr;
		Held<ZelList_ZelText> expressions(ZelListCreateWithValueArray_ZelText(&text, expression ? 1 : 0), ZelList_ZelText_retain,
										  ZelList_ZelText_release);
		ZelMathExpressionList list = ZelMathExpressionList_make(expressions);
		ZelMathExpressionList_retain(list);
		ZelDictionary_ZelText_ZelReal values = ZelDictionaryCreate_ZelText_ZelReal();
		ZelDictionary_ZelText_ZelReal_retain(values);
		if (variable)
			ZelDictionarySetKeyValue_ZelText_ZelReal(values, ZelText_make(variable), value);
		ZelReal result = 42;
		zel_math_calculate__nodeEvent(list, values, &result);
		ZelDictionary_ZelText_ZelReal_release(values);
		ZelMathExpressionList_release(list);
		return result;
	};
	RegisteredProbe probe;
	EXPECT_EQ(calculate("y = x * 2", "x", 4), 8);
	EXPECT_EQ(calculate("y = x * 2", "unused", 4), 0);  // a missing variable counts as 0
	EXPECT_EQ(calculate("y = (", "x", 1), 0);           // does not compile
	EXPECT_EQ(calculate(nullptr, nullptr, 0), 0);        // no expressions
	EXPECT_EQ(probe.added(), 0u);                         // the results are freed
}

TEST(TextToInteger, LeadingNumberTruncated)
{
	struct Case
	{
		const char *text;  // nullptr: absent
		ZelInteger integer;
	};
	const Case cases[] = {
		{"42", 42}, {" 42", 42}, {"3.9", 3}, {"-3.9", -3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"1e3", 1000},
		{"0x10", 16}, {"1e30", INT64_MIN}, {"-1e30", INT64_MIN}, {"inf", INT64_MIN}, {"nan", INT64_MIN},
		{nullptr, 77},  // absent: the output keeps its previous value
	};
	for (const Case &c : cases)
	{
		ZelInteger integer = 77;
		Held<ZelText> text(c.text ? ZelText_make(c.text) : nullptr, ZelText_retain, ZelText_release);
		zel_type_text_integer__nodeEvent(text, &integer);
		EXPECT_EQ(integer, c.integer) << (c.text ? c.text : "(absent)");
	}
}

TEST(Conversions, IntegerToPointAndReal)
{
	ZelPoint2d point{9, 9};
	zel_type_integer_point2d_x__nodeEvent((1 << 24) + 1, &point);
	EXPECT_EQ(point.x, 16777216.0f);
	EXPECT_EQ(point.y, 0.0f);
	ZelReal real = 0;
	zel_type_integer_real__nodeEvent((int64_t(1) << 53) + 1, &real);
	EXPECT_EQ(real, 9007199254740992.0);
	zel_type_integer_real__nodeEvent(-7, &real);
	EXPECT_EQ(real, -7);

	// The frame's image, not retained by the class; the port's retain owns it.
	ZelVideoFrame frame{};
	frame.image = reinterpret_cast<ZelImage>(0x10);
	frame.timestamp = 3;
	ZelImage image = nullptr;
	zel_type_videoframe_image__nodeEvent(frame, &image);
	EXPECT_EQ(image, frame.image);
}

}
