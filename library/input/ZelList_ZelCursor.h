#pragma once
// The list of ZelCursor values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelCursor.h"

ZEL_LIST_DECLARE_REDUCED(ZelCursor)
