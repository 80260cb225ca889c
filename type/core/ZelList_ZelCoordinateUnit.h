#pragma once
// The list of ZelCoordinateUnit values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelCoordinateUnit.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_FULL(ZelCoordinateUnit)
