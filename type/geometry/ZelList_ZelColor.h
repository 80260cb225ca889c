#pragma once
// The list of ZelColor values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelColor.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_FULL(ZelColor)
