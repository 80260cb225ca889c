/*
 * Builds an offset in seconds from calendar-like parts, splits it again and puts it into English.
 * Building multiplies up from years to seconds in saturating 64-bit steps; splitting takes whole
 * units off a remainder, largest first, and the summary words the counts that splitting gives. The
 * value is a bare double, so there is no shared state, and retaining or releasing does nothing.
 */
#include "ZelRelativeTime.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

ZEL_TYPE_MODULE_DETAILS(ZelRelativeTime, "Relative Date-Time", "An offset from a Date-Time.", "[]",
						"[\"ZelList_ZelText\",\"ZelText\"]")

namespace
{
constexpr int64_t minute = 60;
constexpr int64_t hour = 3600;
constexpr int64_t day = 86400;
constexpr int64_t month = 30 * day;
// Not twelve of the months above, which make 360 days: an offset of 364 days splits into 0 years,
// 12 months and 4 days.
constexpr int64_t year = 365 * day;

/// a × b + c in 64 bits, saturated.
int64_t multiplyAdd(int64_t a, int64_t b, int64_t c)
{
	int64_t product, sum;
	// The signs of the factors tell which end an overflowing product passed; c no longer matters
	// then.
	if (__builtin_mul_overflow(a, b, &product))
		return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
	// A sum overflows only when both terms have the same sign, so the sign of c names the end.
	if (__builtin_add_overflow(product, c, &sum))
		return c < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
	return sum;
}

/// trunc(r) / span, then r = fmod(r, span).
int64_t takeWhole(double &r, int64_t span)
{
	// The count is read before r shrinks. Truncation and fmod both keep the sign: -90061 with the
	// span of a day gives -1 and leaves -3661.
	int64_t count = zel::type::saturateToInt64(std::trunc(r)) / span;
	r = std::fmod(r, static_cast<double>(span));
	return count;
}

std::string countPiece(int64_t count, const char *unit)
{
	// Negated as unsigned because the lowest int64_t has no positive counterpart.
	unsigned long long magnitude = count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
	char *text = zel::type::formatText("%llu %s%s", magnitude, unit, magnitude == 1 ? "" : "s");
	std::string piece = text;
	free(text);
	return piece;
}
}

extern "C" ZelRelativeTime ZelRelativeTime_makeFromJson(json_object *json)
{
	return json_object_get_double(json);
}

extern "C" json_object *ZelRelativeTime_getJson(ZelRelativeTime relativeTime)
{
	return json_object_new_double(relativeTime);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelRelativeTime)

extern "C" ZelRelativeTime ZelRelativeTime_make(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
												double seconds)
{
	// Works in days first: 1 year, 1 month and 1 day are 365 + 30 + 1 = 396. Hours and minutes
	// then join as the total is scaled up to seconds.
	int64_t total = multiplyAdd(years, 365, 0);
	total = multiplyAdd(months, 30, total);
	int64_t sum;
	total = __builtin_add_overflow(total, days, &sum) ? (days < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max()) : sum;
	total = multiplyAdd(total, 24, hours);
	total = multiplyAdd(total, 60, minutes);
	total = multiplyAdd(total, 60, 0);
	return static_cast<double>(total) + seconds;
}

extern "C" void ZelRelativeTime_getComponents(ZelRelativeTime relativeTime, int64_t *years, int64_t *months, int64_t *days,
											  int64_t *hours, int64_t *minutes, double *seconds)
{
	int64_t parts[5] = {};
	double r = relativeTime;
	if (std::isfinite(r))
	{
		parts[0] = takeWhole(r, year);
		parts[1] = takeWhole(r, month);
		parts[2] = takeWhole(r, day);
		parts[3] = takeWhole(r, hour);
		parts[4] = zel::type::saturateToInt64(std::trunc(r)) / minute;
		r = std::fmod(r, 60.0);
	}
	if (years)
		*years = parts[0];
	if (months)
		*months = parts[1];
	if (days)
		*days = parts[2];
	if (hours)
		*hours = parts[3];
	if (minutes)
		*minutes = parts[4];
	if (seconds)
		*seconds = r;
}

extern "C" char *ZelRelativeTime_getSummary(ZelRelativeTime relativeTime)
{
	if (!std::isfinite(relativeTime))
		return zel::type::copyText("unknown offset");
	// An exact 0 must stop here: below, it would yield no pieces, and the text would be only "
	// before".
	if (std::fabs(relativeTime) < 0.00001)
		return zel::type::copyText("no offset");

	int64_t counts[5];
	double seconds;
	ZelRelativeTime_getComponents(relativeTime, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4], &seconds);
	static const char *const units[5] = {"year", "month", "day", "hour", "minute"};
	std::vector<std::string> pieces;
	for (int i = 0; i < 5; ++i)
		if (counts[i] != 0)
			pieces.push_back(countPiece(counts[i], units[i]));
	if (seconds != 0)
	{
		double magnitude = std::fabs(seconds);
		char *text = zel::type::formatText("%g second%s", magnitude, magnitude == 1 ? "" : "s");
		pieces.push_back(text);
		free(text);
	}

	// The pieces hold magnitudes, so the sign survives only in this word: -3661 reads "1 hour, 1
	// minute, and 1 second before".
	const char *suffix = relativeTime > 0 ? " after" : " before";
	std::string summary;
	if (pieces.size() == 1)
		summary = pieces[0];
	else if (pieces.size() == 2)
		summary = pieces[0] + " and " + pieces[1];
	else
		for (size_t i = 0; i < pieces.size(); ++i)
		{
			if (i > 0)
				summary += i + 1 == pieces.size() ? ", and " : ", ";
			summary += pieces[i];
		}
	summary += suffix;
	return zel::type::copyText(summary.c_str());
}

extern "C" bool ZelRelativeTime_areEqual(ZelRelativeTime a, ZelRelativeTime b)
{
	// Compares exactly, so offsets that differ by a rounding error are unequal, and NaN equals
	// nothing, itself included.
	return a == b;
}

extern "C" bool ZelRelativeTime_isLessThan(ZelRelativeTime a, ZelRelativeTime b)
{
	return a < b;
}

extern "C" void ZelRelativeTime_retain(ZelRelativeTime)
{
}

extern "C" void ZelRelativeTime_release(ZelRelativeTime)
{
}
