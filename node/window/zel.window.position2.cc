/*
 * Appends a position property, made from a float point and a unit, to a copy of the window
 * description.
 */
#include "ZelNodeClass.h"
#include "ZelWindowEntries.h"

#include <cmath>
#include <cstdint>

ZEL_CLASS_DETAILS(zel_window_position2, "Change Window Position", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
/// Truncated toward zero; beyond the 64-bit range the nearest end, NaN 0.
ZelInteger truncated(float coordinate)
{
	if (std::isnan(coordinate))
		return 0;
	// Converting a float outside the integer's range is undefined, so both ends are tested first.
	// 2^63 itself is already too large, hence >=, while -2^63 still fits, hence <.
	if (coordinate >= 0x1p63f)
		return INT64_MAX;
	if (coordinate < -0x1p63f)
		return INT64_MIN;
	return (ZelInteger)coordinate;
}
}

extern "C" void zel_window_position2__nodeEvent(ZelWindowDescription windowDescription, ZelPoint2d topLeft, ZelCoordinateUnit unit,
												ZelWindowDescription *changedWindowDescription)
{
	ZelWindowProperty property = zel::node::window::newProperty(ZelWindowPropertyType_Position, unit);
	property.left = truncated(topLeft.x);
	property.top = truncated(topLeft.y);
	*changedWindowDescription = zel::node::window::appended(windowDescription, property);
}
