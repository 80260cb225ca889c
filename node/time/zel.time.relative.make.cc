/*
 * Builds one relative time from six parts, years down to seconds, handing them unchanged and in
 * the same order to ZelRelativeTime_make.
 */
#include "ZelNodeClass.h"
#include "ZelTimeEntries.h"

ZEL_CLASS_DETAILS(zel_time_relative_make, "Make Relative Date-Time", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_time_relative_make__nodeEvent(ZelInteger years, ZelInteger months, ZelInteger days,
												  ZelInteger hours, ZelInteger minutes, ZelReal seconds,
												  ZelRelativeTime *relativeTime)
{
	*relativeTime = ZelRelativeTime_make(years, months, days, hours, minutes, seconds);
}
