/*
 * Instantiates the reduced generic list for blend modes, labelled "Blend Mode".
 */
#include "ZelList_ZelBlendMode.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelBlendMode, "Blend Mode")
