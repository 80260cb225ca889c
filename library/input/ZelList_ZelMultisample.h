#pragma once
// The list of ZelMultisample values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelMultisample.h"

ZEL_LIST_DECLARE_FULL(ZelMultisample)
