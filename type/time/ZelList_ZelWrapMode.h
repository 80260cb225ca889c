#pragma once
// The list of ZelWrapMode values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelWrapMode.h"

ZEL_LIST_DECLARE_REDUCED(ZelWrapMode)
