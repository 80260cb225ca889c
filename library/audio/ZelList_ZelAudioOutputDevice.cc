/*
 * Defines the full generic list's functions for audio output devices.
 */
#include "ZelList_ZelAudioOutputDevice.h"

#include "ZelGenericListDefinition.h"

ZEL_LIST_DEFINE_FULL(ZelAudioOutputDevice, "Audio Output Device")
