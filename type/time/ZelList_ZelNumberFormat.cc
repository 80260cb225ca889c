/*
 * Generates the full list's function bodies for ZelNumberFormat, titled "Number Format".
 */
#include "ZelList_ZelNumberFormat.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelNumberFormat, "Number Format")
