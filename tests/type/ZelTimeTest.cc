// Date-times: calendar parts, making, tolerance, rounding, formats and parsing,
// with the time zone and the user locale pinned.

#include "ZelList_ZelTime.h"
#include "ZelList_ZelTimeUnit.h"
#include "ZelTime.h"
#include "ZelTimeUnit.h"

#include "TimeTestSupport.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Tests start in UTC, as ZelTime_make(2001, 1, 1, 0, 0, 0.5) giving 0.5 without a call of pinZone
// shows. A test that needs another zone must pin it before it makes or formats a time.
class ZelTimeTest : public PinnedTimeZone
{
};

// The list comes back without a retain, so callers pair their own retain and release around its
// use.
ZelList_ZelTime makeTimes(std::vector<double> values)
{
	return ZelListCreateWithValueArray_ZelTime(values.data(), values.size());
}

/// Whether the times are equal within the tolerance; destroys the list.
bool withinTolerance(std::vector<double> values, double tolerance, ZelTimeUnit unit, bool timesOfDay = false)
{
	// The list must stay retained until the comparison has run; the release afterwards ends its
	// use, and only the plain bool leaves the function.
	ZelList_ZelTime list = makeTimes(values);
	ZelList_ZelTime_retain(list);
	bool result = timesOfDay ? ZelTime_areTimesOfDayEqualWithinTolerance(list, tolerance, unit)
							 : ZelTime_areEqualWithinTolerance(list, tolerance, unit);
	ZelList_ZelTime_release(list);
	return result;
}

TEST_F(ZelTimeTest, ComponentsInUtc)
{
	// The starting values cannot occur as results, so a part that was not written would fail its
	// check.
	int64_t year = -1, dayOfYear = -1, month = -1, day = -1, week = -1, hour = -1, minute = -1;
	uint32_t dayOfWeek = 99;
	double second = -1;
	// Time 0 is midnight UTC on Monday, 1 January 2001. Days of the week count from Sunday as 0,
	// so Monday is 1.
	ASSERT_TRUE(ZelTime_getComponents(0, &year, &dayOfYear, &month, &day, &week, &dayOfWeek, &hour, &minute, &second));
	EXPECT_EQ(year, 2001);
	EXPECT_EQ(dayOfYear, 1);
	EXPECT_EQ(month, 1);
	EXPECT_EQ(day, 1);
	EXPECT_EQ(week, 1);
	EXPECT_EQ(dayOfWeek, 1u);
	EXPECT_EQ(hour, 0);
	EXPECT_EQ(minute, 0);
	EXPECT_EQ(second, 0);

	// Half a second before the reference date must fall into the previous day: the parts are
	// rounded down, not towards zero, and the second stays positive at 59.5. 31 December 2000 was
	// a Sunday, day 366 of a leap year and in week 52.
	ASSERT_TRUE(ZelTime_getComponents(-0.5, &year, &dayOfYear, &month, &day, &week, &dayOfWeek, &hour, &minute, &second));
	EXPECT_EQ(year, 2000);
	EXPECT_EQ(dayOfYear, 366);
	EXPECT_EQ(month, 12);
	EXPECT_EQ(day, 31);
	EXPECT_EQ(week, 52);
	EXPECT_EQ(dayOfWeek, 0u);
	EXPECT_EQ(hour, 23);
	EXPECT_EQ(minute, 59);
	EXPECT_EQ(second, 59.5);

	// Absent out-parameters are skipped.
	EXPECT_TRUE(ZelTime_getComponents(3600.25, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &hour, nullptr, &second));
	EXPECT_EQ(hour, 1);
	EXPECT_EQ(second, 0.25);
}

TEST_F(ZelTimeTest, TimesWithoutCalendarPartsFailAndWriteNothing)
{
	// Besides NaN and the infinities, 1e300 is finite but far beyond any year that can be
	// computed.
	for (double time : {double(NAN), double(INFINITY), -double(INFINITY), 1e300})
	{
		// The value 77 must survive the failed call, so callers can rely on their variables being
		// untouched when the result is false.
		int64_t year = 77;
		double second = 77;
		EXPECT_FALSE(ZelTime_getComponents(time, &year, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &second))
			<< time;
		EXPECT_EQ(year, 77);
		EXPECT_EQ(second, 77);
		EXPECT_EQ(takeText(ZelTime_getSummary(time)), "Unknown");
		// Rounding reports failure as NaN, since 0 would be a real date.
		EXPECT_TRUE(std::isnan(ZelTime_round(time, ZelTimeUnit_Day, ZelRoundingMethod_Down)));
		EXPECT_EQ(takeNewText(ZelTime_format(time, ZelTimeFormat_Iso)), "<NULL>");
	}
}

TEST_F(ZelTimeTest, SummaryIsLocalTime)
{
	EXPECT_EQ(takeText(ZelTime_getSummary(0.25)), "2001-01-01 00:00:00.25");
	// Berlin is one hour ahead of UTC in January, so the same value shows 01:00 instead of 00:00,
	// with the fraction kept.
	pinZone("Europe/Berlin");
	EXPECT_EQ(takeText(ZelTime_getSummary(0.25)), "2001-01-01 01:00:00.25");
	EXPECT_EQ(takeText(ZelTime_getSummary(ZelTime_make(2024, 3, 5, 14, 7, 9.25))), "2024-03-05 14:07:09.25");
}

