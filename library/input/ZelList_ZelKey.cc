#include "ZelList_ZelKey.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelKey, "Key")
