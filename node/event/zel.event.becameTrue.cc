/*
 * Fires when a true follows a false, comparing through the shared became helper.
 */
#include "ZelEventEntries.h"
#include "ZelNodeClass.h"
#include "ZelBecame.h"

ZEL_CLASS_DETAILS(zel_event_becameTrue, "Became True", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void *zel_event_becameTrue__nodeInstanceInit(void)
{
	// The last value starts at 0, so a first value of true fires.
	return zel::node::newBecameBlock("zel.event.becameTrue", 0);
}

extern "C" void zel_event_becameTrue__nodeInstanceEvent(void **slot, ZelBoolean value, bool, bool *becameTrue)
{
	zel::node::became(slot, value, 1, becameTrue);
}

extern "C" void zel_event_becameTrue__nodeInstanceFini(void **)
{
}
