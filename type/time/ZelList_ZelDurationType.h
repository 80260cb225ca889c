#pragma once
// The list of ZelDurationType values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelDurationType.h"

ZEL_LIST_DECLARE_REDUCED(ZelDurationType)
