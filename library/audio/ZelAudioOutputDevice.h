#pragma once
// ZelAudioOutputDevice: a description of an audio output device (see ZelAudioDevice.h).

#include "ZelAudioDevice.h"

ZEL_AUDIO_DEVICE_DECLARE(ZelAudioOutputDevice)
