/*
 * Reads the last text of a list: positions count from 1, so the count itself is the last position.
 */
#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_get_last_ZelText, "Get Last Item in List", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.get.last", "ZelText"))

extern "C" void zel_list_get_last_ZelText__nodeEvent(ZelList_ZelText list, ZelText *lastItem)
{
	*lastItem = ZelListGetValue_ZelText(list, ZelListGetCount_ZelText(list));
}
