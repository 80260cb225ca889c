// The loudness and send classes called as the generated code calls them; the
// send class plays on the null audio back end, pumped by the test.

#include "ZelAudioEntries.h"

#include "AudioTestSupport.h"
#include "LogCapture.h"
#include "ZelAudioPlatform.h"
#include "ZelNodeTestKit.h"
#include "ZelRuntimeState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace zel::nodetest;
using zel::audio::DeviceInfo;

namespace
{

using Channels = std::vector<std::vector<double>>;

ZelList_ZelAudioSamples makeChannels(const Channels &channels, double rate = 48000)
{
	ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
	for (const std::vector<double> &channel : channels)
	{
		ZelAudioSamples s = ZelAudioSamples_alloc(int64_t(channel.size()));
		s.samplesPerSecond = rate;
		for (size_t j = 0; j < channel.size(); ++j)
			s.samples[j] = channel[j];
		ZelListAppendValue_ZelAudioSamples(list, s);
	}
	return list;
}

Channels channelsOf(ZelList_ZelAudioSamples list)
{
	Channels channels;
	for (uint64_t c = 1; c <= ZelListGetCount_ZelAudioSamples(list); ++c)
	{
		ZelAudioSamples s = ZelListGetValue_ZelAudioSamples(list, c);
		channels.emplace_back(s.samples, s.samples + s.sampleCount);
	}
	return channels;
}

/// One loudness node, its slot and its output port.
class LoudnessNode
{
public:
	~LoudnessNode() { slot.finish(zel_audio_loudness__nodeInstanceFini); }

	/// Runs one event; the channels written, or nullopt when the port kept its value.
	std::optional<Channels> run(const Channels &in, bool samplesEvent, double loudness, double rate = 48000)
	{
		Held<ZelList_ZelAudioSamples> list(makeChannels(in, rate), ZelList_ZelAudioSamples_retain,
										   ZelList_ZelAudioSamples_release);
		ZelList_ZelAudioSamples before = port.value;
		port.run([&](ZelList_ZelAudioSamples *out, bool *) {
			slot.call([&](void **s) { zel_audio_loudness__nodeInstanceEvent(list, samplesEvent, loudness, true, out, s); });
		});
		EXPECT_EQ(channelsOf(list), in) << "the input buffers are only read";
		if (port.value == before)
			return std::nullopt;
		for (uint64_t c = 1; c <= ZelListGetCount_ZelAudioSamples(port.value); ++c)
		{
			const ZelAudioSamples written = ZelListGetValue_ZelAudioSamples(port.value, c);
			EXPECT_EQ(written.samplesPerSecond, rate);
			if (written.sampleCount > 0)
				EXPECT_NE(written.samples, ZelListGetValue_ZelAudioSamples(list, c).samples) << "a new buffer";
		}
		return channelsOf(port.value);
	}

private:
	HeapSlot slot{zel_audio_loudness__nodeInstanceInit};
	Output<ZelList_ZelAudioSamples> port{nullptr, ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release};
};

void expectNear(const std::optional<Channels> &got, const Channels &expected, const char *what)
{
	ASSERT_TRUE(got) << what;
	ASSERT_EQ(got->size(), expected.size()) << what;
	for (size_t c = 0; c < expected.size(); ++c)
	{
		ASSERT_EQ((*got)[c].size(), expected[c].size()) << what;
		for (size_t j = 0; j < expected[c].size(); ++j)
			EXPECT_NEAR((*got)[c][j], expected[c][j], 1e-7 * std::max(1.0, std::abs(expected[c][j])))
				<< what << ", channel " << c << ", sample " << j;
	}
}

}

TEST(AdjustLoudness, RampsFromTheLastLoudnessAcrossOneBufferThenHoldsIt)
{
	LoudnessNode node;
	const Channels twos = {{2, 2, 2, 2}, {-4, -4}};
	// The first buffer ramps from 0 towards 1 (g = j / n per channel): g⁴, and 10 × g⁵ below 0.1.
	expectNear(node.run(twos, true, 1), {{0, 2 * 0.00390625, 2 * 0.0625, 2 * 0.31640625}, {0, -4 * 0.0625}},
			   "ramp from 0");
	// Loudness 1 held: copies equal to the input.
	EXPECT_EQ(node.run({{0.5, -1, 0.25, 1}}, true, 1), (Channels{{0.5, -1, 0.25, 1}}));
	// A loudness change without samples changes nothing, not even the stored loudness.
	EXPECT_EQ(node.run({{1, 1, 1, 1}}, false, 0.5), std::nullopt);
	// The next samples event ramps from 1 towards 0.5: g = 1, 0.875, 0.75, 0.625.
	expectNear(node.run({{1, 1, 1, 1}}, true, 0.5), {{1, 0.586181640625, 0.31640625, 0.152587890625}},
			   "ramp from 1 towards 0.5");
	expectNear(node.run({{1, -1}}, true, 0.5), {{0.0625, -0.0625}}, "0.5 held");
}

