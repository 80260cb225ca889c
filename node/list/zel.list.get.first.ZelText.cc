/*
 * Reads the first text of a list by asking for position 1, since list positions count from 1.
 */
#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_get_first_ZelText, "Get First Item in List", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.get.first", "ZelText"))

extern "C" void zel_list_get_first_ZelText__nodeEvent(ZelList_ZelText list, ZelText *firstItem)
{
	*firstItem = ZelListGetValue_ZelText(list, 1);
}
