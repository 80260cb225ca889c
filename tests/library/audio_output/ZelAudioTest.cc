#include "ZelAudio.h"

#include "AudioTestSupport.h"
#include "LogCapture.h"
#include "ZelAudioPlatform.h"
#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using zel::audio::DeviceInfo;
using zel::audio::NullBackend;

namespace {

constexpr uint32_t n = 512;

DeviceInfo device(uint32_t id, const char *name, const char *model, uint32_t out, uint32_t in, bool defaultOut = false, bool defaultIn = false)
{
	DeviceInfo d;
	d.id = id;
	d.name = name;
	d.modelIdentifier = model;
	d.outputChannels = out;
	d.inputChannels = in;
	d.isDefaultOutput = defaultOut;
	d.isDefaultInput = defaultIn;
	return d;
}

std::vector<DeviceInfo> standardDevices()
{
	return {
		device(0, "Built-in Output", "alsa:HDA Intel", 2, 0, true),
		device(1, "USB Microphone", "alsa:USB Mic", 0, 1, false, true),
		device(2, "Studio Interface", "alsa:Studio", 6, 6),
		device(3, "Studio Interface", "alsa:Studio", 2, 0),
	};
}

ZelList_ZelAudioSamples constantList(int channels, double v)
{
	return makeList(channels, n, [v](int, uint32_t) { return v; });
}

class ZelAudioTest : public testing::Test
{
protected:
	void SetUp() override
	{
		auto backend = std::make_unique<NullBackend>(standardDevices());
		null = backend.get();
		zel::audio::setBackend(std::move(backend));
	}
	void TearDown() override
	{
		EXPECT_EQ(0, null->openStreamCount()) << "a test left a device open";
		zel::audio::setBackend(nullptr);
	}

	/// The default output, shared.
	ZelAudioOut useDefault()
	{
		return ZelAudioOut_useShared(ZelAudioOutputDevice_make(-1, nullptr, nullptr, 0));
	}

	/// Pumps one device buffer of `frames` on device 0 after the pending sends have landed.
	std::vector<double> pump(ZelAudioOut ao, uint32_t frames = n, uint32_t deviceId = 0)
	{
		settle(ao);
		std::vector<double> out;
		EXPECT_EQ(1, null->pump(deviceId, frames, &out));
		return out;
	}

	/// Waits until sends queued so far have landed.
	void settle(ZelAudioOut ao)
	{
		zel::audio::waitForPendingSends(ao);
	}

	NullBackend *null = nullptr;
	LogCapture log;
};

} // namespace

