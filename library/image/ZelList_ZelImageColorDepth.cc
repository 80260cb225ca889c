/*
 * Defines the reduced generic list's functions for lists of ZelImageColorDepth values.
 */
#include "ZelList_ZelImageColorDepth.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelImageColorDepth, "Image Color Depth")
