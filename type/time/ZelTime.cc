/*
 * Converts a time, held as a double of seconds from the start of 2001 in UTC, to and from calendar
 * parts and text, and compares and rounds such times. Most paths pass through Unix seconds and the
 * C library's local zone: one function splits a time into parts, another joins parts into a time,
 * and rounding splits, adjusts and joins again. Formatting and the parser for unknown formats
 * share one numbered set of patterns. Parsing tries its patterns in order and takes the first that
 * fits the whole text. NaN stands for a time that couldn't be made.
 */
#include "ZelTime.h"

#include "ZelList_ZelTime.h"
#include "ZelLocale.h"

#include <langinfo.h>
#include <sys/time.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

ZEL_TYPE_MODULE_DETAILS(ZelTime, "Date-Time", "A date and time.", "[]", "[\"ZelText\",\"ZelTimeUnit\",\"ZelList_ZelTime\"]")

namespace
{
// The Unix time of 2001-01-01 00:00 UTC, 11323 days of 86400 seconds. Add it to get from a ZelTime
// to Unix time, subtract it to get back.
constexpr double referenceUnixTime = 978307200.0;
constexpr double secondsPerDay = 86400.0;

/// The whole Unix seconds of a time: truncated toward zero, saturated. NaN gives false.
bool unixSeconds(ZelTime time, time_t *seconds)
{
	if (std::isnan(time))
		return false;
	*seconds = static_cast<time_t>(zel::type::saturateToInt64(std::trunc(time + referenceUnixTime)));
	return true;
}

/// Days from 1970-01-01 to the first of the month (any year, month 1 to 12), in double.
double daysFromCivil(double year, int64_t month, int64_t day)
{
	// Counts the year from March so that the leap day ends it.
	double y = month <= 2 ? year - 1 : year;
	// Splits off whole 400-year cycles. Rounding down rather than toward zero keeps the year
	// within the cycle at 0 to 399 for negative years too.
	double era = std::floor(y / 400);
	double yearOfEra = y - era * 400;
	int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
	// The integer division gives the days before a month in a year that starts in March: 31 for
	// April (155 / 5), 61 for May (308 / 5).
	double dayOfYear = std::floor((153 * monthFromMarch + 2) / 5) + static_cast<double>(day) - 1;
	double dayOfEra = yearOfEra * 365 + std::floor(yearOfEra / 4) - std::floor(yearOfEra / 100) + dayOfYear;
	// A cycle has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
	// 2001-01-01 the year is 2000, the cycle 5 and the day 306: 730485 + 306 - 719468 = 11323.
	return era * 146097 + dayOfEra - 719468;
}

bool fitsInt32(int64_t value)
{
	return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Formats -------------------------------------------------------------------

/// The locale's time patterns, mended where the C library's data is unusable:
/// a "24-hour" pattern that is really 12-hour (en_US gives "%r") becomes
/// "%H:%M:%S", an empty one too, and an empty 12-hour pattern "%I:%M:%S %p".
std::string timePattern24(locale_t locale)
{
	std::string pattern = nl_langinfo_l(T_FMT, locale);
	if (pattern.empty() || pattern.find("%r") != std::string::npos || pattern.find("%I") != std::string::npos ||
		pattern.find("%l") != std::string::npos || pattern.find("%p") != std::string::npos ||
		pattern.find("%P") != std::string::npos)
		return "%H:%M:%S";
	return pattern;
}

std::string timePattern12(locale_t locale)
{
	std::string pattern = nl_langinfo_l(T_FMT_AMPM, locale);
	if (pattern.empty())
		return "%I:%M:%S %p";
	return pattern;
}

/// The pattern of `format`, or an empty string outside 0 to 11.
std::string ZelTime_stringForFormat(uint32_t format, locale_t locale)
{
	// nl_langinfo_l needs a real locale, so a null one is replaced before any pattern is read.
	if (!locale)
		locale = zel::type::posixLocale();
	const std::string mediumDate = "%b %e, %Y";
	const std::string longDate = "%A, %B %e, %Y";
	// Callers depend on these numbers. From 1 to 6 the odd ones take the 12-hour clock and the
	// even ones the 24-hour clock; 7 to 9 are dates alone, 10 and 11 times alone.
	switch (format)
	{
	case 0: return "%Y-%m-%d %H:%M:%SZ";
	case 1: return std::string(nl_langinfo_l(D_FMT, locale)) + " " + timePattern12(locale);
	case 2: return std::string(nl_langinfo_l(D_FMT, locale)) + " " + timePattern24(locale);
	case 3: return mediumDate + " " + timePattern12(locale);
	case 4: return mediumDate + " " + timePattern24(locale);
	case 5: return longDate + " " + timePattern12(locale);
	case 6: return longDate + " " + timePattern24(locale);
	case 7: return nl_langinfo_l(D_FMT, locale);
	case 8: return mediumDate;
	case 9: return longDate;
	case 10: return timePattern12(locale);
	case 11: return timePattern24(locale);
	}
	return std::string();
}

/// The pattern with every "Y" made "y" (two-digit years).
std::string ZelTime_changeTo2DigitYear(std::string pattern)
{
	// "%m/%d/%Y" becomes "%m/%d/%y".
	for (char &c : pattern)
		if (c == 'Y')
			c = 'y';
	return pattern;
}

// Parsing -------------------------------------------------------------------

bool isAsciiSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// How the parsed fields become a time.
enum class Zone
{
	Local,         ///< local time, daylight saving as the zone has it then
	LocalStandard, ///< local standard time
	LocalDaylight, ///< local daylight-saving time
	Utc,
	Offset, ///< UTC minus the parsed offset (tm_gmtoff)
};

bool endsWith(const std::string &text, const char *suffix)
{
	size_t n = strlen(suffix);
	return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

/// Parses `text` with one pattern. "%Z" is read here rather than by strptime
/// (which would take any word): only GMT, UTC and the local zone's two
/// abbreviations are names of a zone.
bool parseWithPattern(const char *text, const std::string &pattern, struct tm *fields, Zone *zone)
{
	*fields = {};
	*zone = Zone::Local;
	// strptime matches a literal "Z" or "+00:00" as mere text and records no zone for it, so the
	// pattern's ending has to say that the fields are UTC.
	bool literalUtc = (endsWith(pattern, "Z") && !endsWith(pattern, "%Z")) || endsWith(pattern, "+00:00");
	bool hasOffset = false;

	const char *rest = text;
	size_t pieceStart = 0;
	// Runs one step past the end so that the piece after the last zone name is parsed as well.
	for (size_t i = 0; i <= pattern.size(); ++i)
	{
		bool atZoneName = i + 1 < pattern.size() && pattern[i] == '%' && pattern[i + 1] == 'Z';
		if (i < pattern.size() && !atZoneName)
		{
			// Steps over a "%" together with its letter. Without this, the second "%" of "%%Z"
			// would look like the start of a zone name.
			if (pattern[i] == '%' && i + 1 < pattern.size())
			{
				if (pattern[i + 1] == 'z')
					hasOffset = true;
				++i;
			}
			continue;
		}
		std::string piece = pattern.substr(pieceStart, i - pieceStart);
		if (!piece.empty())
		{
			// Each piece goes on where the one before stopped and fills the same fields. "%a, %d
			// %b %Y %R %Z" is one piece up to the zone name, which is then read by hand.
			rest = strptime(rest, piece.c_str(), fields);
			if (!rest)
				return false;
		}
		if (!atZoneName)
			break;

		while (isAsciiSpace(*rest))
			++rest;
		const char *wordStart = rest;
		while (*rest && !isAsciiSpace(*rest))
			++rest;
		std::string word(wordStart, rest);
		// Fills tzname from the zone settings; the comparisons below need it.
		tzset();
		// Tested before the local names, so "GMT" means UTC even where it is also the local zone's
		// abbreviation.
		if (word == "GMT" || word == "UTC")
			*zone = Zone::Utc;
		else if (!word.empty() && tzname[0] && word == tzname[0])
			*zone = Zone::LocalStandard;
		else if (!word.empty() && tzname[1] && word == tzname[1])
			*zone = Zone::LocalDaylight;
		else
			return false;
		// The next piece starts after the two characters of "%Z".
		pieceStart = i + 2;
		++i;
	}
	while (isAsciiSpace(*rest))
		++rest;
	// Text left over means no match. Otherwise a pattern for a date alone would accept a date
	// followed by anything.
	if (*rest)
		return false;

	// A numeric offset wins over a zone name or a literal ending.
	if (hasOffset)
		*zone = Zone::Offset;
	else if (literalUtc)
		*zone = Zone::Utc;
	return true;
}

/// The first pattern that matches, as a time; NaN when none does.
ZelTime ZelTime_makeFromFormats(ZelText text, const std::vector<std::string> &patterns)
{
	if (ZelText_isEmpty(text))
		return NAN;
	for (const std::string &pattern : patterns)
	{
		struct tm fields;
		Zone zone;
		if (!parseWithPattern(text, pattern, &fields, &zone))
			continue;
		if (fields.tm_year == 0)
		{
			// No year in the pattern: the year 2000; a pattern without a date
			// (a time of day alone) gives 1 January rather than the day before.
			fields.tm_year = 100;
			if (fields.tm_mday == 0)
				fields.tm_mday = 1;
		}
		time_t unix = 0;
		switch (zone)
		{
		case Zone::Utc: unix = timegm(&fields); break;
		case Zone::Offset:
		{
			// Read before timegm, which normalises the fields and overwrites the offset. For 12:00
			// +0200, timegm takes 12:00 as UTC, and subtracting 7200 gives 10:00 UTC.
			long offset = fields.tm_gmtoff;
			unix = timegm(&fields) - offset;
			break;
		}
		case Zone::LocalStandard:
			// States which clock the text was written in instead of letting mktime decide by date.
			// Noon with the standard abbreviation in summer is therefore a later moment than noon
			// in daylight-saving time.
			fields.tm_isdst = 0;
			unix = mktime(&fields);
			break;
		case Zone::LocalDaylight:
			fields.tm_isdst = 1;
			unix = mktime(&fields);
			break;
		case Zone::Local:
			fields.tm_isdst = -1;
			unix = mktime(&fields);
			break;
		}
		return static_cast<double>(unix) - referenceUnixTime;
	}
	return NAN;
}

/// The time of day in [0, 86400): ZelTime_removeDate is negative before 2001,
/// which would break the clock comparisons across the reference date.
double timeOfDay(ZelTime time)
{
	// fmod keeps the sign of the time: -3600, an hour before the reference date, gives -3600 here
	// and 82800 after the correction. The day runs from midnight UTC.
	double seconds = std::fmod(time, secondsPerDay);
	return seconds < 0 ? seconds + secondsPerDay : seconds;
}

// Tolerance -----------------------------------------------------------------

template <typename Transform, typename Differs>
bool areEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit unit, Transform transform, Differs differs)
{
	// The first pass finds the smallest value and refuses NaN; the second holds each value against
	// that smallest one, not against its neighbour. With a limit of 5, the values 0, 4 and 8 are
	// unequal because 8 is too far from 0. An empty list counts as equal.
	uint64_t count = ZelListGetCount_ZelTime(times);
	double minimum = std::numeric_limits<double>::infinity();
	for (uint64_t i = 1; i <= count; ++i)
	{
		double value = transform(ZelListGetValue_ZelTime(times, i));
		if (std::isnan(value))
			return false;
		if (value < minimum)
			minimum = value;
	}
	double limit = tolerance * static_cast<double>(ZelTimeUnit_getSeconds(unit));
	for (uint64_t i = 1; i <= count; ++i)
		if (differs(transform(ZelListGetValue_ZelTime(times, i)), minimum, limit))
			return false;
	return true;
}
}

// Value-type convention ---------------------------------------------------------

extern "C" ZelTime ZelTime_makeFromJson(json_object *json)
{
	return json_object_get_double(json);
}

extern "C" json_object *ZelTime_getJson(ZelTime time)
{
	return json_object_new_double(time);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelTime)

extern "C" char *ZelTime_getSummary(ZelTime time)
{
	int64_t year, month, day, hour, minute;
	double second;
	if (!ZelTime_getComponents(time, &year, nullptr, &month, &day, nullptr, nullptr, &hour, &minute, &second))
		return zel::type::copyText("Unknown");
	// Local time. The seconds are padded to two digits and carry two decimals, so 7.5 reads
	// "07.50".
	return zel::type::formatText("%04lld-%02lld-%02lld %02lld:%02lld:%05.02f", static_cast<long long>(year),
								 static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(hour),
								 static_cast<long long>(minute), second);
}

extern "C" bool ZelTime_areEqual(ZelTime a, ZelTime b)
{
	return a == b;
}

extern "C" bool ZelTime_isLessThan(ZelTime a, ZelTime b)
{
	return a < b;
}

extern "C" void ZelTime_retain(ZelTime)
{
}

extern "C" void ZelTime_release(ZelTime)
{
}

// Calendar ----------------------------------------------------------------------

extern "C" ZelTime ZelTime_getCurrent(void)
{
	struct timeval now;
	gettimeofday(&now, nullptr);
	// Taking the reference off the whole seconds first keeps the sum smaller, so the double has
	// more precision left for the microseconds.
	return (static_cast<double>(now.tv_sec) - referenceUnixTime) + static_cast<double>(now.tv_usec) / 1000000.0;
}

extern "C" bool ZelTime_getComponents(ZelTime time, int64_t *year, int64_t *dayOfYear, int64_t *month, int64_t *dayOfMonth,
									  int64_t *week, uint32_t *dayOfWeek, int64_t *hour, int64_t *minute, double *second)
{
	time_t seconds;
	if (!unixSeconds(time, &seconds))
		return false;
	struct tm local;
	// Fails when the year doesn't fit the record's int, so an extremely distant time gives false
	// like NaN does.
	if (!localtime_r(&seconds, &local))
		return false;

	if (year)
		*year = static_cast<int64_t>(local.tm_year) + 1900;
	if (dayOfYear)
		*dayOfYear = local.tm_yday + 1;
	if (month)
		*month = local.tm_mon + 1;
	if (dayOfMonth)
		*dayOfMonth = local.tm_mday;
	if (week)
	{
		// The record has no week, so strftime supplies the ISO 8601 week as two digits. The first
		// days of January can belong to week 52 or 53 of the year before, while the year given out
		// above stays the calendar year.
		char weekText[3] = {};
		strftime_l(weekText, sizeof weekText, "%V", &local, zel::type::posixLocale());
		*week = atoi(weekText);
	}
	// 0 is Sunday; the week cases of ZelTime_round count on it.
	if (dayOfWeek)
		*dayOfWeek = static_cast<uint32_t>(local.tm_wday);
	if (hour)
		*hour = local.tm_hour;
	if (minute)
		*minute = local.tm_min;
	// Taken from the time itself because the record holds whole seconds only. Before the reference
	// date the remainder is negative and is turned around: -0.5 gives 59.5.
	if (second)
		*second = time >= 0 ? std::fmod(time, 60.0) : std::fmod(60.0 + std::fmod(time, 60.0), 60.0);
	return true;
}

extern "C" ZelTime ZelTime_make(int64_t year, int64_t month, int64_t dayOfMonth, int64_t hour, int64_t minute, double second)
{
	// Parts that don't fit the platform's record would be cut; they go the computed way.
	bool fits = year > std::numeric_limits<int64_t>::min() + 1900 && fitsInt32(year - 1900) &&
				month > std::numeric_limits<int64_t>::min() && fitsInt32(month - 1) && fitsInt32(dayOfMonth) &&
				fitsInt32(hour) && fitsInt32(minute);
	if (fits)
	{
		struct tm fields = {};
		fields.tm_year = static_cast<int>(year - 1900);
		fields.tm_mon = static_cast<int>(month - 1);
		fields.tm_mday = static_cast<int>(dayOfMonth);
		fields.tm_hour = static_cast<int>(hour);
		fields.tm_min = static_cast<int>(minute);
		// The seconds stay out of the record and are added to the result, which keeps their
		// fraction.
		fields.tm_sec = 0;
		fields.tm_isdst = -1;
		// mktime carries parts beyond their range: month 13 is January of the next year, day 0 the
		// last day of the month before. ZelTime_round relies on this.
		time_t unix = mktime(&fields);
		// -1 is how mktime reports failure; the computed way below then takes over.
		if (unix != static_cast<time_t>(-1))
			return (static_cast<double>(unix) - referenceUnixTime) + second;
	}

	// Computed: the proleptic Gregorian calendar, months beyond 1 to 12 carried
	// into the year, at the local zone's offset of this moment.
	double wholeYear = static_cast<double>(year);
	// Month 0 gives index 11 (December) with -1 carried year, month 14 index 1 (February) with 1.
	// Taking the remainder before subtracting avoids an overflow at the lowest int64_t.
	int64_t monthIndex = ((month % 12 - 1) % 12 + 12) % 12;
	double carriedYears = std::floor((static_cast<double>(month) - 1) / 12);
	double days = daysFromCivil(wholeYear + carriedYears, monthIndex + 1, 1) + static_cast<double>(dayOfMonth) - 1;
	// Summed in double, so huge counts lose precision instead of overflowing.
	double unix = days * secondsPerDay + static_cast<double>(hour) * 3600 + static_cast<double>(minute) * 60;
	time_t now = ::time(nullptr);
	struct tm local;
	// The parts are local clock time, so the zone's offset east of UTC comes off. If it can't be
	// had, they count as UTC.
	if (localtime_r(&now, &local))
		unix -= static_cast<double>(local.tm_gmtoff);
	return (unix - referenceUnixTime) + second;
}

// Comparisons -------------------------------------------------------------------

extern "C" bool ZelTime_areEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit toleranceUnit)
{
	return areEqualWithinTolerance(
		times, tolerance, toleranceUnit, [](double time) { return time; },
		[](double value, double minimum, double limit) { return std::fabs(value - minimum) > limit; });
}

