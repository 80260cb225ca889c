/*
 * List maker for 6 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_6_ZelLayer, 6, ZelLayer)
