#pragma once
/**
 * ZelRelativeTime: an offset between two date-times in seconds, positive for
 * an offset after a date-time, negative before it. A value type of the
 * value-type convention (ZelTypeConvention.h), passed by value.
 *
 * Calendar lengths: a minute is 60 s, an hour 3,600 s, a day 86,400 s, a
 * month 30 days and a year 365 days. Nothing fails or logs; any thread.
 */

#include "ZelTypeConvention.h"

#include <cstdint>

typedef double ZelRelativeTime;

ZEL_MODULE_DETAILS_DECLARE(ZelRelativeTime)

extern "C" {

/// json-c's double of the value (0 for NULL).
ZelRelativeTime ZelRelativeTime_makeFromJson(json_object *json);
json_object *ZelRelativeTime_getJson(ZelRelativeTime relativeTime);
char *ZelRelativeTime_getString(ZelRelativeTime relativeTime);
/// English words, such as "1 hour, 1 minute, and 1 second after" or
/// "no offset" (malloc'ed). A NaN or infinite offset reads "unknown offset".
char *ZelRelativeTime_getSummary(ZelRelativeTime relativeTime);
/// The offset of the given parts: ((((years × 365 + months × 30 + days) × 24
/// + hours) × 60 + minutes) × 60) + seconds, the integer part in 64 bits
/// (saturated).
ZelRelativeTime ZelRelativeTime_make(int64_t years, int64_t months, int64_t days, int64_t hours, int64_t minutes,
									 double seconds);
/// Splits the offset into parts that all carry its sign; each out-parameter
/// may be NULL. A NaN or infinite offset gives zero counts and the offset as
/// seconds.
void ZelRelativeTime_getComponents(ZelRelativeTime relativeTime, int64_t *years, int64_t *months, int64_t *days,
								   int64_t *hours, int64_t *minutes, double *seconds);
bool ZelRelativeTime_areEqual(ZelRelativeTime a, ZelRelativeTime b);
bool ZelRelativeTime_isLessThan(ZelRelativeTime a, ZelRelativeTime b);
void ZelRelativeTime_retain(ZelRelativeTime relativeTime);
void ZelRelativeTime_release(ZelRelativeTime relativeTime);

}
