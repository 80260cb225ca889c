/*
 * Passes a list on with its event only when it has at least one item; for an empty list neither
 * output is written.
 */
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_emptyList_ZelText, "Block Empty List", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.event.emptyList", "ZelText"))

extern "C" void zel_event_emptyList_ZelText__nodeEvent(ZelList_ZelText list, bool, ZelList_ZelText *nonEmptyList,
													   bool *nonEmptyListEvent)
{
	if (ZelListGetCount_ZelText(list) == 0)
		return;
	*nonEmptyList = list;
	*nonEmptyListEvent = true;
}
