/*
 * Builds a range from two optional limits; a limit that is switched off becomes an infinity,
 * leaving the range open on that side.
 */
#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_math_make_range_ZelReal, "Make Range (Real, Min/Max)", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_math_make_range_ZelReal__nodeEvent(ZelBoolean hasMinimum, ZelReal minimum, ZelBoolean hasMaximum,
													   ZelReal maximum, ZelRange *range)
{
	*range = ZelRange_make(hasMinimum ? minimum : -INFINITY, hasMaximum ? maximum : INFINITY);
}
