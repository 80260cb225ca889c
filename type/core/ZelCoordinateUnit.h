#pragma once
/**
 * ZelCoordinateUnit: the unit in which a coordinate is given. An enumeration
 * of the value-type convention (ZelEnumeration.h); default points; a value
 * outside the table gives the default's key and label.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelCoordinateUnit : uint32_t
{
	ZelCoordinateUnit_Points = 0, ///< "points", "Points"
	ZelCoordinateUnit_Pixels = 1, ///< "pixels", "Pixels"
	ZelCoordinateUnit_Zel = 2,    ///< "zel", "Zel Coordinates"
};

ZEL_ENUMERATION_DECLARE(ZelCoordinateUnit)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelCoordinateUnit)
