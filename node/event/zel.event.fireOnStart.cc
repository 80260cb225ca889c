/*
 * Fires its trigger at the first trigger start of an instance; the flag in the block makes later
 * starts return early.
 */
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_fireOnStart, "Fire on Start", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct FireOnStart
{
	bool hasStarted;
};
}

extern "C" void *zel_event_fireOnStart__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<FireOnStart>("zel.event.fireOnStart", 23, "hasStarted");
}

extern "C" void zel_event_fireOnStart__nodeInstanceTriggerStart(void **slot, void (*started)(void))
{
	FireOnStart *block = zel::node::blockIn<FireOnStart>(slot);
	if (!block || block->hasStarted)
		return;
	// Set before the call, so a start reached again from within started() does not fire twice.
	block->hasStarted = true;
	if (started)
		started();
}

// No cable reaches the node: never called.
extern "C" void zel_event_fireOnStart__nodeInstanceEvent(void **, void (*)(void))
{
}

extern "C" void zel_event_fireOnStart__nodeInstanceFini(void **)
{
}
