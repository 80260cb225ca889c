#include "ZelAudioFrame.h"

#include "ZelHeap.h"

#include <cmath>
#include <cstdlib>

ZEL_TYPE_MODULE_DETAILS(ZelAudioFrame, "Audio Frame", "A decoded audio buffer, one sample list per channel, with its time.", "[]",
						"[\"ZelList_ZelAudioSamples\",\"ZelReal\"]")

extern "C" ZelAudioFrame ZelAudioFrame_make(ZelList_ZelAudioSamples channels, ZelReal timestamp)
{
	return ZelAudioFrame{channels, timestamp};
}

extern "C" ZelAudioFrame ZelAudioFrame_makeFromJson(json_object *json)
{
	ZelAudioFrame frame{nullptr, 0};
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "channels", &member))
		frame.channels = ZelList_ZelAudioSamples_makeFromJson(member);
	if (json_object_object_get_ex(json, "timestamp", &member))
		frame.timestamp = ZelReal_makeFromJson(member);
	return frame;
}

extern "C" json_object *ZelAudioFrame_getJson(ZelAudioFrame value)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "channels", ZelList_ZelAudioSamples_getJson(value.channels));
	json_object_object_add(json, "timestamp", ZelReal_getJson(value.timestamp));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelAudioFrame)

extern "C" char *ZelAudioFrame_getSummary(ZelAudioFrame value)
{
	char *channelsSummary = ZelList_ZelAudioSamples_getSummary(value.channels);
	char *summary = zel::type::formatText("%s<br />Timestamp: <tt>%.3f</tt> seconds", channelsSummary, value.timestamp);
	free(channelsSummary);
	return summary;
}

extern "C" bool ZelAudioFrame_areEqual(ZelAudioFrame a, ZelAudioFrame b)
{
	return std::fabs(a.timestamp - b.timestamp) < 0.001;
}

extern "C" bool ZelAudioFrame_isLessThan(ZelAudioFrame a, ZelAudioFrame b)
{
	return a.timestamp < b.timestamp;
}

extern "C" void ZelAudioFrame_retain(ZelAudioFrame value)
{
	ZelRetain(value.channels);
}

extern "C" void ZelAudioFrame_release(ZelAudioFrame value)
{
	ZelRelease(value.channels);
}
