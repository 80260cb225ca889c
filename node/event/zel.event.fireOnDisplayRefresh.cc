#include "ZelDisplayRefresh.h"
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_fireOnDisplayRefresh, "Fire on Display Refresh", "1.0.0",
	",\"dependencies\":[\"ZelDisplayRefresh\"],\"node\":{\"exampleCompositions\":[]}")

// The datum is the display refresh itself, made (at count 0) for no drawing layer.
extern "C" void *zel_event_fireOnDisplayRefresh__nodeInstanceInit(void)
{
	return ZelDisplayRefresh_make(nullptr);
}

extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStart(void **slot, void (*requestedFrame)(ZelReal))
{
	if (slot && *slot)
		ZelDisplayRefresh_enableTriggers(static_cast<ZelDisplayRefresh>(*slot), requestedFrame, nullptr);
}

// Returns once the refresh has stopped: no requestedFrame call follows.
extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceTriggerStop(void **slot)
{
	if (slot && *slot)
		ZelDisplayRefresh_disableTriggers(static_cast<ZelDisplayRefresh>(*slot));
}

// No cable reaches the node: never called.
extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceEvent(void **, void (*)(ZelReal))
{
}

extern "C" void zel_event_fireOnDisplayRefresh__nodeInstanceFini(void **)
{
}
