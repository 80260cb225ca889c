#pragma once
/**
 * Window-property classes: each copies the window description it is given
 * and appends one property (position, size, resizable, title), so a chain of
 * them builds the description a render window applies in order (the last
 * property of a type decides). Stateless; entry points follow the node-class
 * contract (ZelNodeClass.h): the description is lent, the changed one is a
 * new list, unretained. No description reads as the empty one.
 */

#include "ZelWindowProperty.h"

extern "C" {

void zel_window_position2__nodeEvent(ZelWindowDescription windowDescription, ZelPoint2d topLeft, ZelCoordinateUnit unit,
									 ZelWindowDescription *changedWindowDescription);
void zel_window_size2__nodeEvent(ZelWindowDescription windowDescription, ZelInteger width, ZelInteger height, ZelCoordinateUnit unit,
								 ZelWindowDescription *changedWindowDescription);
void zel_window_resizable2__nodeEvent(ZelWindowDescription windowDescription, ZelBoolean resizable,
									  ZelWindowDescription *changedWindowDescription);
void zel_window_title2__nodeEvent(ZelWindowDescription windowDescription, ZelText title, ZelWindowDescription *changedWindowDescription);

}

namespace zel::node::window
{
/// A property of `type` with every other field zero.
inline ZelWindowProperty newProperty(ZelWindowPropertyType type, ZelCoordinateUnit unit = ZelCoordinateUnit_Points)
{
	ZelWindowProperty property = ZelWindowProperty_makeFromJson(nullptr);
	property.type = type;
	property.unit = unit;
	return property;
}

/// A copy of `description` with `property` appended.
inline ZelWindowDescription appended(ZelWindowDescription description, ZelWindowProperty property)
{
	ZelWindowDescription changed = ZelWindowDescription_copy(description);
	ZelWindowDescription_setProperty(changed, property);
	return changed;
}
}