TEST(AdjustLoudness, QuietAndSilentLoudnesses)
{
	LoudnessNode node;
	// Ramp from 0 towards 0.2: g = 0, 0.05, 0.1, 0.15; at 0.05 the gain is 10 × g⁵.
	expectNear(node.run({{1, 1, 1, 1}}, true, 0.2), {{0, 3.125e-6, 1e-4, 5.0625e-4}}, "ramp into the quiet range");
	// Below 0.1 held: 0.05⁴ × 0.5.
	node.run({{1}}, true, 0.05);
	expectNear(node.run({{1, -2}}, true, 0.05), {{3.125e-6, -6.25e-6}}, "0.05 held");
	// A negative loudness counts as 0: a ramp down from 0.05, then silence.
	std::optional<Channels> down = node.run({{1, 1}}, true, -3);
	// g = 0.05, then 0.025: 10 × 0.025⁵.
	expectNear(down, {{3.125e-6, 9.765625e-8}}, "ramp towards silence");
	expectNear(node.run({{1, -1, 0.5}}, true, -3), {{0, 0, 0}}, "silent");
	// Not a number counts as 0 too: already there, so silence throughout.
	expectNear(node.run({{1, 1}}, true, std::nan("")), {{0, 0}}, "not a number");
}

TEST(AdjustLoudness, AnEmptyListGivesAnEmptyListAndStillStoresTheLoudness)
{
	LoudnessNode node;
	EXPECT_EQ(node.run({}, true, 1), Channels{});
	// 1 is stored: the next buffer is not ramped.
	EXPECT_EQ(node.run({{0.5, 0.5}}, true, 1), (Channels{{0.5, 0.5}}));
	// Empty channel buffers keep their (zero) count.
	EXPECT_EQ(node.run({{}, {}}, true, 1), (Channels{{}, {}}));
}

namespace
{

DeviceInfo device(uint32_t id, const char *name, const char *model, bool isDefault)
{
	DeviceInfo d;
	d.id = id;
	d.name = name;
	d.modelIdentifier = model;
	d.outputChannels = 2;
	d.isDefaultOutput = isDefault;
	return d;
}

const std::vector<DeviceInfo> twoDevices = {device(0, "Built-in Output", "null:Built-in", true),
											device(1, "Studio Interface", "null:Studio", false)};

/// The null back end, counting the streams it opens.
class CountingBackend : public zel::audio::NullBackend
{
public:
	using NullBackend::NullBackend;
	std::unique_ptr<zel::audio::Stream> openStream(const zel::audio::StreamRequest &request,
												   zel::audio::StreamCallback callback, std::string &error) override
	{
		++opens;
		return NullBackend::openStream(request, std::move(callback), error);
	}
	std::atomic<int> opens{0};
};

/// One send node: its instance datum, which the class never replaces, held as the node holds it.
class SendNode
{
public:
	explicit SendNode(const Selector &device) : datum(zel_audio_send2__nodeInstanceInit(device.value))
	{
		ZelRetain(datum);
	}
	~SendNode()
	{
		finish();
		ZelRelease(datum);
	}
	SendNode(const SendNode &) = delete;
	SendNode &operator=(const SendNode &) = delete;

	void event(const Selector &device, ZelList_ZelAudioSamples channels, bool channelsEvent = true)
	{
		zel_audio_send2__nodeInstanceEvent(&datum, device.value, channels, channelsEvent);
	}
	/// Sends `lists` lists of 512 frames of `value` on two channels.
	void send(const Selector &device, int lists, double value)
	{
		for (int i = 0; i < lists; ++i)
		{
			Held<ZelList_ZelAudioSamples> list(makeList(2, 512, [value](int, uint32_t) { return value; }),
											   ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release);
			event(device, list);
		}
	}
	void finish()
	{
		if (!finished)
			zel_audio_send2__nodeInstanceFini(&datum);
		finished = true;
	}

private:
	void *datum;
	bool finished = false;
};

class SendLiveAudio : public testing::Test
{
protected:
	void SetUp() override
	{
		auto owned = std::make_unique<CountingBackend>(twoDevices);
		backend = owned.get();
		zel::audio::setBackend(std::move(owned));
	}
	void TearDown() override
	{
		EXPECT_EQ(backend->openStreamCount(), 0) << "a device was left open";
		zel::audio::setBackend(nullptr);
	}

	/// One buffer of device `id` once every send so far has landed; empty when no stream runs there.
	std::vector<double> pump(const Selector &device)
	{
		ZelAudioOut out = ZelAudioOut_useShared(device.value);
		zel::audio::waitForPendingSends(out);
		std::vector<double> buffer;
		const int streams = backend->pump(uint32_t(device.value.id), 512, &buffer);
		ZelAudioOut_disuseShared(out);
		return streams == 1 ? buffer : std::vector<double>{};
	}
	/// Whether device `id` has a stream open, without opening one.
	bool isOpen(uint32_t id) { return backend->pump(id, 512) == 1; }

	CountingBackend *backend = nullptr;
	LogCapture log;
	const Selector builtIn{0, "null:Built-in", "Built-in Output", 2};
	const Selector studio{1, "null:Studio", "Studio Interface", 2};
};

}

