#pragma once
// The list of ZelPoint2d values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelPoint2d.h"

ZEL_LIST_DECLARE_FULL(ZelPoint2d)
