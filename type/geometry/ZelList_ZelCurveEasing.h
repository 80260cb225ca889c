#pragma once
// The list of ZelCurveEasing values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelCurveEasing.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelCurveEasing)
