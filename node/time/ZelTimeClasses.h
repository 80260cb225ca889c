#pragma once
/**
 * Time classes: a stopwatch driven by a ticking time input (measureTime), cues
 * against a time input (schedule), and relative times split into parts and
 * back. Entry points follow the node-class contract (ZelNodeClass.h); the two
 * stateful classes keep a counted record in their instance slot. Only the time
 * input's event makes output: the other inputs' events change state or nothing.
 */

#include "ZelDurationType.h"
#include "ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelLoopType.h"
#include "ZelReal.h"
#include "ZelRelativeTime.h"

extern "C" {

void *zel_time_measureTime__nodeInstanceInit(void);
void zel_time_measureTime__nodeInstanceEvent(void **slot, ZelReal time, bool timeEvent, bool start, bool pause,
											 bool reset, ZelReal *elapsedTime, bool *elapsedTimeEvent);
void zel_time_measureTime__nodeInstanceFini(void **slot);

/// The time folded over a schedule of `length` seconds: looped into 0 up to
/// the length, mirrored back and forth, or unchanged for no loop.
ZelReal zel_time_schedule_loop(ZelLoopType loop, ZelReal time, ZelReal length);

void *zel_time_schedule__nodeInstanceInit(void);
void zel_time_schedule__nodeInstanceEvent(void **slot, ZelReal time, bool timeEvent, ZelList_ZelReal schedule,
										  bool scheduleEvent, ZelDurationType durationType, bool durationTypeEvent,
										  ZelLoopType loop, bool loopEvent, ZelReal *elapsedTime1,
										  bool *elapsedTime1Event, ZelReal *elapsedTime2, bool *elapsedTime2Event,
										  ZelReal *elapsedTime3, bool *elapsedTime3Event, ZelReal *elapsedTime4,
										  bool *elapsedTime4Event, ZelReal *elapsedTime5, bool *elapsedTime5Event,
										  ZelReal *elapsedTime6, bool *elapsedTime6Event, ZelReal *elapsedTime7,
										  bool *elapsedTime7Event, ZelReal *elapsedTime8, bool *elapsedTime8Event);
void zel_time_schedule__nodeInstanceFini(void **slot);

void zel_time_relative_get__nodeEvent(ZelRelativeTime relativeTime, ZelInteger *years, ZelInteger *months,
									  ZelInteger *days, ZelInteger *hours, ZelInteger *minutes, ZelReal *seconds);
/// The offset rounded to whole seconds (halves to even) as whole days, the hours
/// within the day, the minutes within the hour, the seconds within the minute
/// and the whole hours, days included; each part carries the offset's sign. An
/// offset that is not a number, infinite or beyond the 64-bit range gives 0s.
void zel_time_relative_get_dhms__nodeEvent(ZelRelativeTime relativeTime, ZelInteger *days, ZelInteger *hours,
										   ZelInteger *minutes, ZelReal *seconds, ZelInteger *totalHours);
/// As zel_time_relative_get_dhms__nodeEvent, of the offset's size; a negative
/// offset's sign goes to the whole hours and to the largest of days, hours,
/// minutes and seconds that is not zero: the other parts are sizes.
void zel_time_relative_get_dhms_leadingSign__nodeEvent(ZelRelativeTime relativeTime, ZelInteger *days, ZelInteger *hours,
													   ZelInteger *minutes, ZelReal *seconds, ZelInteger *totalHours);
void zel_time_relative_make__nodeEvent(ZelInteger years, ZelInteger months, ZelInteger days, ZelInteger hours,
									   ZelInteger minutes, ZelReal seconds, ZelRelativeTime *relativeTime);

}
