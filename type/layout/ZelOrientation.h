#pragma once
/**
 * ZelOrientation: horizontal or vertical, as a slider runs or as the size an
 * image layer is given fixes its width or its height. An enumeration of the
 * value-type convention (ZelEnumeration.h); default horizontal; every value
 * other than vertical reads and writes as horizontal.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelOrientation : uint32_t
{
	ZelOrientation_Horizontal = 0, ///< "horizontal", "Horizontal"
	ZelOrientation_Vertical = 1,   ///< "vertical", "Vertical"
};

ZEL_ENUMERATION_DECLARE(ZelOrientation)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelOrientation)
