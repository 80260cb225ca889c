/*
 * List maker for 2 ZelBoolean items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_2_ZelBoolean, 2, ZelBoolean)
