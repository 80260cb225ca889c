/*
 * Generates the full list's function bodies for ZelTime, titled "Date-Time".
 */
#include "ZelList_ZelTime.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelTime, "Date-Time")
