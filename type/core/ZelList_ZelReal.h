#pragma once
// The list of ZelReal values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelReal.h"

ZEL_LIST_DECLARE_FULL(ZelReal)
