#pragma once
// The list of ZelInteractionType values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelInteractionType.h"

ZEL_LIST_DECLARE_REDUCED(ZelInteractionType)
