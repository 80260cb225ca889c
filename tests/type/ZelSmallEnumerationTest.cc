// Loop types, wrap modes, duration types and number formats, with number
// formatting in a pinned locale; relative times.

#include "ZelDurationType.h"
#include "ZelList_ZelDurationType.h"
#include "ZelList_ZelLoopType.h"
#include "ZelList_ZelNumberFormat.h"
#include "ZelList_ZelWrapMode.h"
#include "ZelLocale.h"
#include "ZelLoopType.h"
#include "ZelNumberFormat.h"
#include "ZelRelativeTime.h"
#include "ZelWrapMode.h"

#include "TimeTestSupport.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Collects list values for comparison with a plain vector, reading positions from 1 up to the
// count, and serves the checks of allowed values below. The tests around it read enumeration keys,
// write them back, and try values outside the tables. Number formatting depends on the user's
// locale, so those tests pin one for a scope and check that the former behaviour returns
// afterwards. Relative times are plain seconds: the tests split them into calendar parts, build
// them from parts, and check that both directions agree.
template <typename List, typename Count, typename Get>
std::vector<uint32_t> listValues(List list, Count count, Get get)
{
	std::vector<uint32_t> values;
	for (uint64_t i = 1; i <= count(list); ++i)
		values.push_back(get(list, i));
	return values;
}

TEST(ZelSmallEnumeration, ReadKeysExactly)
{
	// Keys match by exact case, so "Mirror" is unknown and falls back to Loop. JSON that is not a
	// text, and a null pointer, take the same fallback.
	EXPECT_EQ(readJson("\"Mirror\"", ZelLoopType_makeFromJson), ZelLoopType_Loop);
	EXPECT_EQ(readJson("1", ZelLoopType_makeFromJson), ZelLoopType_Loop);
	EXPECT_EQ(ZelLoopType_makeFromJson(nullptr), ZelLoopType_Loop);
	EXPECT_EQ(readJson("\"mirror\"", ZelLoopType_makeFromJson), ZelLoopType_Mirror);
	EXPECT_EQ(readJson("\"none\"", ZelLoopType_makeFromJson), ZelLoopType_None);
	EXPECT_EQ(readJson("\"until next\"", ZelDurationType_makeFromJson), ZelDurationType_UntilNext);
	// The key has a space, so the hyphenated spelling is unknown and gives the default, Single.
	EXPECT_EQ(readJson("\"until-next\"", ZelDurationType_makeFromJson), ZelDurationType_Single);
	EXPECT_EQ(readJson("\"until reset\"", ZelDurationType_makeFromJson), ZelDurationType_UntilReset);
	EXPECT_EQ(readJson("\"saturate\"", ZelWrapMode_makeFromJson), ZelWrapMode_Saturate);
	EXPECT_EQ(readJson("\"percentage\"", ZelNumberFormat_makeFromJson), ZelNumberFormat_Percentage);
	// The capitalised form is a summary, not a key, so it falls back to Decimal.
	EXPECT_EQ(readJson("\"Currency\"", ZelNumberFormat_makeFromJson), ZelNumberFormat_Decimal);
}

TEST(ZelSmallEnumeration, ValuesOutsideTheTable)
{
	// Number formats fall back to decimal; the other three to empty texts.
	EXPECT_EQ(jsonText(ZelWrapMode_getJson(static_cast<ZelWrapMode>(2))), "\"\"");
	EXPECT_EQ(takeText(ZelWrapMode_getSummary(static_cast<ZelWrapMode>(2))), "");
	EXPECT_EQ(takeText(ZelLoopType_getString(static_cast<ZelLoopType>(3))), "\"\"");
	EXPECT_EQ(takeText(ZelDurationType_getSummary(static_cast<ZelDurationType>(9))), "");
	EXPECT_EQ(jsonText(ZelNumberFormat_getJson(static_cast<ZelNumberFormat>(5))), "\"decimal\"");
	EXPECT_EQ(takeText(ZelNumberFormat_getSummary(static_cast<ZelNumberFormat>(5))), "Decimal");

	EXPECT_EQ(takeText(ZelDurationType_getSummary(ZelDurationType_UntilReset)), "Until Reset");
	EXPECT_EQ(takeText(ZelDurationType_getString(ZelDurationType_UntilNext)), "\"until next\"");
	EXPECT_EQ(takeText(ZelNumberFormat_getSummary(ZelNumberFormat_Currency)), "Currency");
	EXPECT_TRUE(ZelNumberFormat_isLessThan(ZelNumberFormat_Decimal, ZelNumberFormat_Currency));
	EXPECT_FALSE(ZelNumberFormat_areEqual(ZelNumberFormat_Decimal, ZelNumberFormat_Currency));
}

