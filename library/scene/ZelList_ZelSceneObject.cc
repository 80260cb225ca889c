/*
 * Instantiates the reduced generic list for scene objects, labelled "Scene Object".
 */
#include "ZelList_ZelSceneObject.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelSceneObject, "Scene Object")
