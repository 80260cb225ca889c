/*
 * Generates the reduced list's function bodies for ZelWrapMode, titled "Wrap Mode".
 */
#include "ZelList_ZelWrapMode.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelWrapMode, "Wrap Mode")
