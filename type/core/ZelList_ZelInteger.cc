/*
 * Instantiates the full generic list for ZelInteger, with the label "Integer".
 */
#include "ZelList_ZelInteger.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelInteger, "Integer")
