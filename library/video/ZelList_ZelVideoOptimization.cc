/*
 * Expands the generic list's definition macro, matching the header's reduced declaration.
 */
#include "ZelList_ZelVideoOptimization.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelVideoOptimization, "Video Playback Optimization")
