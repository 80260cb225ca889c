/*
 * Expands the generic list's reduced set of definitions for ZelFileType values.
 */
#include "ZelList_ZelFileType.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelFileType, "File Type")