extern "C" double ZelTime_removeDate(ZelTime time)
{
	return std::fmod(time, secondsPerDay);
}

extern "C" bool ZelTime_areTimesOfDayEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit toleranceUnit)
{
	return areEqualWithinTolerance(
		times, tolerance, toleranceUnit, [](double time) { return timeOfDay(time); },
		[](double value, double minimum, double limit) {
			// The second test looks across midnight. For 23:59:50 and 00:00:10 the minimum is 10:
			// 86390 is 86380 away directly, but 86390 - 86400 - 10 is only 20 away.
			return std::fabs(value - minimum) > limit && std::fabs(value - secondsPerDay - minimum) > limit;
		});
}

extern "C" bool ZelTime_isTimeOfDayLessThan(ZelTime a, ZelTime b, ZelTime dayStart)
{
	// Measures both times from the start of the day; the added day keeps the dividend positive.
	// With a start of 04:00, 05:00 becomes 3600 and 03:00 becomes 82800, so 05:00 comes first.
	double start = timeOfDay(dayStart);
	return std::fmod(secondsPerDay + timeOfDay(a) - start, secondsPerDay) <
		   std::fmod(secondsPerDay + timeOfDay(b) - start, secondsPerDay);
}

// Rounding ----------------------------------------------------------------------

