/*
 * Appends a size property, width and height in the given unit, to a copy of the window
 * description; the numbers go in as given, zero and negative included.
 */
#include "ZelNodeClass.h"
#include "ZelWindowEntries.h"

ZEL_CLASS_DETAILS(zel_window_size2, "Change Window Size", "2.0.1", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_window_size2__nodeEvent(ZelWindowDescription windowDescription, ZelInteger width, ZelInteger height,
											ZelCoordinateUnit unit, ZelWindowDescription *changedWindowDescription)
{
	ZelWindowProperty property = zel::node::window::newProperty(ZelWindowPropertyType_Size, unit);
	property.width = width;
	property.height = height;
	*changedWindowDescription = zel::node::window::appended(windowDescription, property);
}
