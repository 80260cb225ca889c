#include "ZelList_ZelMultisample.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelMultisample, "Multisampling")
