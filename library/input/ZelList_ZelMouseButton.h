#pragma once
// The list of ZelMouseButton values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelMouseButton.h"

ZEL_LIST_DECLARE_REDUCED(ZelMouseButton)
