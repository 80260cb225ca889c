/*
 * List maker for 6 ZelText items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_6_ZelText, 6, ZelText)
