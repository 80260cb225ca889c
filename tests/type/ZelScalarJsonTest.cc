// JSON forms, summaries and comparisons of booleans, integers and reals.

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelReal.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Pins how booleans, integers and reals are read from JSON, written back and compared. Reading
// never fails outright: each type turns unsuitable JSON into a fixed fallback value, and the
// tables list those fallbacks next to the ordinary inputs. Round trip tests then feed the written
// text to the reader, so a change to one side shows up against the other. The last tests cover
// comparison, where NaN, infinities and reversed bounds need their own rules.
TEST(ZelBooleanJson, ReadsStringsByFirstLetterThenByTruth)
{
	struct Case
	{
		const char *json;
		// A text is false when it is empty or starts with n or f in either case, so the text "0"
		// is true while the number 0 is false. Numbers count as true when they are not zero, even
		// 0.5, and arrays and objects are false.
		ZelBoolean expected;
	} cases[] = {
		{"\"No\"", 0}, {"\"no\"", 0}, {"\"False\"", 0}, {"\"f\"", 0}, {"\"0\"", 1}, {"\"yes\"", 1}, {"\"true\"", 1},
		{"\"\"", 0}, {"5", 1}, {"0", 0}, {"0.5", 1}, {"true", 1}, {"false", 0}, {"null", 0}, {"{}", 0}, {"[1]", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(readJson(c.json, ZelBoolean_makeFromJson), c.expected) << c.json;
	EXPECT_EQ(ZelBoolean_makeFromJson(nullptr), 0u);
}

TEST(ZelBooleanJson, WritesAndSummarises)
{
	EXPECT_EQ(takeText(ZelBoolean_getString(2)), "true");
	EXPECT_EQ(takeText(ZelBoolean_getString(0)), "false");
	EXPECT_EQ(takeText(ZelBoolean_getSummary(7)), "True");
	EXPECT_EQ(takeText(ZelBoolean_getSummary(0)), "False");
	// Equality compares the stored numbers, but order looks only at truth: 1 and 2 are unequal,
	// yet neither is less than the other.
	EXPECT_FALSE(ZelBoolean_areEqual(1, 2));
	EXPECT_TRUE(ZelBoolean_isLessThan(0, 2));
	EXPECT_FALSE(ZelBoolean_isLessThan(1, 2));
	EXPECT_FALSE(ZelBoolean_isLessThan(1, 0));
}

TEST(ZelIntegerJson, ReadsEveryKindOfJson)
{
	struct Case
	{
		const char *json;
		// Fractions are cut towards zero. NaN and numbers too large for 64 bits give INT64_MIN
		// whatever their sign. A JSON Infinity gives INT64_MAX, while the text "inf" takes the
		// INT64_MIN path.
		ZelInteger expected;
	} cases[] = {
		{"42", 42},
		{"-7", -7},
		{"2.9", 2},
		{"-2.9", -2},
		{"-Infinity", INT64_MIN},
		{"Infinity", INT64_MAX},
		{"NaN", INT64_MIN},
		{"1e300", INT64_MIN},
		{"-1e300", INT64_MIN},
		{"9223372036854775807", INT64_MAX},
		{"-9223372036854775808", INT64_MIN},
		{"\"1e3\"", 1000},
		{"\"12abc\"", 12},
		{"\"  -5.5\"", -5},
		{"\"0x1A\"", 26},
		{"\"abc\"", 0},
		{"\"inf\"", INT64_MIN},
		{"\"-inf\"", INT64_MIN},
		{"\"nan\"", INT64_MIN},
		{"\"1e19\"", INT64_MIN},
		{"true", 0},
		{"null", 0},
		{"[3]", 0},
		{"{\"a\":3}", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(readJson(c.json, ZelInteger_makeFromJson), c.expected) << c.json;
}

TEST(ZelIntegerJson, ExtremesRoundTripThroughJsonText)
{
	// The neighbours of the extremes must be written as integers, since a double would round
	// INT64_MAX - 1 up to 2^63.
	for (ZelInteger value : {INT64_MIN, INT64_MAX, INT64_MIN + 1, INT64_MAX - 1, ZelInteger(0), ZelInteger(-42)})
	{
		std::string text = takeText(ZelInteger_getString(value));
		EXPECT_EQ(readJson(text.c_str(), ZelInteger_makeFromJson), value) << text;
	}
	json_object *json = ZelInteger_getJson(INT64_MAX);
	// The largest integer is written as infinity, which the reader turns back into INT64_MAX.
	EXPECT_TRUE(json_object_is_type(json, json_type_double));
	EXPECT_EQ(json_object_get_double(json), INFINITY);
	json_object_put(json);
	EXPECT_EQ(takeText(ZelInteger_getString(42)), "42");
	EXPECT_EQ(takeText(ZelInteger_getSummary(-7)), "-7");
}

TEST(ZelRealJson, ReadsNumbersAndTexts)
{
	struct Case
	{
		const char *json;
		double expected;
	} cases[] = {
		{"2.5", 2.5}, {"3", 3}, {"\"4.25xyz\"", 4.25}, {"\"abc\"", 0}, {"null", 0}, {"true", 0}, {"[1]", 0}, {"\"inf\"", INFINITY}, {"\"-inf\"", -INFINITY},
	};
	for (const Case &c : cases)
		EXPECT_EQ(readJson(c.json, ZelReal_makeFromJson), c.expected) << c.json;
	// NaN cannot sit in the table, because an equality check on it would fail.
	EXPECT_TRUE(std::isnan(readJson("\"nan\"", ZelReal_makeFromJson)));
	EXPECT_EQ(ZelReal_makeFromJson(nullptr), 0);
}

TEST(ZelRealJson, NonFiniteValuesRoundTripAsStrings)
{
	EXPECT_EQ(takeText(ZelReal_getString(NAN)), "\"nan\"");
	EXPECT_EQ(takeText(ZelReal_getString(INFINITY)), "\"inf\"");
	EXPECT_EQ(takeText(ZelReal_getString(-INFINITY)), "\"-inf\"");
	EXPECT_EQ(takeText(ZelReal_getString(2.5)), "2.5");
	for (double value : {(double)NAN, (double)INFINITY, -(double)INFINITY, 0.1, -1e-300, 1.7976931348623157e308})
	{
		std::string text = takeText(ZelReal_getString(value));
		double back = readJson(text.c_str(), ZelReal_makeFromJson);
		if (std::isnan(value))
			EXPECT_TRUE(std::isnan(back)) << text;
		else
			EXPECT_EQ(back, value) << text;
	}
}

TEST(ZelRealJson, SummaryUsesElevenSignificantDigits)
{
	EXPECT_EQ(takeText(ZelReal_getSummary(1.0 / 3)), "0.33333333333");
	EXPECT_EQ(takeText(ZelReal_getSummary(1e20)), "1e+20");
	// Twelve digits are one too many, so the last is lost and the exponent form appears.
	EXPECT_EQ(takeText(ZelReal_getSummary(123456789012.0)), "1.2345678901e+11");
	EXPECT_EQ(takeText(ZelReal_getSummary(NAN)), "nan");
}

TEST(ZelRealComparison, EqualityHasAToleranceExceptForNonFiniteValues)
{
	// A difference equal to the tolerance of 0.00001 still counts as equal.
	EXPECT_TRUE(ZelReal_areEqual(0, 0.00001));
	EXPECT_FALSE(ZelReal_areEqual(0, 0.0000101));
	// Equal infinities need a direct comparison, because their difference is NaN.
	EXPECT_TRUE(ZelReal_areEqual(INFINITY, INFINITY));
	EXPECT_FALSE(ZelReal_areEqual(INFINITY, 1e308));
	EXPECT_FALSE(ZelReal_areEqual(NAN, NAN));
	EXPECT_FALSE(ZelReal_areEqual(NAN, 0));
	EXPECT_FALSE(ZelReal_isLessThan(NAN, 1));
	EXPECT_FALSE(ZelReal_isLessThan(1, NAN));
	EXPECT_TRUE(ZelReal_isLessThan(-INFINITY, 1));
	EXPECT_FALSE(ZelReal_isWithinRange(NAN, 0, 1));
	// Reversed bounds contain nothing, and 0.5 is outside 1 to 0.
	EXPECT_FALSE(ZelReal_isWithinRange(0.5, 1, 0));
	EXPECT_TRUE(ZelReal_isWithinRange(1, 0, 1));
}

TEST(ZelIntegerComparison, RangeBoundsAreNotReordered)
{
	EXPECT_TRUE(ZelInteger_isWithinRange(3, 1, 5));
	EXPECT_TRUE(ZelInteger_isWithinRange(5, 1, 5));
	// The check does not swap its bounds, whereas clamping does.
	EXPECT_FALSE(ZelInteger_isWithinRange(3, 5, 1));
	EXPECT_TRUE(ZelInteger_isLessThan(-1, 0));
	EXPECT_FALSE(ZelInteger_areEqual(1, 2));
}

}
