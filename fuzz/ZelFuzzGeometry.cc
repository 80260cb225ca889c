// Fuzz target for the geometry family: colours, points, ranges, rectangles,
// transforms, curves and easings and their lists from JSON, and the
// arithmetic their values reach (colour models and hex text, curves,
// rectangles, matrices), on any floating-point values.

#include "ZelFuzzSupport.h"

#include "ZelColor.h"
#include "ZelCurve.h"
#include "ZelCurveEasing.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelCurve.h"
#include "ZelList_ZelCurveEasing.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelPoint3d.h"
#include "ZelList_ZelPoint4d.h"
#include "ZelLoopType.h"
#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelPoint4d.h"
#include "ZelRange.h"
#include "ZelRectangle.h"
#include "ZelText.h"
#include "ZelTransform.h"
#include "ZelTransform2d.h"

namespace
{

using namespace zel::fuzz;

/// Any double, often a plain one.
double anyReal(FuzzedDataProvider &data)
{
	// A coin flip picks between the whole finite range of double and -1000 to 1000, so that
	// ordinary magnitudes come up often. ConsumeFloatingPoint yields no NaN or infinity; those can
	// arise only in the arithmetic under test. Once the input is used up, the flip is false and
	// the draw gives its lower bound, -1000.
	return data.ConsumeBool() ? data.ConsumeFloatingPoint<double>() : data.ConsumeFloatingPointInRange<double>(-1000, 1000);
}

ZelPoint3d anyPoint3d(FuzzedDataProvider &data)
{
	// C++ leaves the evaluation order of arguments open, so which draw becomes which coordinate
	// depends on the compiler.
	return ZelPoint3d_make(anyReal(data), anyReal(data), anyReal(data));
}

ZelPoint4d anyPoint4d(FuzzedDataProvider &data)
{
	return ZelPoint4d_make(anyReal(data), anyReal(data), anyReal(data), anyReal(data));
}

void colours(FuzzedDataProvider &data)
{
	ZelColor color = ZelColor_makeWithRGBA(anyReal(data), anyReal(data), anyReal(data), anyReal(data));
	ZelColor other = ZelColor_makeWithHSLA(anyReal(data), anyReal(data), anyReal(data), anyReal(data));
	double h, s, l, a;
	ZelColor_getHSLA(color, &h, &s, &l, &a);
	// Reuses the four variables for red, green, blue and alpha. Nothing reads them: the calls are
	// made for what they do on extreme values, not for their results.
	ZelColor_getRGBA(other, &h, &s, &l, &a);
	ZelColor_getLightness(color);
	ZelColor_premultiply(color);
	ZelColor_brightness(color, data.ConsumeIntegral<uint32_t>());
	ZelColor_lerp(color, other, anyReal(data));
	ZelColor_areEqualWithinTolerance(color, other, anyReal(data));
	free(ZelColor_getShortSummary(color));
	ZelText hex = ZelColor_getHex(color, data.ConsumeBool());
	if (!ZelText_isASCII7(hex))
		fail("a colour's hex text is not ASCII", hex);
	// The balanced pair lets go of the text, which has to happen after the check above has read
	// it.
	ZelText_retain(hex);
	ZelText_release(hex);

	// Takes everything that is left, so it must follow the numeric draws. Those come off the end
	// of the input, which leaves its front as the JSON text.
	json_object *json = parse(data.ConsumeRemainingBytesAsString());
	ZelList_ZelColor list = ZelList_ZelColor_makeFromJson(json);
	// The tree is given up before the list is used, so the list has to stand on its own from here
	// on.
	json_object_put(json);
	ZelList_ZelColor_retain(list);
	ZelColor_average(list);
	ZelColor_areAllOpaque(list);
	ZelList_ZelColor_release(list);
}

void curves(FuzzedDataProvider &data)
{
	ZelReal time = anyReal(data), duration = anyReal(data);
	// Both bounds are included: 13 curves, 6 easings, 5 loop types. A value added beyond a bound
	// is not drawn here until that bound is raised.
	ZelCurve curve = static_cast<ZelCurve>(data.ConsumeIntegralInRange<uint32_t>(0, 12));
	ZelCurveEasing easing = static_cast<ZelCurveEasing>(data.ConsumeIntegralInRange<uint32_t>(0, 5));
	ZelLoopType loop = static_cast<ZelLoopType>(data.ConsumeIntegralInRange<uint32_t>(0, 4));
	// Time and duration are independent draws, so the time may be negative or past the end, and
	// the duration negative. The three calls share them, which puts the number and point forms
	// through the same timing.
	ZelReal_curve(time, anyReal(data), anyReal(data), duration, curve, easing, loop);
	ZelPoint2d_curve(time, ZelPoint2d_make(anyReal(data), anyReal(data)), ZelPoint2d_make(anyReal(data), anyReal(data)), duration, curve, easing, loop);
	ZelPoint3d_curve(time, anyPoint3d(data), anyPoint3d(data), duration, curve, easing, loop);
}

void shapes(FuzzedDataProvider &data)
{
	// The ends are not sorted, so a range may run backwards, such as from 5 to -3.
	ZelRange range = ZelRange_make(anyReal(data), anyReal(data));
	ZelRange other = ZelRange_make(anyReal(data), anyReal(data));
	ZelRange_getOrderedRange(range);
	ZelRange_clamp(range, anyReal(data));
	ZelRange_scale(range, other, anyReal(data));

	// Any of the four numbers may be negative, sizes included.
	ZelRectangle a = ZelRectangle_make(anyReal(data), anyReal(data), anyReal(data), anyReal(data));
	ZelRectangle b = ZelRectangle_make(anyReal(data), anyReal(data), anyReal(data), anyReal(data));
	ZelRectangle_intersection(a, b);
	ZelRectangle_union(a, b);
	ZelRectangle_isPointInside(a, ZelPoint2d_make(anyReal(data), anyReal(data)));

	// Used by most calls below. On exhausted input both are (-1000, -1000, -1000), so their
	// distance is 0 and their cross product is the zero vector.
	ZelPoint3d p = anyPoint3d(data), q = anyPoint3d(data);
	ZelPoint3d_normalize(p);
	ZelPoint3d_crossProduct(p, q);
	ZelPoint3d_distance(p, q);
	ZelPoint4d_normalize(anyPoint4d(data));
	// Only the first word comes from the input. No clock or global seed is involved, so an input
	// replays with the same starting state.
	unsigned short state[3] = {data.ConsumeIntegral<unsigned short>(), 1, 2};
	ZelPoint3d_randomWithState(state, p, q);
	ZelPoint2d_randomWithState(state, ZelPoint2d_make(p.x, p.y), ZelPoint2d_make(q.x, q.y));
	ZelPoint4d_randomWithState(state, anyPoint4d(data), anyPoint4d(data));

	// Only the chosen branch draws, three numbers for Euler angles or four for a quaternion, so
	// the choice also shifts what later draws receive. The quaternion is not normalized first.
	ZelTransform transform = data.ConsumeBool() ? ZelTransform_makeEuler(p, q, anyPoint3d(data))
											    : ZelTransform_makeQuaternion(p, anyPoint4d(data), q);
	ZelTransform target = ZelTransform_makeFromTarget(p, q, anyPoint3d(data));
	ZelTransform_getEuler(transform);
	ZelTransform_getQuaternion(transform);
	ZelTransform_getDirection(transform);
	ZelTransform composite = ZelTransform_composite(transform, target);
	float matrix[16];
	// Fills the matrix that the next three calls read, so it must precede them. The elements are
	// float, so composites beyond about 3.4e38 do not fit.
	ZelTransform_getMatrix(composite, matrix);
	ZelTransform_transformPoint(matrix, p);
	ZelTransform_transformRectangle(matrix, a);
	ZelTransform_quaternionFromMatrix(matrix);
	ZelTransform_eulerFromQuaternion(anyPoint4d(data));
	ZelTransform_quaternionFromBasis(p, q, anyPoint3d(data));
	// Receives the same matrix array, so it stays after the calls that need the composite's
	// matrix. Its integers span the full signed 64-bit range, zero and negative values included.
	ZelTransform_getBillboardMatrix(data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(), anyReal(data), data.ConsumeBool(),
									anyReal(data), anyReal(data), data.ConsumeIntegral<int64_t>(), data.ConsumeIntegral<int64_t>(),
									anyReal(data), ZelPoint2d_make(anyReal(data), anyReal(data)), matrix);
	free(ZelTransform_getSummary(composite));
}

std::vector<Case> cases()
{
	// The value and list cases test one type each through its conventions; the last three reach
	// the arithmetic. A new list case must take the macro, full or reduced, that matches the
	// functions its list type has.
	return {
		valueCase("color", ZEL_FUZZ_CONVENTION(ZelColor)),
		valueCase("point2d", ZEL_FUZZ_CONVENTION(ZelPoint2d)),
		valueCase("point3d", ZEL_FUZZ_CONVENTION(ZelPoint3d)),
		valueCase("point4d", ZEL_FUZZ_CONVENTION(ZelPoint4d)),
		valueCase("range", ZEL_FUZZ_CONVENTION(ZelRange)),
		valueCase("rectangle", ZEL_FUZZ_CONVENTION(ZelRectangle)),
		valueCase("transform", ZEL_FUZZ_CONVENTION(ZelTransform)),
		valueCase("transform2d", ZEL_FUZZ_CONVENTION(ZelTransform2d)),
		valueCase("curve", ZEL_FUZZ_CONVENTION(ZelCurve)),
		valueCase("curve-easing", ZEL_FUZZ_CONVENTION(ZelCurveEasing)),
		listCase("list-color", ZEL_FUZZ_LIST_FULL(ZelColor)),
		listCase("list-curve", ZEL_FUZZ_LIST_REDUCED(ZelCurve)),
		listCase("list-curve-easing", ZEL_FUZZ_LIST_REDUCED(ZelCurveEasing)),
		listCase("list-point2d", ZEL_FUZZ_LIST_FULL(ZelPoint2d)),
		listCase("list-point3d", ZEL_FUZZ_LIST_FULL(ZelPoint3d)),
		listCase("list-point4d", ZEL_FUZZ_LIST_FULL(ZelPoint4d)),
		{"colours", colours},
		{"curves", curves},
		{"shapes", shapes},
	};
}

}

ZEL_FUZZ_TARGET(cases)
