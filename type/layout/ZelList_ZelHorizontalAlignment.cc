/*
 * Instantiates the full generic list for horizontal alignments, with their label.
 */
#include "ZelList_ZelHorizontalAlignment.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelHorizontalAlignment, "Horizontal Alignment")
