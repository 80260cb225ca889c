#pragma once
// The list of ZelHorizontalAlignment values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelHorizontalAlignment.h"

ZEL_LIST_DECLARE_FULL(ZelHorizontalAlignment)
