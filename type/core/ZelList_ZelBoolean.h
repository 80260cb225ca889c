#pragma once
// The list of ZelBoolean values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelBoolean.h"

ZEL_LIST_DECLARE_FULL(ZelBoolean)
