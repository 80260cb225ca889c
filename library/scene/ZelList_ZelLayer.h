#pragma once
// The list of layers: an instance of the generic list (ZelGenericList.h),
// reduced variant, with slots holding references. A layer is a scene object,
// and a layer list is a scene-object list under the layer module's names: a
// list made by either instance may be used with the other's functions.

#include "ZelGenericList.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelSceneObject.h"

ZEL_LIST_DECLARE_REDUCED_SHARING(ZelLayer, ZelSceneObject)
