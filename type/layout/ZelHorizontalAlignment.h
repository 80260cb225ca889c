#pragma once
/**
 * ZelHorizontalAlignment: how lines or things line up across. An enumeration
 * of the value-type convention (ZelEnumeration.h); default left; a value
 * outside the table reads and writes as left.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelHorizontalAlignment : uint32_t
{
	ZelHorizontalAlignment_Left = 0,   ///< "left", "Left"
	ZelHorizontalAlignment_Center = 1, ///< "center", "Center"
	ZelHorizontalAlignment_Right = 2,  ///< "right", "Right"
};

ZEL_ENUMERATION_DECLARE(ZelHorizontalAlignment)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelHorizontalAlignment)
