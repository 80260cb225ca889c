#include "ZelList_ZelMouseButton.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelMouseButton, "Mouse Button")
