/*
 * List maker for 3 ZelReal items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_3_ZelReal, 3, ZelReal)
