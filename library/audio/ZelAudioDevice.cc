// The two audio device modules: one body for input and output devices, which
// differ only in the words of their summaries.

#include "ZelAudioInputDevice.h"
#include "ZelAudioOutputDevice.h"

#include "ZelInteger.h"
#include "ZelStructure.h"

namespace
{
/// The words a summary of `Device` uses.
struct DeviceWords
{
	// The texts are printf formats: their placeholders must match, in order and type, what
	// getSummary passes for each.
	const char *theDefault;
	const char *nameContains;
	const char *modelContains;
	const char *sameModel;
	const char *numbered;
	// Takes the id, the name, the model and the channel count, in that order.
	const char *described;
};

// Filled by position, so the strings must follow the order of the members in DeviceWords.
const DeviceWords inputWords = {
	"The default audio input device",
	"The first audio input device whose name contains \"%s\"",
	"The first audio input device whose model contains \"%s\"",
	"The first audio input device of the same model as \"%s\"",
	"Audio input device #%lld",
	"Audio input device #%lld<br>Name: \"%s\"<br>Model: \"%s\"<br>%lld input channels",
};
// Needs the same placeholders as inputWords, because one getSummary body formats both.
const DeviceWords outputWords = {
	"The default audio output device",
	"The first audio output device whose name contains \"%s\"",
	"The first audio output device whose model contains \"%s\"",
	"The first audio output device of the same model as \"%s\"",
	"Audio output device #%lld",
	"Audio output device #%lld<br>Name: \"%s\"<br>Model: \"%s\"<br>%lld output channels",
};

using Integer = zel::type::kind::Integer;
using Text = ZEL_HANDLE_KIND(ZelText);
// Stands where a field would give its comparison rank, and keeps that field out of the ordering.
constexpr int equal = zel::type::equalityOnly;
constexpr unsigned omitted = zel::type::OmittedAtDefault;
// Each field is unspecified at its default, which the JSON form leaves out.
// Devices are ordered by id; equality looks at every field.
template <typename Device>
constexpr zel::type::Structure deviceStructure{
	// member, JSON key, default, comparison rank, options
	zel::type::field<Integer>(&Device::id, "id", -1, 1, omitted),
	zel::type::field<Text>(&Device::modelUid, "modelUid", nullptr, equal, omitted),
	zel::type::field<Text>(&Device::name, "name", nullptr, equal, omitted),
	zel::type::field<Integer>(&Device::channelCount, "channelCount", 0, equal, omitted),
};

// Chooses the sentence by which fields are specified. An id of -1 means a selector, described by
// name and model; any other id means a numbered device. The caller gets a new string in each case.
template <typename Device>
char *getSummary(Device device, const DeviceWords &words)
{
	// Null and empty texts count alike as unspecified.
	bool hasModel = !ZelText_isEmpty(device.modelUid), hasName = !ZelText_isEmpty(device.name);
	// The channel count plays no part here: {-1, null, null, 2} still reads as the default device.
	if (device.id == -1)
	{
		if (!hasModel && !hasName)
			return zel::type::copyText(words.theDefault);
		if (!hasModel)
			return zel::type::formatText(words.nameContains, device.name);
		if (!hasName)
			return zel::type::formatText(words.modelContains, device.modelUid);
		// With both texts set, the sentence shows the name to identify the model, not the modelUid
		// itself.
		return zel::type::formatText(words.sameModel, device.name);
	}
	// Without a name, the model and channel count are left out even if set: {3, "M", null, 2}
	// gives "Audio input device #3".
	if (!hasName)
		return zel::type::formatText(words.numbered, (long long)device.id);
	// A device without a model shows an empty one.
	return zel::type::formatText(words.described, (long long)device.id, device.name,
								 device.modelUid ? device.modelUid : "", (long long)device.channelCount);
}

// Takes the first specified field in the order name, id, model. {3, "M", "USB", 2} gives "USB";
// without the name it gives "Device #3", and with id -1 as well, "M".
template <typename Device>
char *getShortSummary(Device device)
{
	bool hasModel = !ZelText_isEmpty(device.modelUid), hasName = !ZelText_isEmpty(device.name);
	// The name wins over the id, so two devices with the same name get the same label.
	if (hasName)
		return zel::type::copyText(device.name);
	if (device.id != -1)
		return zel::type::formatText("Device #%lld", (long long)device.id);
	if (hasModel)
		return zel::type::copyText(device.modelUid);
	// Reached only with no name, no model and an id of -1; a channel count alone does not change
	// the label.
	return zel::type::copyText("Default");
}
}

// The functions of one device module, over the bodies above.
#define ZEL_AUDIO_DEVICE_DEFINE(Device, words)                                                                  \
	extern "C" Device Device##_make(int64_t id, ZelText modelUid, ZelText name, int64_t channelCount)          \
	{                                                                                                          \
		return Device{id, modelUid, name, channelCount};                                                       \
	}                                                                                                          \
	ZEL_STRUCTURE_DEFINE(Device, deviceStructure<Device>)                                                     \
	extern "C" char *Device##_getSummary(Device value)                                                         \
	{                                                                                                          \
		return getSummary(value, words);                                                                       \
	}                                                                                                          \
	extern "C" char *Device##_getShortSummary(Device value)                                                    \
	{                                                                                                          \
		return getShortSummary(value);                                                                         \
	}

// The macro fills Device by position in _make, so a type used here needs its fields in the order
// id, modelUid, name, channelCount. _make takes no reference to the texts; a caller that keeps the
// value must retain it.
ZEL_AUDIO_DEVICE_DEFINE(ZelAudioInputDevice, inputWords)
ZEL_AUDIO_DEVICE_DEFINE(ZelAudioOutputDevice, outputWords)

ZEL_TYPE_MODULE_DETAILS(ZelAudioInputDevice, "Audio Input Device", "Information about an audio input device.", "[]",
						"[\"ZelInteger\",\"ZelText\"]")
ZEL_TYPE_MODULE_DETAILS(ZelAudioOutputDevice, "Audio Output Device", "Information about an audio output device.", "[]",
						"[\"ZelInteger\",\"ZelText\"]")
