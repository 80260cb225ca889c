/*
 * Answers each incoming event by calling the trigger once, if there is one.
 */
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_spinOffEvent2, "Spin Off Event", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_event_spinOffEvent2__nodeEvent(bool, void (*spunOff)(void))
{
	if (spunOff)
		spunOff();
}
