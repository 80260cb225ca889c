/*
 * Generates the full set of list functions for ZelColor values.
 */
#include "ZelList_ZelColor.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelColor, "Color")
