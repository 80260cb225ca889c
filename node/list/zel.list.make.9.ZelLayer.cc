/*
 * List maker for 9 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_9_ZelLayer, 9, ZelLayer)
