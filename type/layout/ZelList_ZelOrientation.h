#pragma once
// The list of ZelOrientation values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelOrientation.h"

ZEL_LIST_DECLARE_FULL(ZelOrientation)
