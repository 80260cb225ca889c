/*
 * Lets one event through and holds back those that follow until a reset; the flag in the instance
 * block carries this between calls.
 */
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_allowFirst, "Allow First Event", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct AllowFirst
{
	int64_t receivedEvent;  ///< 1 once an event has passed, until a reset
};
}

extern "C" void *zel_event_allowFirst__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<AllowFirst>("zel.event.allowFirst", 22, "receivedEvent");
}

extern "C" void zel_event_allowFirst__nodeInstanceEvent(void **slot, bool event, bool reset, bool *firstEvent)
{
	AllowFirst *state = zel::node::blockIn<AllowFirst>(slot);
	if (!state)
		return;
	// The reset is applied before the test, so a call with both reset and event set fires again.
	if (reset)
		state->receivedEvent = 0;
	if (event && state->receivedEvent == 0)
	{
		*firstEvent = true;
		state->receivedEvent = 1;
	}
}

extern "C" void zel_event_allowFirst__nodeInstanceFini(void **)
{
}
