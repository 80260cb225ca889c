/*
 * Tells whether an integer list holds anything: a count of 0 gives false, 1 or more gives true.
 */
#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_populated_ZelInteger, "Is List Populated", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.populated", "ZelInteger"))

extern "C" void zel_list_populated_ZelInteger__nodeEvent(ZelList_ZelInteger list, ZelBoolean *populated)
{
	*populated = ZelListGetCount_ZelInteger(list) > 0;
}
