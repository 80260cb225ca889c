#pragma once
// The list of ZelInteraction values: an instance of the generic list (ZelGenericList.h), full variant.

#include "ZelGenericList.h"
#include "ZelInteraction.h"

ZEL_LIST_DECLARE_FULL(ZelInteraction)
