#pragma once
// The list of ZelFileType values: an instance of the generic list (ZelGenericList.h), reduced variant.

#include "ZelFileType.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelFileType)
