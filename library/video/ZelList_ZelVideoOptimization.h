#pragma once
// The list of ZelVideoOptimization values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelVideoOptimization.h"

ZEL_LIST_DECLARE_REDUCED(ZelVideoOptimization)
