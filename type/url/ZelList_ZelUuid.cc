/*
 * Expands the generic list's reduced set of definitions for UUIDs.
 */
#include "ZelList_ZelUuid.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelUuid, "UUID")
