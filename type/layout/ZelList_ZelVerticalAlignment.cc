/*
 * Instantiates the full generic list for vertical alignments, with their label.
 */
#include "ZelList_ZelVerticalAlignment.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelVerticalAlignment, "Vertical Alignment")
