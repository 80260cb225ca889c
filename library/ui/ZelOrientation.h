#pragma once
/**
 * ZelOrientation as a value: horizontal (0) or vertical (1), the JSON keys
 * "horizontal" and "vertical", the summaries "Horizontal" and "Vertical". The
 * type itself is declared with the layers (ZelLayer.h). An enumeration of the
 * value-type convention (ZelEnumeration.h): anything but "vertical" reads as
 * horizontal; any number but 1 writes as horizontal.
 */

#include "ZelEnumeration.h"
#include "ZelLayer.h"

ZEL_ENUMERATION_DECLARE(ZelOrientation)
ZEL_ENUMERATION_DECLARE_COMPARISONS(ZelOrientation)
