#include "ZelList_ZelInteraction.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelInteraction, "UI Interaction")
