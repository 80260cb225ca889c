#include "ZelDataEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_data_hold2_ZelText, "Hold Value", "3.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.data.hold2", "ZelText"))

// `value` is a wall: its data arrives with or without the event, and only `update` lets it out.
extern "C" void zel_data_hold2_ZelText__nodeEvent(bool update, ZelText value, bool, ZelText *heldValue)
{
	if (update)
		*heldValue = value;
}
