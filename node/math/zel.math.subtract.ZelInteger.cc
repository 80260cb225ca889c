/*
 * Subtracts integers through ZelInteger_subtract instead of the minus operator, whose signed
 * overflow is undefined in C++.
 */
#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_math_subtract_ZelInteger, "Subtract", "1.2.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.math.subtract", "ZelInteger"))

// Two's complement, wrapping on overflow.
extern "C" void zel_math_subtract_ZelInteger__nodeEvent(ZelInteger a, ZelInteger b, ZelInteger *difference)
{
	*difference = ZelInteger_subtract(a, b);
}
