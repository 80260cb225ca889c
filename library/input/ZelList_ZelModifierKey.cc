#include "ZelList_ZelModifierKey.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelModifierKey, "Modifier Key")
