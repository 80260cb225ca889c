#include "ZelListEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_list_get_ZelText, "Get Item from List", "1.0.1",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.get", "ZelText"))

// 0 or below reads the first item, past the end the last (the list's own rule).
extern "C" void zel_list_get_ZelText__nodeEvent(ZelList_ZelText list, ZelInteger which, ZelText *item)
{
	*item = ZelListGetValue_ZelText(list, which < 0 ? 0 : static_cast<uint64_t>(which));
}
