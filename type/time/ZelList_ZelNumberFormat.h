#pragma once
// The list of ZelNumberFormat values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelNumberFormat.h"

ZEL_LIST_DECLARE_FULL(ZelNumberFormat)
