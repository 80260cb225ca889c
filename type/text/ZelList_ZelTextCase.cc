/*
 * Instantiates the reduced generic list for text cases, labelled "Text Case".
 */
#include "ZelList_ZelTextCase.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelTextCase, "Text Case")
