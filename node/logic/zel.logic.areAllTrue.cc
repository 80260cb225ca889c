#include "ZelList_ZelBoolean.h"
#include "ZelLogicEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_logic_areAllTrue, "Are All True", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// Reads up to the first false element; an empty or absent list is all true.
extern "C" void zel_logic_areAllTrue__nodeEvent(ZelList_ZelBoolean values, ZelBoolean *allTrue)
{
	ZelBoolean result = 1;
	uint64_t count = ZelListGetCount_ZelBoolean(values);
	for (uint64_t i = 1; i <= count && result; ++i)
		if (!ZelListGetValue_ZelBoolean(values, i))
			result = 0;
	*allTrue = result;
}
