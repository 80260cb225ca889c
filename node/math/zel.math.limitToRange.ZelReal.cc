/*
 * Brings a real into a range as the wrap mode says: wrapped around, clamped to the nearer limit,
 * or passed through unchanged for other modes.
 */
#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_math_limitToRange_ZelReal, "Limit to Range", "1.0.1",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.math.limitToRange", "ZelReal"))

namespace
{
/// Between the two limits, in either order; a NaN gives the lower limit.
ZelReal clamp(ZelReal value, ZelReal limitA, ZelReal limitB)
{
	// Sorting the limits first makes 10 and 0 the same range as 0 and 10: a value of 12 then gives
	// 10.
	ZelReal lower = limitA < limitB ? limitA : limitB;
	ZelReal upper = limitA < limitB ? limitB : limitA;
	// Comparisons with NaN are false, so a NaN value takes lower here.
	ZelReal t = value > lower ? value : lower;
	return t < upper ? t : upper;
}
}

extern "C" void zel_math_limitToRange_ZelReal__nodeEvent(ZelReal value, ZelReal minimum, ZelReal maximum, ZelWrapMode wrapMode,
														 ZelReal *limitedValue)
{
	if (wrapMode == ZelWrapMode_Wrap)
		*limitedValue = ZelReal_wrap(value, minimum, maximum);
	else if (wrapMode == ZelWrapMode_Saturate)
		*limitedValue = clamp(value, minimum, maximum);
	else
		*limitedValue = value;
}
