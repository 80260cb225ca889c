#include "ZelAppEntries.h"
#include "ZelNodeClass.h"

#include "ZelApp.h"

ZEL_CLASS_DETAILS(zel_app_stopComposition, "Stop Composition", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_app_stopComposition__nodeEvent(bool stop)
{
	// A refresh event alone reaches the node without its stop event.
	if (stop)
		ZelStopComposition();
}
