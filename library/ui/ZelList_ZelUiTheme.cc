/*
 * Expands the generic list's full definitions for ZelUiTheme, labelled "UI Theme".
 */
#include "ZelList_ZelUiTheme.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelUiTheme, "UI Theme")
