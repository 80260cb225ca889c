#pragma once
/**
 * ZelMultisample: how many samples per pixel a scene renderer uses for a
 * window's frames. An enumeration of the value-type convention
 * (ZelEnumeration.h): off (0), 2, 4 or 8, written as the JSON strings "off",
 * "2", "4" and "8"; anything else reads as off, and a value outside the table
 * writes "off" and summarises as "Off". Ordered as unsigned 32-bit values.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelMultisample : uint32_t
{
	ZelMultisample_Off = 0, ///< "off", "Off"
	ZelMultisample_2 = 2,   ///< "2", "2x"
	ZelMultisample_4 = 4,   ///< "4", "4x"
	ZelMultisample_8 = 8,   ///< "8", "8x"
};

ZEL_ENUMERATION_DECLARE(ZelMultisample)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelMultisample)
