#pragma once
// The list of ZelUuid values: an instance of the generic list (ZelGenericList.h), reduced variant
// (a UUID has an equality but no order).

#include "ZelGenericList.h"
#include "ZelUuid.h"

ZEL_LIST_DECLARE_REDUCED(ZelUuid)
