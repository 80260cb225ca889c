/*
 * Defines the reduced generic list's functions for sample buffers.
 */
#include "ZelList_ZelAudioSamples.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_REDUCED(ZelAudioSamples, "Audio Samples")
