#pragma once
/**
 * ZelVerticalAlignment: how lines or things line up from top to bottom. An
 * enumeration of the value-type convention (ZelEnumeration.h); default top; a
 * value outside the table reads and writes as top.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelVerticalAlignment : uint32_t
{
	ZelVerticalAlignment_Top = 0,    ///< "top", "Top"
	ZelVerticalAlignment_Center = 1, ///< "center", "Center"
	ZelVerticalAlignment_Bottom = 2, ///< "bottom", "Bottom"
};

ZEL_ENUMERATION_DECLARE(ZelVerticalAlignment)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelVerticalAlignment)
