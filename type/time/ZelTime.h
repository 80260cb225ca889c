#pragma once
/**
 * ZelTime: an absolute date and time, seconds since 2001-01-01 00:00:00 UTC
 * (negative before it, with fractions). NaN is no time at all and fails every
 * calendar operation. A value type of the value-type convention
 * (ZelTypeConvention.h), passed by value.
 *
 * Calendar operations use the process's time zone (TZ) and the platform's
 * re-entrant conversions; the Unix time handed to them is the time plus
 * 978,307,200, truncated toward zero (saturated). Formats and the locale
 * parser run on the user locale service (ZelLocale.h), which serialises them
 * process-wide. Nothing here logs or reports an error: failures give NaN,
 * false, "Unknown" or NULL as each function states. Any thread.
 */

#include "ZelGenericList.h"
#include "ZelText.h"
#include "ZelTimeUnit.h"
#include "ZelTypeConvention.h"

#include <locale.h>

#include <cstdint>

typedef double ZelTime;

ZEL_LIST_HANDLE(ZelTime)
ZEL_MODULE_DETAILS_DECLARE(ZelTime)

/// How ZelTime_round moves a time: to the nearest boundary, down or up.
enum ZelRoundingMethod : uint32_t
{
	ZelRoundingMethod_Nearest = 0,
	ZelRoundingMethod_Down = 1,
	ZelRoundingMethod_Up = 2,
};

/// The twelve fixed formats of ZelTime_format. "D", "T12" and "T24" are the
/// locale's date, 12-hour time and 24-hour time patterns.
enum ZelTimeFormat : uint32_t
{
	ZelTimeFormat_Iso = 0,               ///< "%Y-%m-%d %H:%M:%SZ", in UTC
	ZelTimeFormat_Date12 = 1,            ///< D T12
	ZelTimeFormat_Date24 = 2,            ///< D T24
	ZelTimeFormat_MediumDate12 = 3,      ///< "%b %e, %Y" T12
	ZelTimeFormat_MediumDate24 = 4,      ///< "%b %e, %Y" T24
	ZelTimeFormat_LongDate12 = 5,        ///< "%A, %B %e, %Y" T12
	ZelTimeFormat_LongDate24 = 6,        ///< "%A, %B %e, %Y" T24
	ZelTimeFormat_Date = 7,              ///< D
	ZelTimeFormat_MediumDate = 8,        ///< "%b %e, %Y"
	ZelTimeFormat_LongDate = 9,          ///< "%A, %B %e, %Y"
	ZelTimeFormat_Time12 = 10,           ///< T12
	ZelTimeFormat_Time24 = 11,           ///< T24
};

extern "C" {

// Value-type convention ------------------------------------------------------

/// json-c's double of the value (0 for NULL or what has no number).
ZelTime ZelTime_makeFromJson(json_object *json);
json_object *ZelTime_getJson(ZelTime time);
char *ZelTime_getString(ZelTime time);
/// "YYYY-MM-DD hh:mm:ss.ss" in local time (malloc'ed); "Unknown" when the
/// time has no calendar parts.
char *ZelTime_getSummary(ZelTime time);
/// Exactly equal (NaN equals nothing).
bool ZelTime_areEqual(ZelTime a, ZelTime b);
bool ZelTime_isLessThan(ZelTime a, ZelTime b);
void ZelTime_retain(ZelTime time);
void ZelTime_release(ZelTime time);

// Calendar -----------------------------------------------------------------

/// Now, from the system clock, at microsecond resolution.
ZelTime ZelTime_getCurrent(void);
/// The local calendar parts of `time`; each out-parameter may be NULL. Week is
/// the ISO 8601 week number, day of the week 0 (Sunday) to 6; second carries
/// the fraction. False, with nothing written, for NaN or a time the platform
/// cannot convert.
bool ZelTime_getComponents(ZelTime time, int64_t *year, int64_t *dayOfYear, int64_t *month, int64_t *dayOfMonth,
						   int64_t *week, uint32_t *dayOfWeek, int64_t *hour, int64_t *minute, double *second);
/// The time of the local calendar parts; parts out of range are normalised
/// (day 0 is the last day of the month before); daylight saving as the zone
/// has it on that date.
ZelTime ZelTime_make(int64_t year, int64_t month, int64_t dayOfMonth, int64_t hour, int64_t minute, double second);

// Comparisons --------------------------------------------------------------

/// True when every time of the list lies within tolerance × the unit's
/// seconds of the earliest; an empty or NULL list is true, a NaN item false.
bool ZelTime_areEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit toleranceUnit);
/// The UTC time of day in seconds, fmod(time, 86400) (negative before 2001).
double ZelTime_removeDate(ZelTime time);
/// As ZelTime_areEqualWithinTolerance on times of day, across midnight.
bool ZelTime_areTimesOfDayEqualWithinTolerance(ZelList_ZelTime times, double tolerance, ZelTimeUnit toleranceUnit);
/// Whether a's time of day comes before b's in a day that begins at dayStart's.
bool ZelTime_isTimeOfDayLessThan(ZelTime a, ZelTime b, ZelTime dayStart);

// Rounding -----------------------------------------------------------------

/// `time` moved to a boundary of `unit` in local time; NaN for a time without
/// calendar parts; a unit or method outside its range gives the time unchanged.
ZelTime ZelTime_round(ZelTime time, ZelTimeUnit unit, ZelRoundingMethod method);

// Text ---------------------------------------------------------------------

/// A new text of `time` in `format`, in the user's locale; NULL for a format
/// outside 0 to 11 or a time the platform cannot convert.
ZelText ZelTime_format(ZelTime time, ZelTimeFormat format);
/// The same with a given C locale object ((locale_t)0 means the C locale).
ZelText ZelTime_formatWithLocale(ZelTimeFormat format, locale_t locale, ZelTime time);
/// The time the text denotes, or NaN when it matches none of the form's
/// patterns. Trailing white space is allowed. A zone name is accepted only as
/// GMT, UTC or the local zone's standard or daylight-saving abbreviation.
ZelTime ZelTime_makeFromRFC822(ZelText text);
ZelTime ZelTime_makeFromISO8601(ZelText text);
/// Tries the user locale's own forms (those of ZelTime_format, some with
/// two-digit years) in the user locale.
ZelTime ZelTime_makeFromUnknownFormat(ZelText text);

}
