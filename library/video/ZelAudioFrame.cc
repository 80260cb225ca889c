/*
 * Defines the audio frame value type through a field table that the structure macro takes, plus a
 * maker and an HTML summary written by hand. The table ranks only the time for comparison and
 * leaves the channel list out.
 */
#include "ZelAudioFrame.h"

#include "ZelStructure.h"

#include <cmath>
#include <cstdlib>

ZEL_TYPE_MODULE_DETAILS(ZelAudioFrame, "Audio Frame", "A decoded audio buffer, one sample list per channel, with its time.", "[]",
						"[\"ZelList_ZelAudioSamples\",\"ZelReal\"]")

namespace
{
/// Times as frames compare them: equal within a millisecond.
bool areCloseInTime(ZelReal a, ZelReal b)
{
	// The bound is strict and closeness doesn't chain: 1.0000 matches 1.0006 and 1.0006 matches
	// 1.0012, yet 1.0000 and 1.0012 differ.
	return std::fabs(a - b) < 0.001;
}
bool isEarlier(ZelReal a, ZelReal b)
{
	return a < b;
}

using Channels = ZEL_UNCOMPARED_HANDLE_KIND(ZelList_ZelAudioSamples);
using Time = zel::type::Kind<ZelReal, ZelReal_makeFromJson, ZelReal_getJson, areCloseInTime, isEarlier>;
// Frames compare by time alone.
constexpr zel::type::Structure audioFrameStructure{
	// member, JSON key, default, comparison rank
	zel::type::field<Channels>(&ZelAudioFrame::channels, "channels", nullptr),
	zel::type::field<Time>(&ZelAudioFrame::timestamp, "timestamp", 0, 1),
};
}

ZEL_STRUCTURE_DEFINE(ZelAudioFrame, audioFrameStructure)

extern "C" ZelAudioFrame ZelAudioFrame_make(ZelList_ZelAudioSamples channels, ZelReal timestamp)
{
	return ZelAudioFrame{channels, timestamp};
}

extern "C" char *ZelAudioFrame_getSummary(ZelAudioFrame value)
{
	char *channelsSummary = ZelList_ZelAudioSamples_getSummary(value.channels);
	char *summary = zel::type::formatText("%s<br />Timestamp: <tt>%.3f</tt> seconds", channelsSummary, value.timestamp);
	// Freed only once its text is in the summary, which passes to the caller to free.
	free(channelsSummary);
	return summary;
}
