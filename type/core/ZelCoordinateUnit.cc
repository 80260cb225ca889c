/*
 * Ties each coordinate unit to its lowercase identifier and display text in one table, which the
 * enumeration macro receives together with the Points value.
 */
#include "ZelCoordinateUnit.h"

#include "ZelList_ZelCoordinateUnit.h"

namespace
{
const zel::type::EnumerationValue coordinateUnits[] = {
	{ZelCoordinateUnit_Points, "points", "Points"},
	{ZelCoordinateUnit_Pixels, "pixels", "Pixels"},
	{ZelCoordinateUnit_Zel, "zel", "Zel Coordinates"},
};
}

ZEL_ENUMERATION_DEFINE(ZelCoordinateUnit, zel::type::Enumeration(coordinateUnits, ZelCoordinateUnit_Points))
ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelCoordinateUnit)
ZEL_TYPE_MODULE_DETAILS(ZelCoordinateUnit, "Coordinate Unit", "The unit a coordinate uses.", "[]", "[\"ZelList_ZelCoordinateUnit\"]")