extern "C" ZelTime ZelTime_round(ZelTime time, ZelTimeUnit unit, ZelRoundingMethod method)
{
	// Takes these two as the highest values of their enumerations; a unit or method above them
	// leaves the time as it is.
	if (static_cast<uint32_t>(unit) > ZelTimeUnit_Second || static_cast<uint32_t>(method) > ZelRoundingMethod_Up)
		return time;

	int64_t Y, M, D, h, m;
	uint32_t W;
	double s;
	if (!ZelTime_getComponents(time, &Y, nullptr, &M, &D, nullptr, &W, &h, &m, &s))
		return NAN;

	bool nearest = method == ZelRoundingMethod_Nearest;
	bool down = method == ZelRoundingMethod_Down;
	auto roundYears = [&](int64_t span) {
		// For a span of 10, nearest keeps 2005 at 2000 and takes 2006 to 2010, looking at the year
		// alone. Rounding up adds a span unless the time is exactly its first moment, so midnight
		// on 1 January 2000 stays in 2000.
		int64_t start = Y / span * span;
		if (nearest)
			return start + (Y % span > span / 2 ? span : 0);
		if (down)
			return start;
		return start + (static_cast<double>(Y % span + (M - 1) + (D - 1) + h + m) + s > 0 ? span : 0);
	};
	auto roundMinutes = [&](int64_t span) {
		// With a span of 30, minute 15 goes to 0 and 16 to 30; with 15, 7 goes to 0 and 8 to 15.
		// Minute 46 can give 60, which ZelTime_make carries into the next hour.
		int64_t start = m / span * span;
		if (nearest)
			return start + (m % span > span / 2 ? span : 0);
		if (down)
			return start;
		return start + (static_cast<double>(m % span) + s > 0 ? span : 0);
	};
	// Not a duration: the sum only tells whether anything is left after midnight, for rounding up.
	double rest = static_cast<double>(h + m) + s; // hour, minute and second together

	// Nearest looks only at the next smaller part, and the middle value goes down. Results may lie
	// outside their range, such as month 13; ZelTime_make puts them right.
	switch (unit)
	{
	case ZelTimeUnit_Millennium: return ZelTime_make(roundYears(1000), 1, 1, 0, 0, 0);
	case ZelTimeUnit_Century: return ZelTime_make(roundYears(100), 1, 1, 0, 0, 0);
	case ZelTimeUnit_Decade: return ZelTime_make(roundYears(10), 1, 1, 0, 0, 0);
	case ZelTimeUnit_Year:
	{
		int64_t year = nearest ? Y + (M > 6 ? 1 : 0) : down ? Y : Y + (static_cast<double>((M - 1) + (D - 1)) + rest > 0 ? 1 : 0);
		return ZelTime_make(year, 1, 1, 0, 0, 0);
	}
	case ZelTimeUnit_Quarter:
	{
		// The first month of the quarter: May gives 4 / 3 * 3 + 1 = 4. Nearest moves on only from
		// a quarter's third month, so June gives July.
		int64_t start = (M - 1) / 3 * 3 + 1;
		int64_t month = nearest ? start + ((M - 1) % 3 > 1 ? 3 : 0)
						: down	? start
								: start + (static_cast<double>((M - 1) % 3 + (D - 1)) + rest > 0 ? 3 : 0);
		return ZelTime_make(Y, month, 1, 0, 0, 0);
	}
	case ZelTimeUnit_Month:
	{
		int64_t month = nearest ? M + (D > 15 ? 1 : 0) : down ? M : M + (static_cast<double>(D - 1) + rest > 0 ? 1 : 0);
		return ZelTime_make(Y, month, 1, 0, 0, 0);
	}
	case ZelTimeUnit_WeekSunday:
	{
		int64_t w = W;
		// D - w is the Sunday on or before the day. Nearest goes back from Sunday to Wednesday and
		// forward from Thursday. The day may drop below 1, which means the month before.
		int64_t day = nearest ? (w <= 3 ? D - w : D + 7 - w) : down ? D - w : (static_cast<double>(w) + rest > 0 ? D + 7 - w : D);
		return ZelTime_make(Y, M, day, 0, 0, 0);
	}
	case ZelTimeUnit_WeekMonday:
	{
		// Counts Sunday as 7 so that it ends the week that began six days earlier. Nearest goes
		// back up to Thursday and forward from Friday.
		int64_t w = W == 0 ? 7 : W;
		int64_t day = nearest ? (w <= 4 ? D + 1 - w : D + 8 - w)
					  : down  ? D + 1 - w
							  : (static_cast<double>(w - 1) + rest > 0 ? D + 8 - w : D);
		return ZelTime_make(Y, M, day, 0, 0, 0);
	}
	case ZelTimeUnit_Day:
	{
		int64_t day = nearest ? D + (h > 12 ? 1 : 0) : down ? D : D + (rest > 0 ? 1 : 0);
		return ZelTime_make(Y, M, day, 0, 0, 0);
	}
	case ZelTimeUnit_Hour:
	{
		int64_t hour = nearest ? h + (m > 30 ? 1 : 0) : down ? h : h + (static_cast<double>(m) + s > 0 ? 1 : 0);
		return ZelTime_make(Y, M, D, hour, 0, 0);
	}
	case ZelTimeUnit_HalfHour: return ZelTime_make(Y, M, D, h, roundMinutes(30), 0);
	case ZelTimeUnit_QuarterHour: return ZelTime_make(Y, M, D, h, roundMinutes(15), 0);
	case ZelTimeUnit_Minute:
	{
		int64_t minute = nearest ? m + (s > 30 ? 1 : 0) : down ? m : m + (s > 0 ? 1 : 0);
		return ZelTime_make(Y, M, D, h, minute, 0);
	}
	// Needs no calendar parts, so it works on the time directly; nearest takes halves away from
	// zero.
	case ZelTimeUnit_Second: return nearest ? std::round(time) : down ? std::floor(time) : std::ceil(time);
	}
	return time;
}

