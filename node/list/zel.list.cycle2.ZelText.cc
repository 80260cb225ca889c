#include "ZelListEntries.h"
#include "ZelNodeClass.h"

#include <algorithm>

ZEL_CLASS_DETAILS(zel_list_cycle2_ZelText, "Cycle through List", "2.0.1",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.list.cycle2", "ZelText"))

namespace
{
struct Cycle
{
	ZelInteger position;  ///< 0 before the first item, then 1...n (may exceed a list that shrank)
};
}

extern "C" void *zel_list_cycle2_ZelText__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<Cycle>("zel.list.cycle2.ZelText", 22, "index");
}

// Its steps are doors: a step passes the item and the position on only when
// the list holds items. A step over an empty list (a playlist that no drop
// has made yet) moves the position as the wrap mode says but loads nothing,
// so nothing behind the cursor shows an empty item in place of what it showed.
extern "C" void zel_list_cycle2_ZelText__nodeInstanceEvent(void **slot, bool goForward, bool goBackward,
														   bool goToFirst, ZelList_ZelText list, bool,
														   ZelWrapMode wrapMode, bool, ZelText *item,
														   bool *itemEvent, ZelInteger *position,
														   bool *positionEvent)
{
	Cycle *state = zel::node::blockIn<Cycle>(slot);
	if (!state)
		return;
	const ZelInteger count = static_cast<ZelInteger>(ZelListGetCount_ZelText(list));
	ZelInteger &at = state->position;
	if (goForward || goBackward)
	{
		// A list that shrank since the last step: come back within it first.
		if (at > count)
			at = count;
		if (goForward)
			++at;
		if (goBackward && at > 0)
			--at;
		if (wrapMode == ZelWrapMode_Wrap)
			at = ZelInteger_wrap(at, 1, count);
		else if (wrapMode == ZelWrapMode_Saturate)
			at = std::min(std::max(at, std::min<ZelInteger>(1, count)), std::max<ZelInteger>(1, count));
	}
	if (goToFirst)
		at = 0;
	*item = ZelListGetValue_ZelText(list, static_cast<uint64_t>(at));
	*position = at;
	*itemEvent = *positionEvent = (goForward || goBackward) && count > 0;
}
