#pragma once
/**
 * ZelAudioFrame: one decoded audio buffer: one ZelAudioSamples per channel,
 * in channel order, and the buffer's time.
 *
 * A value type (ZelTypeConvention.h) passed by value. The frame holds a
 * reference to its channel list only through ZelAudioFrame_retain;
 * ZelAudioFrame_make and _makeFromJson do not retain it. The movie decoders
 * fill frames of ZelAudioSamples_bufferSize samples per channel at
 * ZelAudioSamples_sampleRate.
 *
 * Threads: any function from any thread. Nothing fails or logs.
 */

#include "ZelList_ZelAudioSamples.h"
#include "ZelReal.h"
#include "ZelTypeConvention.h"

struct ZelAudioFrame
{
	ZelList_ZelAudioSamples channels;  ///< may be NULL
	ZelReal timestamp;                 ///< seconds from the start of the movie
};

ZEL_MODULE_DETAILS_DECLARE(ZelAudioFrame)

extern "C" {

ZelAudioFrame ZelAudioFrame_make(ZelList_ZelAudioSamples channels, ZelReal timestamp);
ZelAudioFrame ZelAudioFrame_makeFromJson(json_object *json);
json_object *ZelAudioFrame_getJson(ZelAudioFrame value);
char *ZelAudioFrame_getString(ZelAudioFrame value);
char *ZelAudioFrame_getSummary(ZelAudioFrame value);
/// Timestamps less than 0.001 apart; the channels are not compared.
bool ZelAudioFrame_areEqual(ZelAudioFrame a, ZelAudioFrame b);
bool ZelAudioFrame_isLessThan(ZelAudioFrame a, ZelAudioFrame b);
void ZelAudioFrame_retain(ZelAudioFrame value);
void ZelAudioFrame_release(ZelAudioFrame value);

}
