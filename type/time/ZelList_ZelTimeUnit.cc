/*
 * Generates the full list's function bodies for ZelTimeUnit, titled "Time Unit".
 */
#include "ZelList_ZelTimeUnit.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelTimeUnit, "Time Unit")
