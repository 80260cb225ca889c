/*
 * Copies the real as it is, NaN and infinities included, without a range check.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_share_ZelReal, "Share Value", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.data.share", "ZelReal"))

extern "C" void zel_data_share_ZelReal__nodeEvent(ZelReal value, ZelReal *sameValue)
{
	*sameValue = value;
}
