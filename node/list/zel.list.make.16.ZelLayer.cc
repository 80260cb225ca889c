/*
 * List maker for 16 ZelLayer items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_16_ZelLayer, 16, ZelLayer)
