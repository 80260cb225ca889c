#pragma once
// The list of audio input devices: an instance of the generic list
// (ZelGenericList.h), full variant. The list retains each device's texts.

#include "ZelAudioInputDevice.h"
#include "ZelGenericList.h"

ZEL_LIST_DECLARE_FULL(ZelAudioInputDevice)
