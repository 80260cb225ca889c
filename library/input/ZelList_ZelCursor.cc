#include "ZelList_ZelCursor.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelCursor, "Cursor")
