#include "ZelNodeClass.h"
#include "ZelTimeEntries.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_time_relative_get_dhms, "Get Relative Date-Time Days and Hours", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}")

// Rounded to whole seconds once, halves to the even neighbour as the number
// formatter rounds, so that no part can round up to a full unit when it is
// written. Days are not folded into months or years. An offset that is not a
// number, is infinite or lies beyond the 64-bit range counts as no offset.
extern "C" void zel_time_relative_get_dhms__nodeEvent(ZelRelativeTime relativeTime, ZelInteger *days, ZelInteger *hours,
													  ZelInteger *minutes, ZelReal *seconds, ZelInteger *totalHours)
{
	double whole = std::nearbyint(relativeTime);
	if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))  // NaN fails both
		whole = 0;
	int64_t count = static_cast<int64_t>(whole);
	*days = count / 86400;
	*hours = count % 86400 / 3600;
	*minutes = count % 3600 / 60;
	*seconds = std::fmod(whole, 60.0);  // keeps the sign, -0 included
	*totalHours = count / 3600;
}
