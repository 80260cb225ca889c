/*
 * Generates the full set of list functions for ZelPoint2d values.
 */
#include "ZelList_ZelPoint2d.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelPoint2d, "2D Point")
