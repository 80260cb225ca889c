#pragma once
/**
 * ZelMouseButton: the mouse button a listener filters on. An enumeration of
 * the value-type convention (ZelEnumeration.h); default left; a value outside
 * the table writes "" and has an empty summary. No equality or order.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelMouseButton : uint32_t
{
	ZelMouseButton_Left = 0,   ///< "left", "Left"
	ZelMouseButton_Middle = 1, ///< "middle", "Middle"
	ZelMouseButton_Right = 2,  ///< "right", "Right"
	ZelMouseButton_Any = 3,    ///< "any", "Any"
};

ZEL_ENUMERATION_DECLARE(ZelMouseButton)
