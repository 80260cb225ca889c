/*
 * Tells whether a text list holds anything, going by its count alone: a single empty text is still
 * an item.
 */
#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_populated_ZelText, "Is List Populated", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.populated", "ZelText"))

extern "C" void zel_list_populated_ZelText__nodeEvent(ZelList_ZelText list, ZelBoolean *populated)
{
	*populated = ZelListGetCount_ZelText(list) > 0;
}
