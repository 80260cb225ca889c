#include "ZelNodeClass.h"
#include "ZelTimeEntries.h"

ZEL_CLASS_DETAILS(zel_time_relative_get, "Get Relative Date-Time Values", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}")

// Years of 365 days and months of 30; every part carries the offset's sign.
extern "C" void zel_time_relative_get__nodeEvent(ZelRelativeTime relativeTime, ZelInteger *years, ZelInteger *months,
												 ZelInteger *days, ZelInteger *hours, ZelInteger *minutes,
												 ZelReal *seconds)
{
	ZelRelativeTime_getComponents(relativeTime, years, months, days, hours, minutes, seconds);
}