TEST_F(ZelAudioTest, OneSenderStartsAfterEightListsFadedInThenPlaysSevenBehindAndFadesOut)
{
	ZelAudioOut ao = useDefault();
	ASSERT_NE(nullptr, ao);
	int sender;
	std::vector<std::vector<double>> outputs;
	for (int i = 0; i < 10; ++i)
	{
		ZelAudioOut_sendChannels(ao, constantList(2, i + 1), &sender);
		outputs.push_back(pump(ao));
	}
	for (int i = 0; i < 7; ++i)
		EXPECT_EQ(0., outputs[i][100]) << "buffer " << i;
	// The eighth pump plays the first list, faded in on both channels.
	for (uint32_t j : {0u, 1u, 256u, 511u})
	{
		EXPECT_DOUBLE_EQ(double(float(j) / float(n)) * 1., outputs[7][j]);
		EXPECT_DOUBLE_EQ(double(float(j) / float(n)) * 1., outputs[7][n + j]);
	}
	EXPECT_EQ(2., outputs[8][0]);
	EXPECT_EQ(3., outputs[9][n + 511]);

	// Stop sending: the seven lists still queued play, then one fade-out, then silence.
	std::vector<double> out;
	for (int i = 0; i < 7; ++i)
		out = pump(ao);
	EXPECT_EQ(10., out[0]);
	out = pump(ao);
	EXPECT_DOUBLE_EQ(10., out[0]);
	EXPECT_DOUBLE_EQ(ZelReal_lerp(10., 0., float(256) / float(n)), out[256]);
	EXPECT_DOUBLE_EQ(10. / n, out[511]);
	out = pump(ao);
	EXPECT_EQ(0., out[0]);

	// After running dry it waits for eight lists again.
	ZelAudioOut_sendChannels(ao, constantList(2, 5), &sender);
	EXPECT_EQ(0., pump(ao)[300]);
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, SendersAreSummedAndChannelListsMapOntoTheDevice)
{
	ZelAudioOut ao = useDefault();
	int one, two, three, four;
	for (int i = 0; i < 8; ++i)
	{
		ZelAudioOut_sendChannels(ao, constantList(1, 0.75), &one);     // one channel feeds both
		ZelAudioOut_sendChannels(ao, makeList(3, n, [](int c, uint32_t) { return c == 2 ? 100. : 0.5 * (c + 1); }), &two);
		ZelAudioOut_sendChannels(ao, ZelListCreate_ZelAudioSamples(), &three);  // empty: consumed silently
		ZelAudioOut_sendChannels(ao, nullptr, &four);                            // NULL: the same
	}
	std::vector<double> out = pump(ao);
	EXPECT_EQ(0., out[0]);
	// Sounding from here: sums go through unclipped.
	for (int i = 0; i < 2; ++i)
	{
		ZelAudioOut_sendChannels(ao, constantList(1, 0.75), &one);
		ZelAudioOut_sendChannels(ao, makeList(3, n, [](int c, uint32_t) { return c == 2 ? 100. : 0.5 * (c + 1); }), &two);
	}
	out = pump(ao);
	EXPECT_DOUBLE_EQ(0.75 + 0.5, out[10]);
	EXPECT_DOUBLE_EQ(0.75 + 1.0, out[n + 10]);
	EXPECT_GT(0.75 + 1.0 + 1e-9, out[n + 511]) << "the third channel must be ignored";
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, AnyDeviceBufferSizeReadsTheSentSamplesAsOneStream)
{
	null->setSettledBufferFrames(300);
	ZelAudioOut ao = useDefault();
	int sender;
	// Sample k of the stream has the value k (over lists of 512).
	for (int i = 0; i < 12; ++i)
		ZelAudioOut_sendChannels(ao, makeList(2, n, [i](int, uint32_t j) { return double(i * n + j); }), &sender);
	std::vector<double> stream;
	for (int p = 0; p < 12; ++p)
	{
		std::vector<double> out = pump(ao, 300);
		ASSERT_EQ(600u, out.size());
		stream.insert(stream.end(), out.begin(), out.begin() + 300);
	}
	// After the faded first buffer, every sample follows the previous one.
	for (size_t k = 300; k < stream.size(); ++k)
		ASSERT_EQ(double(k), stream[k]) << k;
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, ShortChannelBuffersAreReadOnlyAsFarAsTheyGo)
{
	ZelAudioOut ao = useDefault();
	int sender;
	for (int i = 0; i < 9; ++i)
		ZelAudioOut_sendChannels(ao, makeList(2, i == 8 ? 100 : n, [](int, uint32_t) { return 0.25; }), &sender);
	pump(ao);  // the first list, faded in
	std::vector<double> out;
	for (int i = 0; i < 8; ++i)
		out = pump(ao);
	// The ninth list holds 100 samples; the rest of the buffer fades the last value out.
	EXPECT_EQ(0.25, out[99]);
	EXPECT_DOUBLE_EQ(0.25, out[100]);
	EXPECT_NEAR(0.25 / 412, out[511], 1e-6);
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, ASendersQueueIsBoundedByDroppingItsOldestLists)
{
	ZelAudioOut ao = useDefault();
	int sender;
	for (int i = 0; i < 40; ++i)
		ZelAudioOut_sendChannels(ao, constantList(2, i), &sender);
	std::vector<double> out = pump(ao);  // faded in
	out = pump(ao);
	// The first eight were dropped: the second list played is number 9.
	EXPECT_EQ(double(40 - ZelAudio_maximumPendingLists + 1), out[0]);
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, ASoundingSenderKeepsItsReserveAndFourToSpare)
{
	// Lists that pile up while the device takes none (a stall) would be heard
	// that much later for as long as the sender sounds: once it sounds, its
	// oldest lists are dropped past its reserve and four more.
	ZelAudioOut ao = useDefault();
	int sender;
	for (int i = 0; i < 8; ++i)
		ZelAudioOut_sendChannels(ao, constantList(2, i), &sender);
	pump(ao);  // list 0, faded in; lists 1 to 7 wait
	for (int i = 8; i < 18; ++i)
		ZelAudioOut_sendChannels(ao, constantList(2, i), &sender);
	// Twelve are kept, 6 to 17: the next buffer plays list 6, and the queue then runs on in order.
	EXPECT_EQ(6., pump(ao)[0]);
	EXPECT_EQ(7., pump(ao)[0]);
	// A sender that has not sounded yet may queue more before it is heard.
	int quiet;
	for (int i = 0; i < 20; ++i)
		ZelAudioOut_sendChannels(ao, constantList(2, 100 + i), &quiet);
	// The quiet sender fades in from its first list, 100, beside list 8.
	std::vector<double> out = pump(ao);
	EXPECT_NEAR(8. + 100. * 511. / 512., out[511], 1e-6);
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, ADeviceWithoutOutputsDiscardsWhatIsSentWithOneLinePerBuffer)
{
	ZelAudioOut ao = ZelAudioOut_useShared(ZelAudioOutputDevice_make(1, nullptr, nullptr, 1));  // taken as given
	ASSERT_NE(nullptr, ao);
	int sender;
	ZelList_ZelAudioSamples list = constantList(1, 1);
	ZelRetain(list);
	ZelAudioOut_sendChannels(ao, list, &sender);
	ZelAudioOut_sendChannels(ao, constantList(1, 1), &sender);
	settle(ao);
	EXPECT_EQ(1, null->pump(1, n));
	EXPECT_EQ(1, ZelHeap_getReferenceCount(list));
	ZelRelease(list);
	int lines = 0;
	for (const ZelLogRecord &r : log.lines())
		lines += r.message == "This audio device (USB Microphone) doesn't support output.";
	EXPECT_EQ(1, lines);
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, StreamStatusIsLoggedAndOutputTriggersGetTheStreamTime)
{
	static std::atomic<int> calls;
	static std::atomic<double> lastTime;
	calls = 0;
	auto trigger = [](double time) { ++calls; lastTime = time; };
	ZelAudioOut ao = useDefault();
	ZelAudioOut_addTrigger(ao, trigger);
	ZelAudioOut_addTrigger(ao, trigger);
	null->pump(0, n, nullptr, nullptr, 3);
	null->pump(0, n, nullptr, nullptr, 2);
	EXPECT_EQ(2, calls.load());
	EXPECT_DOUBLE_EQ(512. / 48000., lastTime.load());
	EXPECT_TRUE(log.contains("Stream error (3) on Built-in Output."));
	EXPECT_TRUE(log.contains("Stream underflow (2) on Built-in Output."));
	ZelAudioOut_removeTrigger(ao, trigger);
	null->pump(0, n);
	EXPECT_EQ(2, calls.load());
	ZelAudioOut_disuseShared(ao);
}