TEST_F(ZelTimeTest, JsonAndComparisons)
{
	EXPECT_EQ(readJson("12.5", ZelTime_makeFromJson), 12.5);
	// JSON of the wrong type gives 0, the same as a null document, so a caller cannot tell either
	// from the reference date.
	EXPECT_EQ(readJson("\"x\"", ZelTime_makeFromJson), 0);
	EXPECT_EQ(ZelTime_makeFromJson(nullptr), 0);
	EXPECT_EQ(takeText(ZelTime_getString(-2.5)), "-2.5");
	// Equality is that of numbers, so NaN does not equal itself.
	EXPECT_FALSE(ZelTime_areEqual(NAN, NAN));
	EXPECT_TRUE(ZelTime_areEqual(3, 3));
	EXPECT_TRUE(ZelTime_isLessThan(2, 3));
	EXPECT_FALSE(ZelTime_isLessThan(3, 3));
}

TEST_F(ZelTimeTest, CurrentTimeIsAfterTheReferenceDate)
{
	// 978307200 is the Unix time of 2001-01-01 00:00 UTC, which moves the system clock to the
	// reference date. time() drops the fraction of the second, so the earlier reading cannot be
	// greater than the later one; the 5 seconds leave room for a slow machine.
	double before = static_cast<double>(::time(nullptr)) - 978307200.0;
	double now = ZelTime_getCurrent();
	EXPECT_GE(now, before);
	EXPECT_LT(now, before + 5);
}

TEST_F(ZelTimeTest, MakeNormalisesAndFollowsDaylightSaving)
{
	EXPECT_EQ(ZelTime_make(2001, 1, 1, 0, 0, 0.5), 0.5);
	// Parts out of range carry over: day 0 of March is the last day of February, the 29th in 2024,
	// and month 13 is January of the next year.
	EXPECT_EQ(ZelTime_make(2024, 3, 0, 0, 0, 0), ZelTime_make(2024, 2, 29, 0, 0, 0));
	EXPECT_EQ(ZelTime_make(2023, 13, 1, 0, 0, 0), ZelTime_make(2024, 1, 1, 0, 0, 0));
	EXPECT_EQ(ZelTime_make(2000, 12, 31, 23, 59, 59.5), -0.5);

	pinZone("Europe/Berlin");
	// Winter is UTC+1, summer UTC+2.
	EXPECT_EQ(ZelTime_make(2001, 1, 1, 1, 0, 0), 0);
	// The zone counts only at the moment of making. Noon in Berlin in July is 10:00 UTC, and the
	// stored number keeps that meaning after the zone is switched back.
	double summerNoon = ZelTime_make(2024, 7, 1, 12, 0, 0);
	pinZone("UTC");
	EXPECT_EQ(summerNoon, ZelTime_make(2024, 7, 1, 10, 0, 0));
}

TEST_F(ZelTimeTest, MakeComputesYearsBeyondThePlatformRecord)
{
	// 400 Gregorian years are 146,097 days, also where the platform cannot help.
	double a = ZelTime_make(3000000000LL, 1, 1, 0, 0, 0);
	// The year does not fit the 32-bit year of struct tm. Doubles of this size, about 9.5e16
	// seconds, lie 16 apart, so an added second would be lost. The checks can still ask for exact
	// equality because they use whole days, and 86400 is a multiple of 16.
	double b = ZelTime_make(3000000400LL, 1, 1, 0, 0, 0);
	EXPECT_TRUE(std::isfinite(a));
	EXPECT_EQ(b - a, 146097.0 * 86400);
	EXPECT_EQ(ZelTime_make(3000000000LL, 3, 1, 0, 0, 0) - a, (31 + 29) * 86400.0); // divisible by 400: a leap year
	// The following year is a common one: February has 28 days, and month 13 begins after 365
	// days. Month 0 is December of the year before, 31 days earlier.
	double c = ZelTime_make(3000000001LL, 1, 1, 0, 0, 0);
	EXPECT_EQ(c - a, 366 * 86400.0);
	EXPECT_EQ(ZelTime_make(3000000001LL, 3, 1, 0, 0, 0) - c, (31 + 28) * 86400.0);
	EXPECT_EQ(ZelTime_make(3000000001LL, 13, 1, 0, 0, 0) - c, 365 * 86400.0);
	EXPECT_EQ(ZelTime_make(3000000001LL, 0, 1, 0, 0, 0) - c, -31 * 86400.0);
}

