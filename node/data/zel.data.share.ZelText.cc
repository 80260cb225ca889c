/*
 * Hands on the same text handle without retaining it; the caller retains what was written.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_share_ZelText, "Share Value", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.data.share", "ZelText"))

extern "C" void zel_data_share_ZelText__nodeEvent(ZelText value, ZelText *sameValue)
{
	*sameValue = value;
}
