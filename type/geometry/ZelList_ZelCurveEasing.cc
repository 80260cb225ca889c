/*
 * Generates the reduced set of list functions for ZelCurveEasing values.
 */
#include "ZelList_ZelCurveEasing.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelCurveEasing, "Curve Easing")