TEST_F(ZelTimeTest, Tolerance)
{
	// With no values there is nothing to differ, so an empty list and a null list both pass.
	EXPECT_TRUE(withinTolerance({}, 1, ZelTimeUnit_Minute));
	EXPECT_TRUE(ZelTime_areEqualWithinTolerance(nullptr, 1, ZelTimeUnit_Minute));
	// The spread between the values counts, not their order: 59 seconds fit into one minute, 61 do
	// not.
	EXPECT_TRUE(withinTolerance({59, 0}, 1, ZelTimeUnit_Minute));
	EXPECT_FALSE(withinTolerance({0, 61}, 1, ZelTimeUnit_Minute));
	EXPECT_FALSE(withinTolerance({0, NAN}, 1, ZelTimeUnit_Day));
	// A negative tolerance fails even for a single value, whose spread is 0.
	EXPECT_FALSE(withinTolerance({5}, -1, ZelTimeUnit_Second));
	EXPECT_TRUE(withinTolerance({0, 1.5 * 86400}, 2, ZelTimeUnit_Day));
	EXPECT_FALSE(withinTolerance({0, 2.5 * 86400}, 2, ZelTimeUnit_Day));
	// A quarter counts as 90 days here, so 89 days are within one.
	EXPECT_TRUE(withinTolerance({0, 89 * 86400}, 1, ZelTimeUnit_Quarter));
	// A value outside the unit table counts as one second.
	EXPECT_TRUE(withinTolerance({0, 2}, 2, static_cast<ZelTimeUnit>(99)));
	EXPECT_FALSE(withinTolerance({0, 3}, 2, static_cast<ZelTimeUnit>(99)));
}

TEST_F(ZelTimeTest, TimesOfDayAcrossMidnight)
{
	// Ignoring dates, 23:59:30 and 00:00:20 are 50 seconds apart around midnight. Adding 60 makes
	// it 110, more than a minute. With dates included the two lie about a week apart.
	double lateEvening = 10 * 86400 + 23 * 3600 + 59 * 60 + 30;
	double afterMidnight = 3 * 86400 + 20;
	EXPECT_TRUE(withinTolerance({lateEvening, afterMidnight}, 1, ZelTimeUnit_Minute, true));
	EXPECT_FALSE(withinTolerance({lateEvening, afterMidnight + 60}, 1, ZelTimeUnit_Minute, true));
	EXPECT_FALSE(withinTolerance({lateEvening, afterMidnight}, 1, ZelTimeUnit_Minute, false));
	EXPECT_EQ(ZelTime_removeDate(86400 * 5 + 10), 10);
	// Removing the date keeps the sign of the time: 432010 leaves 10, but -10 stays -10 instead of
	// becoming 86390.
	EXPECT_EQ(ZelTime_removeDate(-10), -10);

	// The last argument is the time at which the day begins. With a day that starts at 20:00,
	// 22:00 is 2 hours in and 02:00 is 6 hours in, so 22:00 comes first; with a start of 0 the
	// usual order holds.
	double h22 = 22 * 3600, h02 = 2 * 3600, h20 = 20 * 3600;
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(h22, h02, h20));
	EXPECT_FALSE(ZelTime_isTimeOfDayLessThan(h02, h22, h20));
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(h02, h22, 0));
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(h22 + 7 * 86400, h02 + 3 * 86400, h20));
	// Times before 2001 have negative times of day, yet the same clock order.
	EXPECT_TRUE(ZelTime_isTimeOfDayLessThan(h22 + 7 * 86400, h02 - 3 * 86400, h20));
	// All three arguments are negative here and still mean 02:00, 22:00 and 20:00, so the answer
	// matches the one for the same clock times above.
	EXPECT_FALSE(ZelTime_isTimeOfDayLessThan(h02 - 3 * 86400, h22 - 7 * 86400, h20 - 86400));
	// -86390 is 00:00:10 on the clock and 86395 is 23:59:55, which makes 15 seconds across
	// midnight. Likewise -10 is 23:59:50, 15 seconds from 00:00:05. -43200 is noon, almost 12
	// hours away from 5.
	EXPECT_TRUE(withinTolerance({-86390, 86395}, 20, ZelTimeUnit_Second, true));
	EXPECT_TRUE(withinTolerance({-10, 5}, 20, ZelTimeUnit_Second, true));
	EXPECT_FALSE(withinTolerance({-43200, 5}, 20, ZelTimeUnit_Second, true));
}

// Both times are given as calendar parts in the case's zone rather than as numbers, so that a row
// reads the same whatever the offset from UTC.
struct RoundingCase
{
	const char *zone;
	int64_t from[6]; // year, month, day, hour, minute, second
	ZelTimeUnit unit;
	ZelRoundingMethod method;
	// The expected result, in the same order of parts as the start.
	int64_t to[6];
};