TEST_F(SendLiveAudio, PlaysOnItsDeviceAndSwapsOnlyOnARealDeviceChange)
{
	const Selector byName{-1, nullptr, "Built-in Output", 0};
	SendNode node(byName);
	EXPECT_EQ(backend->opens, 1);
	// An equal device value with texts of its own: the output is not touched.
	const Selector sameByName{-1, nullptr, "Built-in Output", 0};
	node.send(sameByName, 9, 0.25);
	EXPECT_EQ(backend->opens, 1);
	// A refresh event alone sends nothing.
	{
		Held<ZelList_ZelAudioSamples> list(makeList(2, 512, [](int, uint32_t) { return 9.0; }),
										   ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release);
		node.event(sameByName, list, false);
		EXPECT_EQ(references(list.get()), 1) << "nobody else holds the list";
	}
	pump(builtIn);  // the first list, faded in
	std::vector<double> out = pump(builtIn);
	ASSERT_EQ(out.size(), 1024u);
	EXPECT_EQ(out[0], 0.25);
	EXPECT_EQ(out[1023], 0.25);

	// A real change: the old device is given up (its only user), the new one opened and played.
	node.send(studio, 9, 0.5);
	EXPECT_EQ(backend->opens, 2);
	EXPECT_FALSE(isOpen(0));
	pump(studio);
	out = pump(studio);
	ASSERT_EQ(out.size(), 1024u);
	EXPECT_EQ(out[512], 0.5);
	node.finish();
	EXPECT_FALSE(isOpen(1));
}

TEST_F(SendLiveAudio, NodesShareOneOutputEachWithItsOwnQueueAndASwapGivesUpOneUse)
{
	SendNode a(builtIn), b(builtIn);
	EXPECT_EQ(backend->opens, 1);
	a.send(builtIn, 9, 0.25);
	b.send(builtIn, 9, 0.5);
	pump(builtIn);
	EXPECT_EQ(pump(builtIn)[100], 0.75) << "both nodes' sound, mixed";

	// b moves away and back: a's use keeps the built-in output open throughout.
	b.send(studio, 1, 0.5);
	EXPECT_TRUE(isOpen(0));
	EXPECT_TRUE(isOpen(1));
	b.send(builtIn, 1, 0.5);
	EXPECT_TRUE(isOpen(0));
	EXPECT_FALSE(isOpen(1));
	a.finish();
	EXPECT_TRUE(isOpen(0)) << "b still uses it";
	b.finish();
	EXPECT_FALSE(isOpen(0));
	EXPECT_EQ(backend->opens, 2);
}

TEST_F(SendLiveAudio, WithoutADeviceNothingIsSentUntilOneMatches)
{
	backend->setDevices({});
	const Selector byName{-1, nullptr, "Built-in Output", 0};
	SendNode node(byName);
	{
		Held<ZelList_ZelAudioSamples> list(makeList(2, 512, [](int, uint32_t) { return 1.0; }),
										   ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release);
		node.event(byName, list);
		EXPECT_EQ(references(list.get()), 1) << "nothing queued the list";
	}
	EXPECT_EQ(backend->opens, 0);
	EXPECT_TRUE(log.contains("No matching device found."));

	// The device appears; changing the node's device to it starts the sound.
	backend->setDevices(twoDevices);
	node.send(studio, 9, 0.5);
	EXPECT_EQ(backend->opens, 1);
	pump(studio);
	EXPECT_EQ(pump(studio)[0], 0.5);
}

TEST_F(SendLiveAudio, AFinishedNodeNeitherSendsNorTakesAnOutputAgain)
{
	SendNode node(builtIn);
	EXPECT_TRUE(isOpen(0));
	node.finish();
	EXPECT_FALSE(isOpen(0)) << "finishing gives the output up";
	// An event that still reaches the node, with another device and buffers, changes nothing.
	Held<ZelList_ZelAudioSamples> list(makeList(2, 512, [](int, uint32_t) { return 1.0; }),
									   ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release);
	node.event(studio, list);
	EXPECT_EQ(backend->opens, 1);
	EXPECT_EQ(backend->openStreamCount(), 0);
	EXPECT_EQ(references(list.get()), 1);
}

TEST_F(SendLiveAudio, AnEventOfAStoppingCompositionSendsNothing)
{
	SendNode node(builtIn);
	ZelRuntimeState runtime;
	CompositionState *composition = zelCreateCompositionState(&runtime, "Top");
	zelAddCompositionStateToThreadLocalStorage(composition);
	// Once stop begins the composition counts as paused, as it does here.
	runtime.pause();
	{
		Held<ZelList_ZelAudioSamples> list(makeList(2, 512, [](int, uint32_t) { return 1.0; }),
										   ZelList_ZelAudioSamples_retain, ZelList_ZelAudioSamples_release);
		node.event(builtIn, list);
		EXPECT_EQ(references(list.get()), 1) << "nothing queued the list";
	}
	runtime.unpause();
	node.send(builtIn, 9, 0.5);
	zelRemoveCompositionStateFromThreadLocalStorage();
	zelFreeCompositionState(composition);
	pump(builtIn);
	EXPECT_EQ(pump(builtIn)[0], 0.5) << "a running composition's events send";
}
