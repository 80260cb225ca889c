#include "ZelNodeClass.h"
#include "ZelTypeEntries.h"

ZEL_CLASS_DETAILS(zel_type_integer_point2d_x, "Convert Integer to 2D Point (X,0)", "1.0.1", ",\"node\":{\"exampleCompositions\":[]}")

// Beyond 2^24 in magnitude, x rounds to the nearest float.
extern "C" void zel_type_integer_point2d_x__nodeEvent(ZelInteger x, ZelPoint2d *point2d)
{
	*point2d = ZelPoint2d_make(static_cast<float>(x), 0);
}
