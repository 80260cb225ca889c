/*
 * List maker for 4 ZelLayer items, expanded from the two-argument ZEL_LIST_MAKER.
 */
#include "ZelListClasses.h"

ZEL_LIST_MAKER(4, ZelLayer)
