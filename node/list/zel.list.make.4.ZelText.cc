/*
 * List maker for 4 ZelText items, expanded from the three-argument ZEL_LIST_MAKER.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_4_ZelText, 4, ZelText)
