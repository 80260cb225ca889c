#pragma once
/**
 * Motion classes: a real moved towards a target over a duration along an eased
 * curve, advanced by a ticking time input. The entry points follow the
 * node-class contract (ZelNodeClass.h); the instance slot holds a counted
 * record. Only time events fire the position. A move whose duration is 0 or
 * less is at its target at once.
 */

#include "ZelCurve.h"
#include "ZelCurveEasing.h"
#include "ZelReal.h"

extern "C" {

void *zel_motion_smooth_duration_ZelReal__nodeInstanceInit(void);
void zel_motion_smooth_duration_ZelReal__nodeInstanceEvent(void **slot, ZelReal time, bool timeEvent,
														   ZelReal setPosition, bool setPositionEvent,
														   ZelReal setTarget, bool setTargetEvent, ZelReal duration,
														   bool durationEvent, ZelCurve curve, bool curveEvent,
														   ZelCurveEasing easing, bool easingEvent, ZelReal *position,
														   bool *positionEvent, bool *reachedTarget);
void zel_motion_smooth_duration_ZelReal__nodeInstanceFini(void **slot);

}
