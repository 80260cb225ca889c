#pragma once
// The list of texts: an instance of the generic list (ZelGenericList.h), full
// variant. The list retains each text it holds and releases it when it leaves.

#include "ZelGenericList.h"
#include "ZelText.h"

ZEL_LIST_DECLARE_FULL(ZelText)
