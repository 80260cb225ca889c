#pragma once
/**
 * ZelLoopType: what a timed sequence does when it reaches its end. An enumeration of the value-type convention
 * (ZelEnumeration.h); default loop; a value outside the table gives an
 * empty key and an empty label. No comparison, so its list is the reduced kind.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelLoopType : uint32_t
{
	ZelLoopType_Loop = 0, ///< "loop", "Loop"
	ZelLoopType_Mirror = 1, ///< "mirror", "Mirror"
	ZelLoopType_None = 2, ///< "none", "None"
};

ZEL_ENUMERATION_DECLARE(ZelLoopType)