TEST(ZelSmallEnumeration, AllowedValuesInAscendingOrder)
{
	ZelList_ZelNumberFormat formats = ZelNumberFormat_getAllowedValues();
	// The test holds its own reference while it reads the list and gives it up after the
	// comparison. The three blocks below follow the same pattern.
	ZelList_ZelNumberFormat_retain(formats);
	EXPECT_EQ(listValues(formats, ZelListGetCount_ZelNumberFormat, ZelListGetValue_ZelNumberFormat),
			  (std::vector<uint32_t>{0, 1, 2}));
	ZelList_ZelNumberFormat_release(formats);

	ZelList_ZelWrapMode modes = ZelWrapMode_getAllowedValues();
	ZelList_ZelWrapMode_retain(modes);
	EXPECT_EQ(listValues(modes, ZelListGetCount_ZelWrapMode, ZelListGetValue_ZelWrapMode), (std::vector<uint32_t>{0, 1}));
	ZelList_ZelWrapMode_release(modes);

	ZelList_ZelLoopType loops = ZelLoopType_getAllowedValues();
	ZelList_ZelLoopType_retain(loops);
	EXPECT_EQ(listValues(loops, ZelListGetCount_ZelLoopType, ZelListGetValue_ZelLoopType), (std::vector<uint32_t>{0, 1, 2}));
	ZelList_ZelLoopType_release(loops);

	ZelList_ZelDurationType durations = ZelDurationType_getAllowedValues();
	ZelList_ZelDurationType_retain(durations);
	EXPECT_EQ(listValues(durations, ZelListGetCount_ZelDurationType, ZelListGetValue_ZelDurationType),
			  (std::vector<uint32_t>{0, 1, 2}));
	ZelList_ZelDurationType_release(durations);
}

