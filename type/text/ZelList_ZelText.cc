/*
 * Instantiates the full generic list for texts, labelled "Text".
 */
#include "ZelList_ZelText.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelText, "Text")
