/*
 * Instantiates the full generic list for ZelCoordinateUnit, with the label "Coordinate Unit".
 */
#include "ZelList_ZelCoordinateUnit.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelCoordinateUnit, "Coordinate Unit")
