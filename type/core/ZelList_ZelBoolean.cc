/*
 * Instantiates the full generic list for ZelBoolean, with the label "Boolean".
 */
#include "ZelList_ZelBoolean.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelBoolean, "Boolean")