// Text --------------------------------------------------------------------------

extern "C" ZelText ZelTime_formatWithLocale(ZelTimeFormat format, locale_t locale, ZelTime time)
{
	std::string pattern = ZelTime_stringForFormat(format, locale);
	if (pattern.empty())
		return nullptr;
	time_t seconds;
	if (!unixSeconds(time, &seconds))
		return nullptr;
	struct tm fields;
	// Only the ISO pattern is written in UTC, to agree with the "Z" it ends with; the others show
	// local time.
	if (!(format == ZelTimeFormat_Iso ? gmtime_r(&seconds, &fields) : localtime_r(&seconds, &fields)))
		return nullptr;
	char buffer[1024];
	// strftime returns 0 when the text doesn't fit and leaves the buffer undefined, so it is made
	// empty. An unknown format or a time without fields gives NULL instead.
	if (strftime_l(buffer, sizeof buffer, pattern.c_str(), &fields, locale ? locale : zel::type::posixLocale()) == 0)
		buffer[0] = '\0';
	return ZelText_make(buffer);
}

extern "C" ZelText ZelTime_format(ZelTime time, ZelTimeFormat format)
{
	ZelText text = nullptr;
	ZelText_performWithSystemLocale([&](locale_t locale) { text = ZelTime_formatWithLocale(format, locale, time); });
	return text;
}

