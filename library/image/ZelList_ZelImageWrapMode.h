#pragma once
// The list of ZelImageWrapMode values: an instance of the generic list (ZelGenericList.h), reduced variant (no order is defined on the values).

#include "ZelImageWrapMode.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelImageWrapMode)
