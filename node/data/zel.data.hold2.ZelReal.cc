#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_hold2_ZelReal, "Hold Value", "3.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.data.hold2", "ZelReal"))

// `value` is a wall: its data arrives with or without the event, and only `update` lets it out.
extern "C" void zel_data_hold2_ZelReal__nodeEvent(bool update, ZelReal value, bool, ZelReal *heldValue)
{
	if (update)
		*heldValue = value;
}
