#pragma once
// Values the audio tests make: channel lists and device selectors.

#include "ZelAudio.h"
#include "ZelHeap.h"

#include <functional>

/// A channel list of `channels` buffers of `frames` samples; sample j of
/// channel c is value(c, j).
ZelList_ZelAudioSamples makeList(int channels, uint32_t frames, const std::function<double(int, uint32_t)> &value)
{
	ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
	for (int c = 0; c < channels; ++c)
	{
		ZelAudioSamples s = ZelAudioSamples_alloc(frames);
		s.samplesPerSecond = 48000;
		for (uint32_t j = 0; j < frames; ++j)
			s.samples[j] = value(c, j);
		ZelListAppendValue_ZelAudioSamples(list, s);
	}
	return list;
}

/// An output device value that holds its texts while it lives.
struct Selector
{
	ZelAudioOutputDevice value;
	Selector(int64_t id, const char *model, const char *name, int64_t channels)
		: value(ZelAudioOutputDevice_make(id, model ? ZelText_make(model) : nullptr, name ? ZelText_make(name) : nullptr, channels))
	{
		ZelAudioOutputDevice_retain(value);
	}
	~Selector() { ZelAudioOutputDevice_release(value); }
};
