#include "ZelList_ZelLayer.h"

#include "ZelLayer.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED_SHARING(ZelLayer, ZelSceneObject, "Layer")
