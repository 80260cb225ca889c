/*
 * Appends a title property to a copy of the window description; the text is passed on as given,
 * and an empty one is appended too.
 */
#include "ZelNodeClass.h"
#include "ZelWindowEntries.h"

ZEL_CLASS_DETAILS(zel_window_title2, "Change Window Title", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_window_title2__nodeEvent(ZelWindowDescription windowDescription, ZelText title,
											 ZelWindowDescription *changedWindowDescription)
{
	ZelWindowProperty property = zel::node::window::newProperty(ZelWindowPropertyType_Title);
	property.title = title;
	*changedWindowDescription = zel::node::window::appended(windowDescription, property);
}
