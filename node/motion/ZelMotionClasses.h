#pragma once
/**
 * Motion classes: a real moved towards a target over a duration along an eased
 * curve, advanced by a ticking time input. The entry points follow the
 * node-class contract (ZelNodeClass.h); the instance slot holds a counted
 * record. Only time events fire the position. A move whose duration is 0 or
 * less is at its target at once.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelMotionEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelCurve.h"
#include "ZelCurveEasing.h"
#include "ZelReal.h"

