#include "ZelNodeClass.h"
#include "ZelTimeEntries.h"

ZEL_CLASS_DETAILS(zel_time_relative_get_dhms_leadingSign, "Get Relative Date-Time Parts, Sign First", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}")

// The parts of the offset's size, split as zel.time.relative.get.dhms splits
// them; a negative offset then gives its sign to the largest part that is not
// zero (and to the whole hours), so that it reads whole: -75 s is -1 minute
// and 15 seconds, not -1 minute and -15 seconds.
extern "C" void zel_time_relative_get_dhms_leadingSign__nodeEvent(ZelRelativeTime relativeTime, ZelInteger *days,
																  ZelInteger *hours, ZelInteger *minutes,
																  ZelReal *seconds, ZelInteger *totalHours)
{
	bool negative = relativeTime < 0;  // NaN is not
	zel_time_relative_get_dhms__nodeEvent(negative ? -relativeTime : relativeTime, days, hours, minutes, seconds,
										  totalHours);
	if (!negative)
		return;
	*totalHours = -*totalHours;
	if (*days)
		*days = -*days;
	else if (*hours)
		*hours = -*hours;
	else if (*minutes)
		*minutes = -*minutes;
	else if (*seconds != 0)
		*seconds = -*seconds;
}
