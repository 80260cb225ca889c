/*
 * Counts the items of a text list; the cast turns the list's count into the signed ZelInteger of
 * the output.
 */
#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_count_ZelText, "Count Items in List", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.count", "ZelText"))

extern "C" void zel_list_count_ZelText__nodeEvent(ZelList_ZelText list, ZelInteger *itemCount)
{
	*itemCount = static_cast<ZelInteger>(ZelListGetCount_ZelText(list));
}
