/*
 * Instantiates the reduced generic list for layers, labelled "Layer".
 */
#include "ZelList_ZelLayer.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelLayer, "Layer")
