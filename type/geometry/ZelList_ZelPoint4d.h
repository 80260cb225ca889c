#pragma once
// The list of ZelPoint4d values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelPoint4d.h"

ZEL_LIST_DECLARE_FULL(ZelPoint4d)
