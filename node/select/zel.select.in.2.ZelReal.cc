/*
 * Passes on one of two reals, picked by an integer. The values and their event flags go into
 * parallel arrays, so that one index picks both for selectInput, which gets the output pointers.
 */
#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_in_2_ZelReal, "Select Input (2)", "2.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.select.in.2", "ZelReal"))

extern "C" void zel_select_in_2_ZelReal__nodeEvent(ZelInteger which, ZelReal option1, bool option1Event, ZelReal option2,
												   bool option2Event, ZelReal *out, bool *outEvent)
{
	const ZelReal options[] = {option1, option2};
	const bool events[] = {option1Event, option2Event};
	zel::node::selectInput(zel::node::chosenByIndex(which, 2), options, events, out, outEvent);
}
