#pragma once
// The list of sample buffers, one per channel where it carries audio: an
// instance of the generic list (ZelGenericList.h), reduced variant. The list
// holds one reference to each element's buffer.

#include "ZelAudioSamples.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_REDUCED(ZelAudioSamples)
