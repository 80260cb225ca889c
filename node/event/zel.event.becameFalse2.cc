#include "ZelEventEntries.h"
#include "ZelNodeClass.h"
#include "ZelBecame.h"

ZEL_CLASS_DETAILS(zel_event_becameFalse2, "Became False", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// The value seen last starts false, as Became True's does: the node fires only
// when a true is followed by a false. Starting from true fired it on the first
// false ever, which in the application is the launch (the toggles report their
// first states and end a pause that never was); behind the pause state that
// first event started the clip clock, whose launch schedule then stepped the
// empty playlist on the first display refresh and blanked the drop hint.
extern "C" void *zel_event_becameFalse2__nodeInstanceInit(void)
{
	return zel::node::newBecameBlock("zel.event.becameFalse2", 0);
}

extern "C" void zel_event_becameFalse2__nodeInstanceEvent(void **slot, ZelBoolean value, bool, bool *becameFalse)
{
	zel::node::became(slot, value, 0, becameFalse);
}

extern "C" void zel_event_becameFalse2__nodeInstanceFini(void **)
{
}
