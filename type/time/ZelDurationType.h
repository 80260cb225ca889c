#pragma once
/**
 * ZelDurationType: how long a scheduled event lasts. An enumeration of the value-type convention
 * (ZelEnumeration.h); default single; a value outside the table gives an
 * empty key and an empty label. No comparison, so its list is the reduced kind.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelDurationType : uint32_t
{
	ZelDurationType_Single = 0, ///< "single", "Single"
	ZelDurationType_UntilNext = 1, ///< "until next", "Until Next"
	ZelDurationType_UntilReset = 2, ///< "until reset", "Until Reset"
};

ZEL_ENUMERATION_DECLARE(ZelDurationType)
