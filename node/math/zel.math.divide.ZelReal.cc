#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_math_divide_ZelReal, "Divide", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// IEEE division: by 0 gives an infinity or not-a-number.
extern "C" void zel_math_divide_ZelReal__nodeEvent(ZelReal a, ZelReal b, ZelReal *quotient)
{
	*quotient = a / b;
}
