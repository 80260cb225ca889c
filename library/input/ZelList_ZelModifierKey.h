#pragma once
// The list of ZelModifierKey values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelModifierKey.h"

ZEL_LIST_DECLARE_REDUCED(ZelModifierKey)
