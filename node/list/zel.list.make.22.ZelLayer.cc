/*
 * List maker for 22 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_22_ZelLayer, 22, ZelLayer)
