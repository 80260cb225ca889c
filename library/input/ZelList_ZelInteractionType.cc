#include "ZelList_ZelInteractionType.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelInteractionType, "Interaction Type")
