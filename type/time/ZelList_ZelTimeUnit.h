#pragma once
// The list of ZelTimeUnit values: an instance of the generic list (ZelGenericList.h), full variant.
// Sorting puts the shortest unit first (ZelTimeUnit_isLessThan).

#include "ZelGenericList.h"
#include "ZelTimeUnit.h"

ZEL_LIST_DECLARE_FULL(ZelTimeUnit)
