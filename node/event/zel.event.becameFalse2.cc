#include "ZelEventClasses.h"
#include "ZelNodeClass.h"
#include "ZelBecame.h"

ZEL_CLASS_DETAILS(zel_event_becameFalse2, "Became False", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void *zel_event_becameFalse2__nodeInstanceInit(void)
{
	return zel::node::newBecameBlock("zel.event.becameFalse2", 1);
}

extern "C" void zel_event_becameFalse2__nodeInstanceEvent(void **slot, ZelBoolean value, bool, bool *becameFalse)
{
	zel::node::became(slot, value, 0, becameFalse);
}

extern "C" void zel_event_becameFalse2__nodeInstanceFini(void **)
{
}
