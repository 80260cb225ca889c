/*
 * Generates the full set of list functions for ZelPoint4d values.
 */
#include "ZelList_ZelPoint4d.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelPoint4d, "4D Point")
