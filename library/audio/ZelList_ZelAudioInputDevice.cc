/*
 * Defines the full generic list's functions for audio input devices.
 */
#include "ZelList_ZelAudioInputDevice.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelAudioInputDevice, "Audio Input Device")
