#pragma once
// The list of ZelCurve values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelCurve.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelCurve)
