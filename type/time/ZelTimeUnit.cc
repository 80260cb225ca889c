#include "ZelTimeUnit.h"

#include "ZelList_ZelTimeUnit.h"

namespace
{
const zel::type::EnumerationValue timeUnits[] = {
	{ZelTimeUnit_Millennium, "millennium", "Millennium"},
	{ZelTimeUnit_Century, "century", "Century"},
	{ZelTimeUnit_Decade, "decade", "Decade"},
	{ZelTimeUnit_Year, "year", "Year"},
	{ZelTimeUnit_Quarter, "quarter", "Quarter"},
	{ZelTimeUnit_Month, "month", "Month"},
	{ZelTimeUnit_WeekSunday, "week-sunday", "Week (Sunday\u2013Saturday)"},
	{ZelTimeUnit_WeekMonday, "week-monday", "Week (Monday\u2013Sunday)"},
	{ZelTimeUnit_Day, "day", "Day"},
	{ZelTimeUnit_Hour, "hour", "Hour"},
	{ZelTimeUnit_HalfHour, "half-hour", "Half Hour"},
	{ZelTimeUnit_QuarterHour, "quarter-hour", "Quarter Hour"},
	{ZelTimeUnit_Minute, "minute", "Minute"},
	{ZelTimeUnit_Second, "second", "Second"},
};

constexpr int64_t day = 86400;
constexpr int64_t year = 365 * day;
}

ZEL_ENUMERATION_DEFINE(ZelTimeUnit, zel::type::Enumeration(timeUnits, ZelTimeUnit_Millennium))
ZEL_TYPE_MODULE_DETAILS(ZelTimeUnit, "Time Unit", "A delineation of time.", "[]", "[\"ZelList_ZelTimeUnit\"]")

extern "C" int64_t ZelTimeUnit_getSeconds(ZelTimeUnit unit)
{
	switch (unit)
	{
	case ZelTimeUnit_Millennium: return 1000 * year;
	case ZelTimeUnit_Century: return 100 * year;
	case ZelTimeUnit_Decade: return 10 * year;
	case ZelTimeUnit_Year: return year;
	case ZelTimeUnit_Quarter: return 90 * day;
	case ZelTimeUnit_Month: return 30 * day;
	case ZelTimeUnit_WeekSunday:
	case ZelTimeUnit_WeekMonday: return 7 * day;
	case ZelTimeUnit_Day: return day;
	case ZelTimeUnit_Hour: return 3600;
	case ZelTimeUnit_HalfHour: return 1800;
	case ZelTimeUnit_QuarterHour: return 900;
	case ZelTimeUnit_Minute: return 60;
	case ZelTimeUnit_Second: return 1;
	}
	return 1;
}

extern "C" bool ZelTimeUnit_areEqual(ZelTimeUnit a, ZelTimeUnit b)
{
	return static_cast<uint32_t>(a) == static_cast<uint32_t>(b);
}

extern "C" bool ZelTimeUnit_isLessThan(ZelTimeUnit a, ZelTimeUnit b)
{
	return static_cast<uint32_t>(a) > static_cast<uint32_t>(b);
}
