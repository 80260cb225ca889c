#include "ZelList_ZelWindowProperty.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelWindowProperty, "Window Property")
