/*
 * Appends a resizable property to a copy of the window description; the unit stays at
 * newProperty's default, points, since a yes-or-no value has no measure.
 */
#include "ZelNodeClass.h"
#include "ZelWindowEntries.h"

ZEL_CLASS_DETAILS(zel_window_resizable2, "Change Resizable Status", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_window_resizable2__nodeEvent(ZelWindowDescription windowDescription, ZelBoolean resizable,
												 ZelWindowDescription *changedWindowDescription)
{
	ZelWindowProperty property = zel::node::window::newProperty(ZelWindowPropertyType_Resizable);
	property.resizable = resizable;
	*changedWindowDescription = zel::node::window::appended(windowDescription, property);
}
