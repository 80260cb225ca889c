#pragma once
// ZelAudioInputDevice: a description of an audio input device (see ZelAudioDevice.h).

#include "ZelAudioDevice.h"

ZEL_AUDIO_DEVICE_DECLARE(ZelAudioInputDevice)
