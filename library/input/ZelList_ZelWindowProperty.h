#pragma once
// The list of ZelWindowProperty values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelGenericList.h"
#include "ZelWindowProperty.h"

ZEL_LIST_DECLARE_REDUCED(ZelWindowProperty)