TEST_F(ZelAudioTest, RealizingFollowsTheRulesInOrder)
{
	struct Case
	{
		int64_t id;
		const char *model, *name;
		int64_t channels;
		bool found;
		int64_t expectedId;
		const char *line;
	};
	const Case cases[] = {
		{-1, nullptr, nullptr, 0, true, 0, "Using default device:"},
		{-1, "", "", -1, true, 0, "Using default device:"},
		{7, "alsa:Studio", nullptr, 0, true, 2, "Matched by model or name:"},    // id absent: rule 3
		{3, nullptr, nullptr, 0, true, 3, "Matched by ID:"},
		{-1, "alsa:Studio", "Interface", 0, true, 2, "Matched by model and name:"},
		{-1, "nothing", "Interface", 0, true, 2, "Matched by model or name:"},
		{-1, nullptr, "studio", 0, false, 0, "No matching device found."},      // case-sensitive
		{1, nullptr, nullptr, 0, false, 0, "No matching device found."},        // input-only as output
		{42, "m", "n", 2, true, 42, nullptr},                                    // resolved: as given
	};
	for (const Case &c : cases)
	{
		LogCapture lines;
		ZelAudioOutputDevice realized{};
		Selector selector(c.id, c.model, c.name, c.channels);
		bool found = ZelAudioOutputDevice_realize(selector.value, &realized);
		EXPECT_EQ(c.found, found) << c.id << " " << (c.name ? c.name : "");
		if (found)
		{
			EXPECT_EQ(c.expectedId, realized.id);
			ZelAudioOutputDevice_retain(realized);
			ZelAudioOutputDevice_release(realized);
		}
		if (c.line)
			EXPECT_TRUE(lines.contains(c.line)) << c.line;
		else
			EXPECT_TRUE(lines.lines().empty());
	}
	// The input direction lists only devices with inputs.
	ZelAudioInputDevice realized{};
	ASSERT_TRUE(ZelAudioInputDevice_realize(ZelAudioInputDevice_make(-1, nullptr, nullptr, 0), &realized));
	EXPECT_EQ(1, realized.id);
	ZelAudioInputDevice_retain(realized);
	ZelAudioInputDevice_release(realized);
}

