/*
 * Passes on one of eight texts, picked by an integer. Values and event flags are gathered into two
 * arrays in the same order, so that a single index names a text and its own flag.
 */
#include "ZelNodeClass.h"
#include "ZelSelectEntries.h"

ZEL_CLASS_DETAILS(zel_select_in_8_ZelText, "Select Input (8)", "2.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.select.in.8", "ZelText"))

extern "C" void zel_select_in_8_ZelText__nodeEvent(ZelInteger which, ZelText option1, bool option1Event, ZelText option2,
												   bool option2Event, ZelText option3, bool option3Event, ZelText option4,
												   bool option4Event, ZelText option5, bool option5Event, ZelText option6,
												   bool option6Event, ZelText option7, bool option7Event, ZelText option8,
												   bool option8Event, ZelText *out, bool *outEvent)
{
	const ZelText options[] = {option1, option2, option3, option4, option5, option6, option7, option8};
	const bool events[] = {option1Event, option2Event, option3Event, option4Event,
						   option5Event, option6Event, option7Event, option8Event};
	// The 8 is the number of entries in both arrays above; the three have to change together.
	zel::node::selectInput(zel::node::chosenByIndex(which, 8), options, events, out, outEvent);
}
