/*
 * Subtracts two reals with plain floating-point arithmetic, so equal infinities give not-a-number.
 */
#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_math_subtract_ZelReal, "Subtract", "1.2.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.math.subtract", "ZelReal"))

extern "C" void zel_math_subtract_ZelReal__nodeEvent(ZelReal a, ZelReal b, ZelReal *difference)
{
	*difference = a - b;
}
