#pragma once
// The list of ZelInteger values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelInteger.h"

ZEL_LIST_DECLARE_FULL(ZelInteger)
