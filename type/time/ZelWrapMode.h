#pragma once
/**
 * ZelWrapMode: what happens to a value beyond its range. An enumeration of the value-type convention
 * (ZelEnumeration.h); default wrap; a value outside the table gives an
 * empty key and an empty label. No comparison, so its list is the reduced kind.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelWrapMode : uint32_t
{
	ZelWrapMode_Wrap = 0, ///< "wrap", "Wrap"
	ZelWrapMode_Saturate = 1, ///< "saturate", "Saturate"
};

ZEL_ENUMERATION_DECLARE(ZelWrapMode)
