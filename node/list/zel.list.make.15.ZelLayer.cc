/*
 * List maker for 15 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_15_ZelLayer, 15, ZelLayer)
