/*
 * Answers a > b by asking whether b is less than a, so equal values such as 5 and 5 give 0.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_isGreaterThan_ZelInteger, "Is Greater Than", "1.0.0",
				  ",\"genericTypes\":{\"ZelGenericType1\":{\"compatibleTypes\":[]}},\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.isGreaterThan", "ZelInteger"))

extern "C" void zel_data_isGreaterThan_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelBoolean *greaterThan)
{
	*greaterThan = ZelInteger_isLessThan(b, a) ? 1 : 0;
}
