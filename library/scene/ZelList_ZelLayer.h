#pragma once
// The list of layers: an instance of the generic list (ZelGenericList.h),
// reduced variant. Its elements are the same pointers as those of the scene
// object list, but it is a list type of its own. Slots hold references.

#include "ZelGenericList.h"
#include "ZelLayer.h"

ZEL_LIST_DECLARE_REDUCED(ZelLayer)
