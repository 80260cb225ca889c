#pragma once
// The list of ZelPoint3d values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelPoint3d.h"

ZEL_LIST_DECLARE_FULL(ZelPoint3d)