TEST_F(ZelAudioTest, NoDefaultDeviceOrAFailingLibraryFindsNothingAndTheProgramGoesOn)
{
	{
		LogCapture lines;
		null->setDevices({device(0, "Out", "m", 2, 0)});  // no default output
		EXPECT_EQ(nullptr, useDefault());
		EXPECT_TRUE(lines.contains("Requested device:          {"));
		EXPECT_TRUE(lines.contains("No matching device found."));
	}
	{
		LogCapture lines;
		null->failNextQuery("the sound server went away");
		EXPECT_EQ(nullptr, useDefault());
		EXPECT_TRUE(lines.contains("Error: Couldn't enumerate audio devices: the sound server went away"));
		EXPECT_TRUE(lines.contains("No matching device found."));
	}
	EXPECT_EQ(0, null->openStreamCount());
}

TEST_F(ZelAudioTest, ThePoolSharesADeviceAcrossUsersAndDirectionsAndClosesItOnTheLastRelease)
{
	ZelAudioOut a = ZelAudioOut_useShared(ZelAudioOutputDevice_make(2, nullptr, nullptr, 0));
	ZelAudioOut b = ZelAudioOut_useShared(Selector(-1, nullptr, "Studio", 0).value);
	ASSERT_NE(nullptr, a);
	EXPECT_EQ(a, b);
	EXPECT_EQ(1, null->openStreamCount());

	// An input user of the same device shares the record and opens the capture side.
	static std::atomic<int> inputChannels{-1};
	auto inputTrigger = [](ZelList_ZelAudioSamples channels) { inputChannels = int(ZelListGetCount_ZelAudioSamples(channels)); };
	ZelAudioIn in = ZelAudioIn_useShared(ZelAudioInputDevice_make(2, nullptr, nullptr, 0));
	EXPECT_EQ(a, in);
	ZelAudioIn_addTrigger(in, inputTrigger);
	std::vector<double> input(6 * n, 0.5);
	EXPECT_EQ(1, null->pump(2, n, nullptr, &input));
	EXPECT_EQ(6, inputChannels.load());
	EXPECT_EQ(1, null->openStreamCount());

	ZelAudioOut_disuseShared(a);
	ZelAudioIn_disuseShared(in);
	EXPECT_EQ(1, null->openStreamCount());
	ZelAudioOut_disuseShared(b);
	EXPECT_EQ(0, null->openStreamCount());
	ZelAudioOut_disuseShared(nullptr);
	ZelAudioOut_sendChannels(nullptr, nullptr, nullptr);
}

TEST_F(ZelAudioTest, AFailedOpenIsTriedAgainLater)
{
	null->setDevices({});
	ZelAudioOut first = ZelAudioOut_useShared(ZelAudioOutputDevice_make(0, nullptr, nullptr, 2));
	EXPECT_EQ(nullptr, first);
	EXPECT_TRUE(log.contains("Failed to open the audio device (0): "));
	null->setDevices(standardDevices());
	ZelAudioOut second = ZelAudioOut_useShared(ZelAudioOutputDevice_make(0, nullptr, nullptr, 2));
	EXPECT_NE(nullptr, second);
	ZelAudioOut_disuseShared(second);
}

