#pragma once
/**
 * ZelTimeUnit: the calendar and clock units by which times are rounded and
 * compared. An enumeration of the value-type convention (ZelEnumeration.h);
 * default millennium; a value outside the table reads as millennium in JSON
 * and summary and as 1 second in ZelTimeUnit_getSeconds.
 *
 * Its order runs from the shortest unit to the longest (second first,
 * millennium last): the reverse of the numeric order of the values.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelTimeUnit : uint32_t
{
	ZelTimeUnit_Millennium = 0,  ///< "millennium", "Millennium"
	ZelTimeUnit_Century = 1,     ///< "century", "Century"
	ZelTimeUnit_Decade = 2,      ///< "decade", "Decade"
	ZelTimeUnit_Year = 3,        ///< "year", "Year"
	ZelTimeUnit_Quarter = 4,     ///< "quarter", "Quarter"
	ZelTimeUnit_Month = 5,       ///< "month", "Month"
	ZelTimeUnit_WeekSunday = 6,  ///< "week-sunday", "Week (Sunday–Saturday)"
	ZelTimeUnit_WeekMonday = 7,  ///< "week-monday", "Week (Monday–Sunday)"
	ZelTimeUnit_Day = 8,         ///< "day", "Day"
	ZelTimeUnit_Hour = 9,        ///< "hour", "Hour"
	ZelTimeUnit_HalfHour = 10,   ///< "half-hour", "Half Hour"
	ZelTimeUnit_QuarterHour = 11, ///< "quarter-hour", "Quarter Hour"
	ZelTimeUnit_Minute = 12,     ///< "minute", "Minute"
	ZelTimeUnit_Second = 13,     ///< "second", "Second"
};

ZEL_ENUMERATION_DECLARE(ZelTimeUnit)

extern "C" {

/// The unit's nominal length in seconds: a year is 365 days, a month 30 days,
/// a quarter 90 days; a value outside the table gives 1.
int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit);
bool ZelTimeUnit_areEqual(ZelTimeUnit a, ZelTimeUnit b);
/// True when `a` is the shorter unit, that is when a's value is greater than b's.
bool ZelTimeUnit_isLessThan(ZelTimeUnit a, ZelTimeUnit b);

}
