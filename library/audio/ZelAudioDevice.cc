// The two audio device modules: one body for input and output devices, which
// differ only in the words of their summaries.

#include "ZelAudioInputDevice.h"
#include "ZelAudioOutputDevice.h"

#include "ZelHeap.h"
#include "ZelInteger.h"

namespace
{
/// The words a summary of `Device` uses.
struct DeviceWords
{
	const char *theDefault;
	const char *nameContains;
	const char *modelContains;
	const char *sameModel;
	const char *numbered;
	const char *described;
};

const DeviceWords inputWords = {
	"The default audio input device",
	"The first audio input device whose name contains \"%s\"",
	"The first audio input device whose model contains \"%s\"",
	"The first audio input device of the same model as \"%s\"",
	"Audio input device #%lld",
	"Audio input device #%lld<br>Name: \"%s\"<br>Model: \"%s\"<br>%lld input channels",
};
const DeviceWords outputWords = {
	"The default audio output device",
	"The first audio output device whose name contains \"%s\"",
	"The first audio output device whose model contains \"%s\"",
	"The first audio output device of the same model as \"%s\"",
	"Audio output device #%lld",
	"Audio output device #%lld<br>Name: \"%s\"<br>Model: \"%s\"<br>%lld output channels",
};

template <typename Device>
Device makeFromJson(json_object *json)
{
	Device device{-1, nullptr, nullptr, 0};
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "id", &member))
		device.id = ZelInteger_makeFromJson(member);
	if (json_object_object_get_ex(json, "modelUid", &member))
		device.modelUid = ZelText_makeFromJson(member);
	if (json_object_object_get_ex(json, "name", &member))
		device.name = ZelText_makeFromJson(member);
	if (json_object_object_get_ex(json, "channelCount", &member))
		device.channelCount = ZelInteger_makeFromJson(member);
	return device;
}

template <typename Device>
json_object *getJson(Device device)
{
	json_object *json = json_object_new_object();
	if (device.id != -1)
		json_object_object_add(json, "id", ZelInteger_getJson(device.id));
	if (device.modelUid)
		json_object_object_add(json, "modelUid", ZelText_getJson(device.modelUid));
	if (device.name)
		json_object_object_add(json, "name", ZelText_getJson(device.name));
	if (device.channelCount != 0)
		json_object_object_add(json, "channelCount", ZelInteger_getJson(device.channelCount));
	return json;
}

template <typename Device>
char *getSummary(Device device, const DeviceWords &words)
{
	bool hasModel = !ZelText_isEmpty(device.modelUid), hasName = !ZelText_isEmpty(device.name);
	if (device.id == -1)
	{
		if (!hasModel && !hasName)
			return zel::type::copyText(words.theDefault);
		if (!hasModel)
			return zel::type::formatText(words.nameContains, device.name);
		if (!hasName)
			return zel::type::formatText(words.modelContains, device.modelUid);
		return zel::type::formatText(words.sameModel, device.name);
	}
	if (!hasName)
		return zel::type::formatText(words.numbered, (long long)device.id);
	// A device without a model shows an empty one.
	return zel::type::formatText(words.described, (long long)device.id, device.name,
								 device.modelUid ? device.modelUid : "", (long long)device.channelCount);
}

template <typename Device>
char *getShortSummary(Device device)
{
	bool hasModel = !ZelText_isEmpty(device.modelUid), hasName = !ZelText_isEmpty(device.name);
	if (hasName)
		return zel::type::copyText(device.name);
	if (device.id != -1)
		return zel::type::formatText("Device #%lld", (long long)device.id);
	if (hasModel)
		return zel::type::copyText(device.modelUid);
	return zel::type::copyText("Default");
}

template <typename Device>
bool areEqual(Device a, Device b)
{
	return a.id == b.id && ZelText_areEqual(a.modelUid, b.modelUid) && ZelText_areEqual(a.name, b.name)
		&& a.channelCount == b.channelCount;
}
}

// The functions of one device module, over the bodies above.
#define ZEL_AUDIO_DEVICE_DEFINE(Device, words)                                                                  \
	extern "C" Device Device##_make(int64_t id, ZelText modelUid, ZelText name, int64_t channelCount)          \
	{                                                                                                          \
		return Device{id, modelUid, name, channelCount};                                                       \
	}                                                                                                          \
	extern "C" Device Device##_makeFromJson(json_object *json)                                                 \
	{                                                                                                          \
		return makeFromJson<Device>(json);                                                                     \
	}                                                                                                          \
	extern "C" json_object *Device##_getJson(Device value)                                                     \
	{                                                                                                          \
		return getJson(value);                                                                                 \
	}                                                                                                          \
	ZEL_TYPE_DEFINE_GET_STRING(Device)                                                                         \
	extern "C" char *Device##_getSummary(Device value)                                                         \
	{                                                                                                          \
		return getSummary(value, words);                                                                       \
	}                                                                                                          \
	extern "C" char *Device##_getShortSummary(Device value)                                                    \
	{                                                                                                          \
		return getShortSummary(value);                                                                         \
	}                                                                                                          \
	extern "C" bool Device##_areEqual(Device a, Device b)                                                      \
	{                                                                                                          \
		return areEqual(a, b);                                                                                 \
	}                                                                                                          \
	extern "C" bool Device##_isLessThan(Device a, Device b)                                                    \
	{                                                                                                          \
		return a.id < b.id;                                                                                    \
	}                                                                                                          \
	extern "C" void Device##_retain(Device value)                                                              \
	{                                                                                                          \
		ZelRetain(value.modelUid);                                                                             \
		ZelRetain(value.name);                                                                                 \
	}                                                                                                          \
	extern "C" void Device##_release(Device value)                                                             \
	{                                                                                                          \
		ZelRelease(value.modelUid);                                                                            \
		ZelRelease(value.name);                                                                                \
	}

ZEL_AUDIO_DEVICE_DEFINE(ZelAudioInputDevice, inputWords)
ZEL_AUDIO_DEVICE_DEFINE(ZelAudioOutputDevice, outputWords)

ZEL_TYPE_MODULE_DETAILS(ZelAudioInputDevice, "Audio Input Device", "Information about an audio input device.", "[]",
						"[\"ZelInteger\",\"ZelText\"]")
ZEL_TYPE_MODULE_DETAILS(ZelAudioOutputDevice, "Audio Output Device", "Information about an audio output device.", "[]",
						"[\"ZelInteger\",\"ZelText\"]")
