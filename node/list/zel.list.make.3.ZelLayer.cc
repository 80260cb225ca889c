/*
 * List maker for 3 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_3_ZelLayer, 3, ZelLayer)
