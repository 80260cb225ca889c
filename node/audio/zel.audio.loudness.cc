#include "ZelAudioEntries.h"
#include "ZelNodeClass.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_audio_loudness, "Adjust Loudness", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Loudness
{
	ZelReal applied;  ///< the loudness of the last buffers, 0 at first
};

/// A new buffer of `in`'s count and rate, sample j being in[j] × gain(j).
template <class Gain>
ZelAudioSamples scaled(const ZelAudioSamples &in, Gain gain)
{
	const int64_t count = in.samples && in.sampleCount > 0 ? in.sampleCount : 0;
	ZelAudioSamples out = ZelAudioSamples_alloc(count);
	out.samplesPerSecond = in.samplesPerSecond;
	for (int64_t j = 0; j < count; ++j)
		out.samples[j] = in.samples[j] * gain(j, count);
	return out;
}
}

extern "C" void *zel_audio_loudness__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<Loudness>("zel.audio.loudness", 33, "context");
}

extern "C" void zel_audio_loudness__nodeInstanceEvent(ZelList_ZelAudioSamples samples, bool samplesEvent, ZelReal loudness, bool,
													  ZelList_ZelAudioSamples *adjustedSamples, void **slot)
{
	Loudness *state = zel::node::blockIn<Loudness>(slot);
	if (!state || !samplesEvent)
		return;
	ZelList_ZelAudioSamples adjusted = ZelListCreate_ZelAudioSamples();
	// Not a number or an infinity would reach the speakers as noise: silence instead.
	const double target = std::isfinite(loudness) && loudness > 0 ? loudness : 0;
	const double previous = state->applied;
	const uint64_t channels = ZelListGetCount_ZelAudioSamples(samples);
	if (target == previous)
	{
		const double gain = std::pow(target, 4) * (target < 0.1 ? 10 * target : 1);
		for (uint64_t c = 1; c <= channels; ++c)
			ZelListAppendValue_ZelAudioSamples(
				adjusted, scaled(ZelListGetValue_ZelAudioSamples(samples, c), [gain](int64_t, int64_t) { return gain; }));
	}
	else
	{
		// A linear ramp across the buffer that ends one sample short of the target, in single precision.
		const float from = static_cast<float>(previous);
		auto gain = [from, target](int64_t j, int64_t count) {
			const float t = static_cast<float>(j) / static_cast<float>(count);
			const float g = static_cast<float>(from * (1.0 - t) + target * t);
			// g² of a single-precision g is exact in double, so (g²)² is g⁴ rounded once, as a power would give.
			const double square = static_cast<double>(g) * static_cast<double>(g);
			double factor = square * square;
			if (g < 0.1)
				factor *= static_cast<float>(10.f * g);
			return factor;
		};
		for (uint64_t c = 1; c <= channels; ++c)
			ZelListAppendValue_ZelAudioSamples(adjusted, scaled(ZelListGetValue_ZelAudioSamples(samples, c), gain));
		state->applied = target;
	}
	*adjustedSamples = adjusted;
}

extern "C" void zel_audio_loudness__nodeInstanceFini(void **)
{
	// The block holds nothing: its last release frees it.
}
