/*
 * List maker for 5 ZelUiTheme items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_5_ZelUiTheme, 5, ZelUiTheme)
