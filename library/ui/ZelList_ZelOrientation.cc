/*
 * Expands the generic list's full definitions for ZelOrientation, labelled "Orientation".
 */
#include "ZelList_ZelOrientation.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelOrientation, "Orientation")
