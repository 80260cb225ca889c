#pragma once
// The list of ZelTime values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelTime.h"

ZEL_LIST_DECLARE_FULL(ZelTime)
