/*
 * List maker for 1 ZelLayer item, expanded from the two-argument ZEL_LIST_MAKER.
 */
#include "ZelListClasses.h"

ZEL_LIST_MAKER(1, ZelLayer)
