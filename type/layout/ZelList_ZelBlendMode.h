#pragma once
// The list of ZelBlendMode values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelBlendMode.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelBlendMode)
