/*
 * List maker for 2 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_2_ZelLayer, 2, ZelLayer)
