#pragma once
// The list of ZelLoopType values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelLoopType.h"

ZEL_LIST_DECLARE_REDUCED(ZelLoopType)
