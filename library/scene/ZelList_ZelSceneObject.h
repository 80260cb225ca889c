#pragma once
// The list of scene objects (and of layers, the same pointers): an instance of
// the generic list (ZelGenericList.h), reduced variant. Slots hold references.

#include "ZelGenericList.h"
#include "ZelSceneObject.h"

ZEL_LIST_DECLARE_REDUCED(ZelSceneObject)
