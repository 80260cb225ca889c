/*
 * Generates the reduced list's function bodies for ZelDurationType, titled "Duration Type".
 */
#include "ZelList_ZelDurationType.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelDurationType, "Duration Type")
