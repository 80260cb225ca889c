#pragma once
// The list of ZelVerticalAlignment values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelVerticalAlignment.h"

ZEL_LIST_DECLARE_FULL(ZelVerticalAlignment)
