#include "ZelEventEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_event_share, "Share Event", "1.0.0", "")

// The event passes from `event` (blocking none) to `sameEvent` by the output-event rule.
extern "C" void zel_event_share__nodeEvent(bool, bool *)
{
}
