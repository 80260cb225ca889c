/*
 * Generates the reduced set of list functions for ZelCurve values.
 */
#include "ZelList_ZelCurve.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelCurve, "Curve")
