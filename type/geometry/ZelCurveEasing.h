#pragma once
/**
 * ZelCurveEasing: which part of a transition a curve eases. An enumeration of
 * the value-type convention (ZelEnumeration.h) without comparisons; default
 * "in"; a value outside the table gives the default's key and label.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelCurveEasing : uint32_t
{
	ZelCurveEasing_In = 0,     ///< "in", "In"
	ZelCurveEasing_Out = 1,    ///< "out", "Out"
	ZelCurveEasing_InOut = 2,  ///< "in+out", "In + Out"
	ZelCurveEasing_Middle = 3, ///< "middle", "Middle"
};

ZEL_ENUMERATION_DECLARE(ZelCurveEasing)
