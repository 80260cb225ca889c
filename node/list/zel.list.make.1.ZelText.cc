/*
 * List maker for 1 ZelText item, expanded from the three-argument ZEL_LIST_MAKER.
 */
#include "ZelListEntries.h"

ZEL_LIST_MAKER(zel_list_make_1_ZelText, 1, ZelText)
