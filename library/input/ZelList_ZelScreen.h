#pragma once
// The list of ZelScreen values: an instance of the generic list (ZelGenericList.h), full variant.
// GetValue of a NULL or empty list gives a default screen whose empty name is
// shared for the process (retaining and releasing it is harmless).

#include "ZelGenericList.h"
#include "ZelScreen.h"

ZEL_LIST_DECLARE_FULL(ZelScreen)