TEST_F(ZelTimeTest, RoundingTable)
{
	const ZelRoundingMethod N = ZelRoundingMethod_Nearest, D = ZelRoundingMethod_Down, U = ZelRoundingMethod_Up;
	// Nearest goes by the calendar part below the unit, not by the exact middle. A day turns up
	// from 13:00, with 12:59 still down; an hour from minute 31, with 10:30:59 still down; a year
	// from 1 July; a decade from its sixth year, so 2055 goes to 2050 and 2056 to 2060. Up leaves
	// a time on a boundary alone, while one second more moves it to the next: 2000-01-01 stays for
	// a millennium, but a second later gives 3000.
	const RoundingCase cases[] = {
		{"UTC", {2024, 5, 16, 10, 0, 0}, ZelTimeUnit_Month, N, {2024, 6, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 16, 10, 0, 0}, ZelTimeUnit_Month, D, {2024, 5, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 16, 10, 0, 0}, ZelTimeUnit_Month, U, {2024, 6, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 1, 0, 0, 0}, ZelTimeUnit_Month, U, {2024, 5, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 1, 0, 0, 0}, ZelTimeUnit_Year, U, {2025, 1, 1, 0, 0, 0}},
		{"UTC", {2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Year, U, {2000, 1, 1, 0, 0, 0}},
		{"UTC", {2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Decade, U, {2000, 1, 1, 0, 0, 0}},
		{"UTC", {2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Century, U, {2000, 1, 1, 0, 0, 0}},
		{"UTC", {2000, 1, 1, 0, 0, 0}, ZelTimeUnit_Millennium, U, {2000, 1, 1, 0, 0, 0}},
		{"UTC", {2000, 1, 1, 0, 0, 1}, ZelTimeUnit_Millennium, U, {3000, 1, 1, 0, 0, 0}},
		{"UTC", {2024, 7, 1, 0, 0, 0}, ZelTimeUnit_Year, N, {2025, 1, 1, 0, 0, 0}},
		{"UTC", {2024, 6, 30, 0, 0, 0}, ZelTimeUnit_Year, N, {2024, 1, 1, 0, 0, 0}},
		{"UTC", {2056, 1, 1, 0, 0, 0}, ZelTimeUnit_Decade, N, {2060, 1, 1, 0, 0, 0}},
		{"UTC", {2055, 1, 1, 0, 0, 0}, ZelTimeUnit_Decade, N, {2050, 1, 1, 0, 0, 0}},
		{"UTC", {2151, 1, 1, 0, 0, 0}, ZelTimeUnit_Century, N, {2200, 1, 1, 0, 0, 0}},
		{"UTC", {2024, 6, 10, 0, 0, 0}, ZelTimeUnit_Quarter, N, {2024, 7, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 10, 0, 0, 0}, ZelTimeUnit_Quarter, N, {2024, 4, 1, 0, 0, 0}},
		{"UTC", {2024, 4, 1, 0, 0, 1}, ZelTimeUnit_Quarter, U, {2024, 7, 1, 0, 0, 0}},
		{"UTC", {2024, 11, 5, 0, 0, 0}, ZelTimeUnit_Quarter, D, {2024, 10, 1, 0, 0, 0}},
		// 2024-05-15 is a Wednesday, 05-16 a Thursday, 05-19 a Sunday.
		{"UTC", {2024, 5, 15, 9, 0, 0}, ZelTimeUnit_WeekSunday, N, {2024, 5, 12, 0, 0, 0}},
		{"UTC", {2024, 5, 16, 9, 0, 0}, ZelTimeUnit_WeekSunday, N, {2024, 5, 19, 0, 0, 0}},
		{"UTC", {2024, 5, 16, 9, 0, 0}, ZelTimeUnit_WeekSunday, U, {2024, 5, 19, 0, 0, 0}},
		{"UTC", {2024, 5, 19, 0, 0, 0}, ZelTimeUnit_WeekSunday, U, {2024, 5, 19, 0, 0, 0}},
		{"UTC", {2024, 5, 19, 9, 0, 0}, ZelTimeUnit_WeekMonday, D, {2024, 5, 13, 0, 0, 0}},
		{"UTC", {2024, 5, 16, 9, 0, 0}, ZelTimeUnit_WeekMonday, N, {2024, 5, 13, 0, 0, 0}},
		{"UTC", {2024, 5, 17, 9, 0, 0}, ZelTimeUnit_WeekMonday, N, {2024, 5, 20, 0, 0, 0}},
		{"UTC", {2024, 5, 13, 0, 0, 0}, ZelTimeUnit_WeekMonday, U, {2024, 5, 13, 0, 0, 0}},
		{"UTC", {2024, 5, 31, 13, 0, 0}, ZelTimeUnit_Day, N, {2024, 6, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 31, 12, 59, 0}, ZelTimeUnit_Day, N, {2024, 5, 31, 0, 0, 0}},
		{"UTC", {2024, 5, 31, 0, 0, 1}, ZelTimeUnit_Day, U, {2024, 6, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 31, 10, 31, 0}, ZelTimeUnit_Hour, N, {2024, 5, 31, 11, 0, 0}},
		{"UTC", {2024, 5, 31, 10, 30, 59}, ZelTimeUnit_Hour, N, {2024, 5, 31, 10, 0, 0}},
		{"UTC", {2024, 5, 31, 10, 0, 1}, ZelTimeUnit_Hour, U, {2024, 5, 31, 11, 0, 0}},
		{"UTC", {2024, 5, 31, 10, 46, 0}, ZelTimeUnit_HalfHour, N, {2024, 5, 31, 11, 0, 0}},
		{"UTC", {2024, 5, 31, 10, 44, 0}, ZelTimeUnit_HalfHour, D, {2024, 5, 31, 10, 30, 0}},
		{"UTC", {2024, 5, 31, 10, 38, 0}, ZelTimeUnit_QuarterHour, N, {2024, 5, 31, 10, 45, 0}},
		{"UTC", {2024, 5, 31, 10, 37, 0}, ZelTimeUnit_QuarterHour, N, {2024, 5, 31, 10, 30, 0}},
		{"UTC", {2024, 5, 31, 10, 30, 0}, ZelTimeUnit_QuarterHour, U, {2024, 5, 31, 10, 30, 0}},
		{"UTC", {2024, 5, 31, 23, 59, 31}, ZelTimeUnit_Minute, N, {2024, 6, 1, 0, 0, 0}},
		{"UTC", {2024, 5, 31, 23, 59, 1}, ZelTimeUnit_Minute, U, {2024, 6, 1, 0, 0, 0}},
		// Daylight saving: Berlin moves from UTC+1 to UTC+2 on 2024-03-31 and
		// back on 2024-10-27; the boundaries are local.
		{"Europe/Berlin", {2024, 3, 31, 10, 0, 0}, ZelTimeUnit_Day, D, {2024, 3, 31, 0, 0, 0}},
		{"Europe/Berlin", {2024, 3, 31, 10, 0, 0}, ZelTimeUnit_Day, U, {2024, 4, 1, 0, 0, 0}},
		{"Europe/Berlin", {2024, 10, 27, 13, 0, 0}, ZelTimeUnit_Day, N, {2024, 10, 28, 0, 0, 0}},
		{"Europe/Berlin", {2024, 3, 20, 10, 0, 0}, ZelTimeUnit_Month, U, {2024, 4, 1, 0, 0, 0}},
		{"Europe/Berlin", {2024, 10, 27, 2, 40, 0}, ZelTimeUnit_Hour, D, {2024, 10, 27, 2, 0, 0}},
	};
	for (const RoundingCase &c : cases)
	{
		// The zone must be pinned before any time is made, because ZelTime_make, the rounding and
		// the summaries in the message all work in the zone in force.
		pinZone(c.zone);
		double from = ZelTime_make(c.from[0], c.from[1], c.from[2], c.from[3], c.from[4], c.from[5]);
		double expected = ZelTime_make(c.to[0], c.to[1], c.to[2], c.to[3], c.to[4], c.to[5]);
		// In the last row 02:40 occurs twice that night. The result must be 02:00 of the same pass
		// that ZelTime_make chooses, or it would be an hour off.
		double rounded = ZelTime_round(from, c.unit, c.method);
		EXPECT_EQ(rounded, expected) << c.zone << " " << takeText(ZelTime_getSummary(from)) << " unit " << c.unit
									 << " method " << c.method << " gave " << takeText(ZelTime_getSummary(rounded));
	}
}

TEST_F(ZelTimeTest, DaylightSavingDaysAreNotAlways24Hours)
{
	pinZone("Europe/Berlin");
	double springDay = ZelTime_make(2024, 3, 31, 12, 0, 0);
	// Up minus Down gives the length of the local day, 23 hours when the clock goes forward and 25
	// when it goes back. Adding a fixed 86400 to the start of the day would miss the next midnight
	// by an hour.
	EXPECT_EQ(ZelTime_round(springDay, ZelTimeUnit_Day, ZelRoundingMethod_Up) -
				  ZelTime_round(springDay, ZelTimeUnit_Day, ZelRoundingMethod_Down),
			  23 * 3600);
	double autumnDay = ZelTime_make(2024, 10, 27, 12, 0, 0);
	EXPECT_EQ(ZelTime_round(autumnDay, ZelTimeUnit_Day, ZelRoundingMethod_Up) -
				  ZelTime_round(autumnDay, ZelTimeUnit_Day, ZelRoundingMethod_Down),
			  25 * 3600);
}

TEST_F(ZelTimeTest, RoundingToTheSecondIsNumeric)
{
	// Halves go away from zero, so 10.5 gives 11 and -10.5 gives -11.
	EXPECT_EQ(ZelTime_round(10.5, ZelTimeUnit_Second, ZelRoundingMethod_Nearest), 11);
	EXPECT_EQ(ZelTime_round(-10.5, ZelTimeUnit_Second, ZelRoundingMethod_Nearest), -11);
	EXPECT_EQ(ZelTime_round(10.2, ZelTimeUnit_Second, ZelRoundingMethod_Down), 10);
	EXPECT_EQ(ZelTime_round(10.2, ZelTimeUnit_Second, ZelRoundingMethod_Up), 11);
	// An unknown method or unit leaves the time as it is, fraction included, instead of failing
	// with NaN.
	EXPECT_EQ(ZelTime_round(10.2, ZelTimeUnit_Second, static_cast<ZelRoundingMethod>(7)), 10.2);
	EXPECT_EQ(ZelTime_round(10.2, static_cast<ZelTimeUnit>(14), ZelRoundingMethod_Up), 10.2);
	EXPECT_TRUE(std::isnan(ZelTime_round(NAN, ZelTimeUnit_Second, ZelRoundingMethod_Up)));
}

TEST_F(ZelTimeTest, TimeUnitEnumeration)
{
	// Names must match exactly in lower case, with hyphens between words. "Second" with a capital
	// is therefore unknown and, like a number, falls back to the millennium; writing an unknown
	// value falls back the same way.
	EXPECT_EQ(readJson("\"Second\"", ZelTimeUnit_makeFromJson), ZelTimeUnit_Millennium);
	EXPECT_EQ(readJson("13", ZelTimeUnit_makeFromJson), ZelTimeUnit_Millennium);
	EXPECT_EQ(readJson("\"week-monday\"", ZelTimeUnit_makeFromJson), ZelTimeUnit_WeekMonday);
	EXPECT_EQ(jsonText(ZelTimeUnit_getJson(static_cast<ZelTimeUnit>(99))), "\"millennium\"");
	EXPECT_EQ(takeText(ZelTimeUnit_getSummary(ZelTimeUnit_WeekSunday)), "Week (Sunday\u2013Saturday)");
	EXPECT_EQ(takeText(ZelTimeUnit_getString(ZelTimeUnit_QuarterHour)), "\"quarter-hour\"");
	// Less means shorter, although the numeric values run from the longest unit to the shortest.
	EXPECT_TRUE(ZelTimeUnit_isLessThan(ZelTimeUnit_Second, ZelTimeUnit_Minute));
	EXPECT_FALSE(ZelTimeUnit_isLessThan(ZelTimeUnit_Minute, ZelTimeUnit_Second));
	// Both weeks last 604800 seconds, so length alone cannot order them. The higher value goes
	// first, which gives sorting one definite result.
	EXPECT_TRUE(ZelTimeUnit_isLessThan(ZelTimeUnit_WeekMonday, ZelTimeUnit_WeekSunday));

	// These are nominal lengths: a month of 30 days, a quarter of 90 and a year of 365 with no
	// leap days. The position in the array is the unit's value, so the order matters.
	const int64_t seconds[] = {31536000000, 3153600000, 315360000, 31536000, 7776000, 2592000, 604800,
							   604800,      86400,      3600,      1800,     900,     60,      1};
	for (uint32_t unit = 0; unit < 14; ++unit)
		EXPECT_EQ(ZelTimeUnit_getSeconds(static_cast<ZelTimeUnit>(unit)), seconds[unit]) << unit;
	// The fallback of one second is what makes an unknown unit count as seconds in the tolerance
	// test.
	EXPECT_EQ(ZelTimeUnit_getSeconds(static_cast<ZelTimeUnit>(14)), 1);

	// Allowed values come in value order; sorting puts the shortest unit first.
	ZelList_ZelTimeUnit units = ZelTimeUnit_getAllowedValues();
	ZelList_ZelTimeUnit_retain(units);
	ASSERT_EQ(ZelListGetCount_ZelTimeUnit(units), 14u);
	// List positions start at 1 and unit values at 0, hence the i - 1.
	for (uint64_t i = 1; i <= 14; ++i)
		EXPECT_EQ(ZelListGetValue_ZelTimeUnit(units, i), i - 1);
	// Sorting changes the list in place. Position 1 then holds 13, the second, and position 14
	// holds 0, the millennium.
	ZelListSort_ZelTimeUnit(units);
	for (uint64_t i = 1; i <= 14; ++i)
		EXPECT_EQ(ZelListGetValue_ZelTimeUnit(units, i), 14 - i);
	ZelList_ZelTimeUnit_release(units);
}

TEST_F(ZelTimeTest, TimeListHoldsDoubles)
{
	// A null list reads as empty, and a value taken from it is 0.
	EXPECT_EQ(ZelListGetCount_ZelTime(nullptr), 0u);
	EXPECT_EQ(ZelListGetValue_ZelTime(nullptr, 1), 0);
	ZelList_ZelTime list = makeTimes({5.5, -2, 7});
	ZelList_ZelTime_retain(list);
	// Positions are clamped to the list: 0 reads the first value and 9 the last of three.
	EXPECT_EQ(ZelListGetValue_ZelTime(list, 0), 5.5);
	EXPECT_EQ(ZelListGetValue_ZelTime(list, 9), 7);
	ZelListSort_ZelTime(list);
	EXPECT_EQ(ZelListGetValue_ZelTime(list, 1), -2);
	// The list is written as JSON and read back, so the comparison covers both directions at once.
	std::string json = takeText(ZelList_ZelTime_getString(list));
	ZelList_ZelTime back = readJson(json.c_str(), ZelList_ZelTime_makeFromJson);
	ZelList_ZelTime_retain(back);
	EXPECT_TRUE(ZelList_ZelTime_areEqual(list, back)) << json;
	ZelList_ZelTime_release(back);
	ZelList_ZelTime_release(list);
	EXPECT_NE(std::string(ZelList_ZelTime__moduleDetails).find("\"Date-Time List\""), std::string::npos);
}

// Formats and parsing ---------------------------------------------------------------

TEST_F(ZelTimeTest, FormatsInEnUs)
{
	double time = ZelTime_make(2024, 3, 5, 14, 7, 9);
	// The position in the array is the format's value, so a new format needs its text at the
	// matching place. Days in the formats with month names are padded with a space, which explains
	// the two spaces before the 5.
	const char *expected[] = {
		"2024-03-05 14:07:09Z",
		"03/05/2024 02:07:09 PM",
		"03/05/2024 14:07:09",
		"Mar  5, 2024 02:07:09 PM",
		"Mar  5, 2024 14:07:09",
		"Tuesday, March  5, 2024 02:07:09 PM",
		"Tuesday, March  5, 2024 14:07:09",
		"03/05/2024",
		"Mar  5, 2024",
		"Tuesday, March  5, 2024",
		"02:07:09 PM",
		"14:07:09",
	};
	for (uint32_t format = 0; format < 12; ++format)
		EXPECT_EQ(takeNewText(ZelTime_format(time, static_cast<ZelTimeFormat>(format))), expected[format]) << format;
	// 12 is one past the last format and gives no text.
	EXPECT_EQ(takeNewText(ZelTime_format(time, static_cast<ZelTimeFormat>(12))), "<NULL>");
}

TEST_F(ZelTimeTest, FormatZeroIsUtcWhateverTheZone)
{
	pinZone("America/New_York");
	EXPECT_EQ(takeNewText(ZelTime_format(0, ZelTimeFormat_Iso)), "2001-01-01 00:00:00Z");
	// New York is 5 hours behind UTC in January, so the same moment is 19:00 on the evening
	// before. Only the first format ignores the zone.
	EXPECT_EQ(takeNewText(ZelTime_format(0, ZelTimeFormat_Time24)), "19:00:00");
}

TEST_F(ZelTimeTest, FormatsInTheCLocaleAndInGerman)
{
	double time = ZelTime_make(2024, 3, 5, 14, 7, 9);
	// A zero locale means the C locale, whose own date form has a two-digit year, unlike the en_US
	// text 03/05/2024. The names of months and days are still English.
	EXPECT_EQ(takeNewText(ZelTime_formatWithLocale(ZelTimeFormat_Date24, (locale_t)0, time)), "03/05/24 14:07:09");
	EXPECT_EQ(takeNewText(ZelTime_formatWithLocale(ZelTimeFormat_Date12, (locale_t)0, time)), "03/05/24 02:07:09 PM");
	EXPECT_EQ(takeNewText(ZelTime_formatWithLocale(ZelTimeFormat_LongDate, (locale_t)0, time)), "Tuesday, March  5, 2024");

	// newlocale gives zero when the locale is not installed. The skip also leaves the function, so
	// the lines after it can rely on a real locale.
	locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", (locale_t)0);
	if (!german)
		GTEST_SKIP() << "this machine lacks de_DE.UTF-8 (tools/install-deps.sh makes it)";
	EXPECT_EQ(takeNewText(ZelTime_formatWithLocale(ZelTimeFormat_Date24, german, time)), "05.03.2024 14:07:09");
	// The month name comes from the locale, but the order of month, day and year stays the same as
	// in English.
	EXPECT_EQ(takeNewText(ZelTime_formatWithLocale(ZelTimeFormat_MediumDate, german, time)), "M\u00e4r  5, 2024");
	// German has no 12-hour pattern of its own: the standard one stands in.
	std::string twelveHour = takeNewText(ZelTime_formatWithLocale(ZelTimeFormat_Time12, german, time));
	// rfind with position 0 matches only at the start, so the check leaves open what follows the
	// digits.
	EXPECT_EQ(twelveHour.rfind("02:07:09", 0), 0u) << twelveHour;
	freelocale(german);
}

TEST_F(ZelTimeTest, Iso8601)
{
	// The offset is part of each text, so the local zone must make no difference; a reader that
	// used local time would fail in two of the three.
	for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York"})
	{
		pinZone(zone);
		EXPECT_EQ(ZelTime_makeFromISO8601("2001-01-01T00:00:00Z"), 0) << zone;
		EXPECT_EQ(ZelTime_makeFromISO8601("2001-01-01T00:00:00Z \n"), 0) << zone;
		EXPECT_EQ(ZelTime_makeFromISO8601("2001-01-01 00:00:10Z"), 10) << zone;
		EXPECT_EQ(ZelTime_makeFromISO8601("2001-01-02T00:00:00+00:00"), 86400) << zone;
		EXPECT_EQ(ZelTime_makeFromISO8601("2001-01-01 00:01:00+00:00"), 60) << zone;
	}
	// Only Z and +00:00 are accepted as offsets. A missing offset, +01:00 and letters after the
	// end give NaN, while white space after the end is allowed above.
	for (const char *text : {"2001-01-01T00:00:00Zx", "", "2001-01-01T00:00:00", "2001-01-01T00:00:00+01:00", "garbage"})
		EXPECT_TRUE(std::isnan(ZelTime_makeFromISO8601(text))) << text;
	EXPECT_TRUE(std::isnan(ZelTime_makeFromISO8601(nullptr)));
}

TEST_F(ZelTimeTest, Rfc822AcceptsOnlyKnownZoneNames)
{
	// The offset is subtracted: 01:00 at +0100 is midnight UTC, and 00:00 at -0130 is 01:30 UTC,
	// or 5400 seconds.
	EXPECT_EQ(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 01:00:00 +0100"), 0);
	EXPECT_EQ(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 00:00:00 -0130"), 5400);
	// The seconds may be left out when the zone is given by name, and a space at the end does no
	// harm.
	EXPECT_EQ(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 00:00 GMT"), 0);
	EXPECT_EQ(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 00:02 UTC "), 120);

	pinZone("Europe/Berlin");
	EXPECT_EQ(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 01:00 CET"), 0);
	// The summer name has its own offset: 12:00 CEST is 10:00 UTC, where CET would give 11:00.
	double summer = ZelTime_makeFromRFC822("Sun, 01 Jul 2001 12:00 CEST");
	EXPECT_EQ(summer, ZelTime_makeFromISO8601("2001-07-01T10:00:00Z"));
	// Not GMT, UTC or a name of the local zone: no match.
	for (const char *text : {"Mon, 01 Jan 2001 01:00 PST", "Mon, 01 Jan 2001 01:00 Banana", "Mon, 01 Jan 2001 01:00 ",
							 "Mon, 01 Jan 2001 01:00 CET x"})
		EXPECT_TRUE(std::isnan(ZelTime_makeFromRFC822(text))) << text;

	pinZone("America/New_York");
	EXPECT_EQ(ZelTime_makeFromRFC822("Sun, 31 Dec 2000 19:00 EST"), 0);
	// CET was accepted while Berlin was pinned and fails here, because the accepted names follow
	// the current zone.
	EXPECT_TRUE(std::isnan(ZelTime_makeFromRFC822("Mon, 01 Jan 2001 01:00 CET")));
}

/// Formats `time` in each format and reads it back in the current user locale.
void expectRoundTrips(double time)
{
	// Formats with a date and a time of day give the time back to the second.
	for (uint32_t format : {0, 1, 2, 3, 4, 5, 6})
	{
		// Nothing tells the reader which format was used; it must find out from the text alone.
		// The time must be a whole second, since these formats carry no fraction.
		std::string text = takeNewText(ZelTime_format(time, static_cast<ZelTimeFormat>(format)));
		EXPECT_EQ(ZelTime_makeFromUnknownFormat(text.c_str()), time) << format << " " << text;
	}
	// Dates alone give local midnight.
	double midnight = ZelTime_round(time, ZelTimeUnit_Day, ZelRoundingMethod_Down);
	for (uint32_t format : {7, 8, 9})
	{
		std::string text = takeNewText(ZelTime_format(time, static_cast<ZelTimeFormat>(format)));
		EXPECT_EQ(ZelTime_makeFromUnknownFormat(text.c_str()), midnight) << format << " " << text;
	}
	// A time of day alone falls on 1 January 2000.
	for (uint32_t format : {10, 11})
	{
		std::string text = takeNewText(ZelTime_format(time, static_cast<ZelTimeFormat>(format)));
		// The 14, 7 and 9 are fixed, so a caller must pass a time that is 14:07:09 in the current
		// zone.
		EXPECT_EQ(ZelTime_makeFromUnknownFormat(text.c_str()), ZelTime_make(2000, 1, 1, 14, 7, 9)) << format << " " << text;
	}
}

TEST_F(ZelTimeTest, UnknownFormatReadsTheLocalesOwnFormsInEnUs)
{
	pinZone("Europe/Berlin");
	// In July Berlin is 2 hours ahead of UTC, so treating the Z of the first format as local time
	// would show up as a difference. Day 5 of month 7 also reveals any exchange of day and month.
	expectRoundTrips(ZelTime_make(2024, 7, 5, 14, 7, 9));
	// A two-digit year is read as well, although en_US itself writes four digits.
	EXPECT_EQ(ZelTime_makeFromUnknownFormat("07/05/24 14:07:09"), ZelTime_make(2024, 7, 5, 14, 7, 9));
	EXPECT_TRUE(std::isnan(ZelTime_makeFromUnknownFormat("next Tuesday")));
	EXPECT_TRUE(std::isnan(ZelTime_makeFromUnknownFormat("")));
}

TEST_F(ZelTimeTest, UnknownFormatInTheCLocale)
{
	// A user locale this machine doesn't have leaves the C library in "C".
	pinLocale("qq_QQ");
	double time = ZelTime_make(2024, 7, 5, 14, 7, 9);
	// The two-digit year proves that the C locale is really in force before the round trips run.
	EXPECT_EQ(takeNewText(ZelTime_format(time, ZelTimeFormat_Date24)), "07/05/24 14:07:09");
	expectRoundTrips(time);
}

TEST_F(ZelTimeTest, UnknownFormatInGerman)
{
	// This locale is made only to find out whether the machine has it and is freed at once; the
	// reading below uses the pinned user locale instead.
	locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", (locale_t)0);
	if (!german)
		GTEST_SKIP() << "this machine lacks de_DE.UTF-8 (tools/install-deps.sh makes it)";
	freelocale(german);
	pinLocale("de_DE");
	// With points the day comes first, so 05.07. is 5 July and not 7 May.
	EXPECT_EQ(ZelTime_makeFromUnknownFormat("05.07.2024 14:07:09"), ZelTime_make(2024, 7, 5, 14, 7, 9));
	// German names of days and months are understood in the English order of parts, and a date
	// without a time gives local midnight.
	EXPECT_EQ(ZelTime_makeFromUnknownFormat("Freitag, Juli  5, 2024"), ZelTime_make(2024, 7, 5, 0, 0, 0));
}

}
