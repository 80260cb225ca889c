/*
 * List maker for 8 ZelText items, expanded from the ZEL_LIST_MAKER macro.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_8_ZelText, 8, ZelText)
