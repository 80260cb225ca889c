/*
 * Copies the colour to the output on each call, with no event test or stored state.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_share_ZelColor, "Share Value", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.data.share", "ZelColor"))

extern "C" void zel_data_share_ZelColor__nodeEvent(ZelColor value, ZelColor *sameValue)
{
	*sameValue = value;
}
