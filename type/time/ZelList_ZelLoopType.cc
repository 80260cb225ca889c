/*
 * Generates the reduced list's function bodies for ZelLoopType, titled "Loop Type".
 */
#include "ZelList_ZelLoopType.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelLoopType, "Loop Type")
