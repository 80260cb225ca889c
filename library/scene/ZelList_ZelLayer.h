#pragma once
// The list of layers: an instance of the generic list (ZelGenericList.h),
// reduced variant. Slots hold references; an absent layer is a valid item.

#include "ZelGenericList.h"
#include "ZelLayer.h"

ZEL_LIST_DECLARE_REDUCED(ZelLayer)
