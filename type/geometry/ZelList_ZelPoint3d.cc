/*
 * Generates the full set of list functions for ZelPoint3d values.
 */
#include "ZelList_ZelPoint3d.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelPoint3d, "3D Point")
