#include "ZelNodeClass.h"
#include "ZelTypeEntries.h"

ZEL_CLASS_DETAILS(zel_type_integer_real, "Convert Integer to Real Number", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// Exact up to 2^53 in magnitude, rounded to nearest beyond.
extern "C" void zel_type_integer_real__nodeEvent(ZelInteger integer, ZelReal *real)
{
	*real = static_cast<ZelReal>(integer);
}
