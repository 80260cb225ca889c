#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_out_boolean_event, "Select Event Output (Boolean)", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// Both inputs are doors: whatever reached the node leaves by the chosen output only.
extern "C" void zel_select_out_boolean_event__nodeEvent(ZelBoolean which, bool, bool, bool *falseOption, bool *trueOption)
{
	if (zel::node::chosenByBoolean(which) == 0)
		*falseOption = true;
	else
		*trueOption = true;
}
