/*
 * Writes 1 when a is below b, otherwise 0: 3 and 4 give 1, 4 and 4 give 0.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_isLessThan_ZelInteger, "Is Less Than", "1.0.0",
				  ",\"genericTypes\":{\"ZelGenericType1\":{\"compatibleTypes\":[]}},\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.isLessThan", "ZelInteger"))

extern "C" void zel_data_isLessThan_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelBoolean *lessThan)
{
	*lessThan = ZelInteger_isLessThan(a, b) ? 1 : 0;
}