extern "C" ZelTime ZelTime_makeFromRFC822(ZelText text)
{
	static const std::vector<std::string> patterns = {"%a, %d %b %Y %T %z", "%a, %d %b %Y %R %Z"};
	return ZelTime_makeFromFormats(text, patterns);
}

extern "C" ZelTime ZelTime_makeFromISO8601(ZelText text)
{
	// The ending of each pattern makes parseWithPattern read the fields as UTC. A text without a
	// zone, or with another offset, matches none and gives NaN.
	static const std::vector<std::string> patterns = {"%Y-%m-%dT%H:%M:%SZ", "%Y-%m-%d %H:%M:%SZ", "%Y-%m-%dT%H:%M:%S+00:00",
													  "%Y-%m-%d %H:%M:%S+00:00"};
	return ZelTime_makeFromFormats(text, patterns);
}

extern "C" ZelTime ZelTime_makeFromUnknownFormat(ZelText text)
{
	ZelTime time = NAN;
	ZelText_performWithSystemLocale([&](locale_t locale) {
		// The order matters because the first match wins. A two-digit year is tried before the
		// full one, since "%Y" would take "24" as the year 24; "%y" reads only the "20" of "2024",
		// fails on what follows and leaves the text to the next pattern.
		std::vector<std::string> patterns = {
			ZelTime_stringForFormat(0, locale),
			ZelTime_changeTo2DigitYear(ZelTime_stringForFormat(1, locale)),
			ZelTime_stringForFormat(1, locale),
			ZelTime_changeTo2DigitYear(ZelTime_stringForFormat(2, locale)),
			ZelTime_stringForFormat(2, locale),
			ZelTime_stringForFormat(3, locale),
			ZelTime_stringForFormat(4, locale),
			ZelTime_stringForFormat(5, locale),
			ZelTime_stringForFormat(6, locale),
			ZelTime_changeTo2DigitYear(ZelTime_stringForFormat(7, locale)),
			ZelTime_stringForFormat(7, locale),
			ZelTime_stringForFormat(8, locale),
			ZelTime_stringForFormat(9, locale),
			ZelTime_stringForFormat(10, locale),
			ZelTime_stringForFormat(11, locale),
		};
		time = ZelTime_makeFromFormats(text, patterns);
	});
	return time;
}
