#include "ZelMathEntries.h"
#include "ZelNodeClass.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_math_round, "Round", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// Halves away from zero; beyond the 64-bit range the result saturates and NaN gives 0.
extern "C" void zel_math_round__nodeEvent(ZelReal real, ZelInteger *rounded)
{
	*rounded = zel::type::saturateToInt64(std::round(real));
}
