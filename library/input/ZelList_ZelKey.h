#pragma once
// The list of ZelKey values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelKey.h"

ZEL_LIST_DECLARE_REDUCED(ZelKey)
