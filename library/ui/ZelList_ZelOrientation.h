#pragma once
// The list of orientations: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelOrientation.h"

ZEL_LIST_DECLARE_FULL(ZelOrientation)
