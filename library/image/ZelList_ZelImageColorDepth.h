#pragma once
// The list of ZelImageColorDepth values: an instance of the generic list (ZelGenericList.h), reduced variant (no order is defined on the values).

#include "ZelImageColorDepth.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelImageColorDepth)
