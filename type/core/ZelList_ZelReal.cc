/*
 * Instantiates the full generic list for ZelReal, with the label "Real".
 */
#include "ZelList_ZelReal.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelReal, "Real")