TEST_F(ZelAudioTest, DeviceChangeTriggersGetTheListsAtOnceAndOnEveryChange)
{
	static std::atomic<int> inputs{-1}, outputs{-1}, firings{0};
	auto onInputs = [](ZelList_ZelAudioInputDevice list) { inputs = int(ZelListGetCount_ZelAudioInputDevice(list)); ++firings; };
	auto onOutputs = [](ZelList_ZelAudioOutputDevice list) { outputs = int(ZelListGetCount_ZelAudioOutputDevice(list)); };
	firings = 0;
	ZelAudio_addDevicesChangedTriggers(onInputs, onOutputs);
	EXPECT_EQ(2, inputs.load());
	EXPECT_EQ(3, outputs.load());

	ZelAudio_use();
	zel::audio::checkDevicesNow();
	EXPECT_EQ(1, firings.load()) << "nothing changed";
	null->setDevices({device(0, "Built-in Output", "alsa:HDA Intel", 2, 0, true)});
	zel::audio::checkDevicesNow();
	EXPECT_EQ(2, firings.load());
	EXPECT_EQ(0, inputs.load());
	EXPECT_EQ(1, outputs.load());
	ZelAudio_disuse();
	ZelAudio_disuse();
	EXPECT_TRUE(log.contains("Error: Unbalanced ZelAudio_use() / _disuse() calls."));
	ZelAudio_removeDevicesChangedTriggers(onInputs, onOutputs);
}

TEST_F(ZelAudioTest, ListsHoldOnlyDevicesWithChannelsInTheirDirection)
{
	ZelList_ZelAudioOutputDevice outputs = ZelAudio_getOutputDevices();
	ZelRetain(outputs);
	ASSERT_EQ(3u, ZelListGetCount_ZelAudioOutputDevice(outputs));
	ZelAudioOutputDevice studio = ZelListGetValue_ZelAudioOutputDevice(outputs, 2);
	EXPECT_EQ(2, studio.id);
	EXPECT_STREQ("alsa:Studio", studio.modelUid);
	EXPECT_EQ(6, studio.channelCount);
	ZelRelease(outputs);

	// A summary of a device without a model identifier formats no null.
	char *summary = ZelAudioOutputDevice_getSummary(Selector(3, nullptr, "X", 2).value);
	EXPECT_EQ(nullptr, strstr(summary, "(null)")) << summary;
	free(summary);
}

TEST_F(ZelAudioTest, SoundLatencyIsTheReserveUntilASenderSoundsThenWhatItsListsWait)
{
	const double reserve = 8 * 512 / 48000.;
	EXPECT_EQ(0., zel::audio::soundLatency()) << "no output open";
	ZelAudioOut ao = useDefault();
	ASSERT_NE(nullptr, ao);
	EXPECT_DOUBLE_EQ(reserve, zel::audio::soundLatency()) << "nothing sounds: a list sent now waits for the reserve";
	int sender;
	for (int i = 0; i < 8; ++i)
		ZelAudioOut_sendChannels(ao, constantList(2, 1), &sender);
	settle(ao);
	// The device asks for its next buffer well after the lists came: they waited that long.
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	pump(ao);
	double sounding = zel::audio::soundLatency();
	EXPECT_GE(sounding, 0.030);
	EXPECT_LT(sounding, 0.030 + 0.5) << "the wait of the list just mixed, not the reserve's";
	// A list sent now and mixed at once waits hardly at all: the mean follows it down.
	for (int i = 0; i < 60; ++i)
	{
		ZelAudioOut_sendChannels(ao, constantList(2, 1), &sender);
		pump(ao);
	}
	double settled = zel::audio::soundLatency();
	EXPECT_LT(settled, sounding) << "the mean follows the lists' waits";
	// Run dry: nothing sounds, and a list sent now waits for the reserve again.
	for (int i = 0; i < 10; ++i)
		pump(ao);
	EXPECT_DOUBLE_EQ(reserve, zel::audio::soundLatency());
	ZelAudioOut_disuseShared(ao);
}
