#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_shuffle_ZelText, "Shuffle List", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.shuffle", "ZelText"))

// A shuffled copy; the input list is never changed; an absent list gives an absent list.
extern "C" void zel_list_shuffle_ZelText__nodeEvent(ZelList_ZelText list, ZelReal chaos, ZelList_ZelText *shuffledList)
{
	ZelList_ZelText copy = ZelListCopy_ZelText(list);
	ZelListShuffle_ZelText(copy, chaos);
	*shuffledList = copy;
}
