#pragma once
/**
 * ZelCurve: the shape of an eased transition, and the easing functions.
 *
 * The enumeration follows the value-type convention (ZelEnumeration.h), with
 * no comparisons; default "linear"; a value outside the table gives the
 * default's key and label.
 *
 * The curve functions turn elapsed time into a position between a start and an
 * end value: at time 0 the start, at time = duration the end (exponential
 * curves come within 2^−10 of them). `loop` says what happens outside 0 …
 * duration: repeat, mirror, or hold the ends. They keep no state and may run
 * on any thread; a zero duration gives the start value.
 */

#include "ZelCurveEasing.h"
#include "ZelEnumeration.h"
#include "ZelLoopType.h"
#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelReal.h"

#include <cstdint>

enum ZelCurve : uint32_t
{
	ZelCurve_Linear = 0,      ///< "linear", "Linear"
	ZelCurve_Quadratic = 1,   ///< "quadratic", "Quadratic"
	ZelCurve_Cubic = 2,       ///< "cubic", "Cubic"
	ZelCurve_Circular = 3,    ///< "circular", "Circular"
	ZelCurve_Exponential = 4, ///< "exponential", "Exponential"
};

ZEL_ENUMERATION_DECLARE(ZelCurve)

extern "C" {
/// The eased value between `start` and `end` at `time` (same unit as `duration`).
/// Values outside the enumerations take the last branch: an unknown easing acts
/// as "in", an unknown curve passes its argument through.
ZelReal ZelReal_curve(ZelReal time, ZelReal start, ZelReal end, ZelReal duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop);
/// ZelReal_curve on x and y.
ZelPoint2d ZelPoint2d_curve(ZelReal time, ZelPoint2d start, ZelPoint2d end, ZelReal duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop);
/// ZelReal_curve on x, y and z.
ZelPoint3d ZelPoint3d_curve(ZelReal time, ZelPoint3d start, ZelPoint3d end, ZelReal duration, ZelCurve curve, ZelCurveEasing easing, ZelLoopType loop);
}
