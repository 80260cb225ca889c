#pragma once
// The list of ZelTextCase values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelTextCase.h"

ZEL_LIST_DECLARE_REDUCED(ZelTextCase)
