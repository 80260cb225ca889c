/*
 * Creates, reads, writes and tests single-channel sample buffers. Allocation registers the buffer
 * with the runtime's reference counting, and reading from JSON builds on it. Copies of a value
 * share one buffer, so retain and release act on that pointer alone.
 */
#include "ZelAudioSamples.h"

#include "ZelHeap.h"

#include <cmath>
#include <cstdlib>

extern "C" const int64_t ZelAudioSamples_bufferSize = 512;
extern "C" const double ZelAudioSamples_sampleRate = 48000.;

ZEL_TYPE_MODULE_DETAILS(ZelAudioSamples, "Audio Samples", "A set of audio amplitudes for a single channel.", "[]",
						"[\"ZelInteger\",\"ZelReal\",\"ZelText\"]")

extern "C" ZelAudioSamples ZelAudioSamples_alloc(int64_t sampleCount)
{
	ZelAudioSamples value{sampleCount, nullptr, 0};
	// Stops a negative count from becoming a huge size_t in the multiplication below; the count is
	// returned as given.
	if (sampleCount <= 0)
		return value;
	value.samples = static_cast<ZelReal *>(malloc(sizeof(ZelReal) * static_cast<size_t>(sampleCount)));
	// Names free as the function that disposes of the buffer when its last reference goes.
	ZelRegisterF(value.samples, free, "ZelAudioSamples", __LINE__, "ZelAudioSamples_alloc", "value.samples");
	return value;
}

extern "C" ZelAudioSamples ZelAudioSamples_makeFromJson(json_object *json)
{
	ZelAudioSamples value{0, nullptr, 0};
	json_object *member = nullptr;
	// Only an array is read as samples; null, numbers and objects give none.
	if (json_object_object_get_ex(json, "samples", &member) && json_object_is_type(member, json_type_array))
	{
		size_t count = json_object_array_length(member);
		// An empty array keeps the null buffer and the count of 0.
		if (count > 0)
		{
			value = ZelAudioSamples_alloc(static_cast<int64_t>(count));
			for (size_t i = 0; i < count; ++i)
				value.samples[i] = json_object_get_double(json_object_array_get_idx(member, i));
		}
	}
	// Read after the samples, because the value from ZelAudioSamples_alloc replaces the whole
	// struct and sets the rate to 0.
	if (json_object_object_get_ex(json, "samplesPerSecond", &member))
		value.samplesPerSecond = ZelReal_makeFromJson(member);
	return value;
}

extern "C" json_object *ZelAudioSamples_getJson(ZelAudioSamples value)
{
	json_object *json = json_object_new_object();
	json_object *samples = json_object_new_array_ext(value.sampleCount > 0 ? static_cast<int>(value.sampleCount) : 0);
	// A null buffer writes an empty array, even with a positive count.
	for (int64_t i = 0; value.samples && i < value.sampleCount; ++i)
		json_object_array_add(samples, ZelReal_getJson(value.samples[i]));
	json_object_object_add(json, "samples", samples);
	json_object_object_add(json, "samplesPerSecond", ZelReal_getJson(value.samplesPerSecond));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelAudioSamples)

extern "C" char *ZelAudioSamples_getSummary(ZelAudioSamples value)
{
	return zel::type::formatText("%lld samples @ %g kHz", (long long)value.sampleCount, value.samplesPerSecond / 1000.);
}

extern "C" bool ZelAudioSamples_isEmpty(ZelAudioSamples value)
{
	if (value.sampleCount <= 0 || !value.samples)
		return true;
	// The bound itself counts as sound: -0.0001 makes the value not empty, 0.00009 does not.
	for (int64_t i = 0; i < value.sampleCount; ++i)
		if (std::fabs(value.samples[i]) >= 0.0001)
			return false;
	return true;
}

extern "C" bool ZelAudioSamples_isPopulated(ZelAudioSamples value)
{
	// Not the opposite of isEmpty: 512 zero samples are both populated and empty.
	return value.sampleCount > 0;
}

extern "C" void ZelAudioSamples_retain(ZelAudioSamples value)
{
	ZelRetain(value.samples);
}

extern "C" void ZelAudioSamples_release(ZelAudioSamples value)
{
	ZelRelease(value.samples);
}
