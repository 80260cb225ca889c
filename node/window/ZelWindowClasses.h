#pragma once
/**
 * Window-property classes: each copies the window description it is given
 * and appends one property (position, size, resizable, title), so a chain of
 * them builds the description a render window applies in order (the last
 * property of a type decides). Stateless; entry points follow the node-class
 * contract (ZelNodeClass.h): the description is lent, the changed one is a
 * new list, unretained. No description reads as the empty one.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelWindowEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelWindowProperty.h"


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
