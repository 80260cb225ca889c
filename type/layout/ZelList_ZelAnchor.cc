/*
 * Instantiates the full generic list for anchors, labelled "Anchor".
 */
#include "ZelList_ZelAnchor.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelAnchor, "Anchor")
