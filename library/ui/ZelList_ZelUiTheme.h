#pragma once
// The list of widget themes: an instance of the generic list (ZelGenericList.h),
// full variant. Each slot holds one reference to its theme; NULL entries are
// allowed (an element whose JSON names no registered class reads as NULL).

#include "ZelGenericList.h"
#include "ZelUiTheme.h"

ZEL_LIST_DECLARE_FULL(ZelUiTheme)
