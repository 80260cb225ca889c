/*
 * Defines the reduced generic list's functions for lists of ZelImageWrapMode values.
 */
#include "ZelList_ZelImageWrapMode.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelImageWrapMode, "Image Wrap Mode")
