#pragma once
// The list of ZelUrl values: an instance of the generic list (ZelGenericList.h), full variant.
// GetValue of a NULL or empty list gives a shared empty text that lives for the
// process (retaining and releasing it is harmless); the caller need not release it.

#include "ZelGenericList.h"
#include "ZelUrl.h"

ZEL_LIST_DECLARE_FULL(ZelUrl)