TEST(ZelNumberFormat, FormatsInEnUs)
{
	// The expected texts contain separators and a currency sign, so the locale is fixed for the
	// whole test.
	zel::locale::ScopedUserLocale locale("en_US");
	struct Case
	{
		ZelNumberFormat format;
		// The minimum integer digits pad with zeros: 2 turns 5 into "05", and none turns 0.25 into
		// ".2". The count 0x100000001 keeps only its lower 32 bits and so means one decimal place,
		// where the ties 0.25 and 12.25 go to the even digit 2.
		int64_t minimumIntegerDigits, minimumDecimalPlaces, decimalPlaces;
		bool separator;
		// Percentages are given as fractions, so 0.25 prints as 25%.
		double value;
		const char *expected;
	} cases[] = {
		{ZelNumberFormat_Decimal, 2, 0, 0, false, 5, "05"},
		{ZelNumberFormat_Decimal, 2, 0, 0, false, 7.5, "08"},
		{ZelNumberFormat_Decimal, 2, 0, 0, false, 6.5, "06"}, // ties to even
		{ZelNumberFormat_Decimal, 1, 2, 2, true, 1234.5, "1,234.50"},
		{ZelNumberFormat_Decimal, 1, 2, 2, false, 1234.5, "1234.50"},
		{ZelNumberFormat_Decimal, 1, 0, 3, true, -0.12345, "-0.123"},
		{ZelNumberFormat_Percentage, 1, 0, 0, false, 0.25, "25%"},
		{ZelNumberFormat_Currency, 1, 2, 2, true, 1234.5, "$1,234.50"},
		{static_cast<ZelNumberFormat>(9), 3, 0, 0, false, 5, "005"},
		// Negative counts mean none; a count's upper 32 bits are dropped.
		{ZelNumberFormat_Decimal, -4, -1, 0x100000001LL, false, 0.25, ".2"},
		{ZelNumberFormat_Decimal, 1, 0, 0x100000001LL, false, 12.25, "12.2"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(takeNewText(ZelNumberFormat_format(c.format, c.minimumIntegerDigits, c.minimumDecimalPlaces, c.decimalPlaces,
													 c.separator, c.value)),
				  c.expected)
			<< c.value;
}

TEST(ZelNumberFormat, FollowsTheUserLocale)
{
	// Each change of locale on one thread, both ways, in every style.
	EXPECT_EQ(takeNewText(ZelNumberFormat_format(ZelNumberFormat_Decimal, 1, 2, 2, true, 1234.5)), "1,234.50");
	{
		// The pin lasts until the closing brace, so the calls after the block run in the former
		// locale again.
		zel::locale::ScopedUserLocale locale("de_DE");
		EXPECT_EQ(takeNewText(ZelNumberFormat_format(ZelNumberFormat_Decimal, 1, 2, 2, true, 1234.5)), "1.234,50");
		EXPECT_EQ(takeNewText(ZelNumberFormat_format(ZelNumberFormat_Currency, 1, 2, 2, true, 1234.5)), "1.234,50\u00a0\u20ac");
	}
	// A formatter kept from the block above would still print "1.234,50" here.
	EXPECT_EQ(takeNewText(ZelNumberFormat_format(ZelNumberFormat_Decimal, 1, 2, 2, true, 1234.5)), "1,234.50");
	// Currency is checked again as well, since a style could hold on to the old locale on its own.
	EXPECT_EQ(takeNewText(ZelNumberFormat_format(ZelNumberFormat_Currency, 1, 2, 2, true, 1234.5)), "$1,234.50");
}

TEST(ZelRelativeTime, Summaries)
{
	struct Case
	{
		// Offsets closer to zero than 0.00001 count as none, and the sign only picks "before" or
		// "after". A year is 365 days and a month 30, so 3888000 seconds, or 45 days, is 1 month
		// and 15 days. Parts that are zero are left out, and only a count of exactly 1 is
		// singular, so 0.5 reads "seconds".
		double offset;
		const char *expected;
	} cases[] = {
		{0, "no offset"},
		{0.000009, "no offset"},
		{-0.000009, "no offset"},
		{1, "1 second after"},
		{-1, "1 second before"},
		{0.5, "0.5 seconds after"},
		{90, "1 minute and 30 seconds after"},
		{3661, "1 hour, 1 minute, and 1 second after"},
		{-86400, "1 day before"},
		{31536000, "1 year after"},
		{3888000, "1 month and 15 days after"},
		{-(2 * 31536000.0 + 3 * 86400 + 120), "2 years, 3 days, and 2 minutes before"},
		{NAN, "unknown offset"},
		{INFINITY, "unknown offset"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(takeText(ZelRelativeTime_getSummary(c.offset)), c.expected) << c.offset;
}

TEST(ZelRelativeTime, SplitCarriesTheSign)
{
	int64_t y, mo, d, h, mi;
	double s;
	// 3725.5 is 3600 + 120 + 5.5, which gives 1 hour, 2 minutes and 5.5 seconds.
	ZelRelativeTime_getComponents(3725.5, &y, &mo, &d, &h, &mi, &s);
	EXPECT_EQ(std::vector<int64_t>({y, mo, d, h, mi}), std::vector<int64_t>({0, 0, 0, 1, 2}));
	EXPECT_EQ(s, 5.5);
	ZelRelativeTime_getComponents(-90, &y, &mo, &d, &h, &mi, &s);
	// The parts of a negative offset are negative too, so adding them up gives the offset again:
	// -60 and -30 make -90.
	EXPECT_EQ(std::vector<int64_t>({y, mo, d, h, mi}), std::vector<int64_t>({0, 0, 0, 0, -1}));
	EXPECT_EQ(s, -30);
	// This is 360 days. It falls short of a 365-day year, so the split gives 12 months rather than
	// carrying into a year.
	ZelRelativeTime_getComponents(31104000, &y, &mo, &d, &h, &mi, &s);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(mo, 12);
	// Absent parts are skipped; the others still see every reduction.
	h = 77;
	// 90061 is one day, one hour, one minute and one second. The day and the minute are taken off
	// although nobody receives them, otherwise the hour and second would come out larger.
	ZelRelativeTime_getComponents(90061, nullptr, nullptr, nullptr, &h, nullptr, &s);
	EXPECT_EQ(h, 1);
	EXPECT_EQ(s, 1);
	// No integer form: zero counts, the offset as seconds.
	ZelRelativeTime_getComponents(INFINITY, &y, &mo, &d, &h, &mi, &s);
	EXPECT_EQ(std::vector<int64_t>({y, mo, d, h, mi}), std::vector<int64_t>({0, 0, 0, 0, 0}));
	EXPECT_EQ(s, INFINITY);
}

TEST(ZelRelativeTime, MakeAndSplitAgree)
{
	EXPECT_EQ(ZelRelativeTime_make(0, 0, 1, 1, 1, 0.5), 90060.5);
	// A year and a month add up as fixed lengths of 365 and 30 days, without regard to any
	// calendar date.
	EXPECT_EQ(ZelRelativeTime_make(1, 1, 0, 0, 0, 0), 31536000 + 2592000);
	EXPECT_EQ(ZelRelativeTime_make(0, 0, 0, 0, -1, -30), -90);
	// Even at 7 each part stays below the point where it would carry: 28 days, 21 hours, 56
	// minutes and 50.75 seconds. The split can therefore return exactly the parts that went in.
	for (int64_t parts : {0LL, 1LL, 7LL})
	{
		// Multiples of 7.25 have exact binary forms, so the seconds can be compared without a
		// tolerance.
		double seconds = parts * 7.25;
		double offset = ZelRelativeTime_make(parts * 3, parts, parts * 4, parts * 3, parts * 8, seconds);
		int64_t y, mo, d, h, mi;
		double s;
		ZelRelativeTime_getComponents(offset, &y, &mo, &d, &h, &mi, &s);
		EXPECT_EQ(std::vector<int64_t>({y, mo, d, h, mi}), std::vector<int64_t>({parts * 3, parts, parts * 4, parts * 3, parts * 8}));
		EXPECT_EQ(s, seconds);
	}
	// Counts beyond 64 bits saturate instead of wrapping around.
	EXPECT_GT(ZelRelativeTime_make(INT64_MAX, 0, 0, 0, 0, 0), 9e18);
	// The lower end is checked too, since a wrapped sum could come out with the wrong sign.
	EXPECT_LT(ZelRelativeTime_make(INT64_MIN, 0, 0, 0, 0, 0), -9e18);
}

TEST(ZelRelativeTime, JsonAndOrder)
{
	// The JSON form is the bare number of seconds, with no parts and no unit.
	EXPECT_EQ(readJson("-12.5", ZelRelativeTime_makeFromJson), -12.5);
	EXPECT_EQ(ZelRelativeTime_makeFromJson(nullptr), 0);
	EXPECT_EQ(takeText(ZelRelativeTime_getString(90.5)), "90.5");
	EXPECT_TRUE(ZelRelativeTime_isLessThan(-1, 0));
	// As with plain reals, an unknown offset does not equal another one.
	EXPECT_FALSE(ZelRelativeTime_areEqual(NAN, NAN));
}

}
