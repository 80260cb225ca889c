/*
 * Copies the integer unchanged on each call; the signature has no event flag to test.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_share_ZelInteger, "Share Value", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.data.share", "ZelInteger"))

extern "C" void zel_data_share_ZelInteger__nodeEvent(ZelInteger value, ZelInteger *sameValue)
{
	*sameValue = value;
}
