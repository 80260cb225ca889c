/*
 * Checks the audio code that needs no sound hardware: device naming, sample clipping, latency
 * averaging and the null backend. The null backend tests build a NullBackend from a fixed device
 * list and open a stream with a callback, which then runs when the test calls pump for that
 * device. Callbacks write into locals captured by reference, so those locals have to outlive the
 * stream and whichever thread pumps it.
 */
#include "ZelAudioPlatform.h"


#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace zel::audio;

namespace {

// Output channels come before input channels, so ("Mic", 0, 1) can only record. No default input
// is marked here, which the defaults test relies on.
DeviceInfo device(uint32_t id, const char *name, uint32_t out, uint32_t in, bool defaultOut = false)
{
	DeviceInfo d;
	d.id = id;
	d.name = name;
	d.modelIdentifier = modelIdentifierFromName("null", name);
	d.outputChannels = out;
	d.inputChannels = in;
	d.isDefaultOutput = defaultOut;
	return d;
}

} // namespace

// Card and device numbers go, so one model keeps one identifier: "hw:HDA Intel PCH,0" and "hw:HDA
// Intel PCH,3" both give "alsa:HDA Intel PCH". Digits within a word stay, as in "2i2", and a name
// with nothing left becomes "device".
TEST(ZelAudioPlatformTest, ModelIdentifiersDropPerInstanceParts)
{
	struct Case { const char *backend, *name, *expected; };
	const Case cases[] = {
		{"alsa", "hw:HDA Intel PCH,0", "alsa:HDA Intel PCH"},
		{"alsa", "hw:HDA Intel PCH,3", "alsa:HDA Intel PCH"},
		{"alsa", "USB Audio Device (hw:2,0)", "alsa:USB Audio Device"},
		{"alsa", "USB Audio Device #2", "alsa:USB Audio Device"},
		{"alsa", "Scarlett 2i2 USB 1", "alsa:Scarlett 2i2 USB"},
		{"pulse", "PulseAudio", "pulse:PulseAudio"},
		{"alsa", "default", "alsa:default"},
		{"alsa", "", "alsa:device"},
		{"alsa", "hw:,0", "alsa:device"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, modelIdentifierFromName(c.backend, c.name)) << c.name;
}

// A stream hands its samples on within full scale: the volume's gain of 16 at
// 2.0 makes a half-scale sample 8, which an integer conversion would wrap.
TEST(ZelAudioPlatformTest, SamplesBeyondFullScaleAreClippedNotWrapped)
{
	// NaN has to become silence, since it compares false with both limits. The comparison below is
	// exact, so samples already in range must come back unchanged.
	std::vector<double> samples = {8., -8., 1., -1., 0.25, -0.5, 1.0000001, HUGE_VAL, -HUGE_VAL, std::nan("")};
	clipToFullScale(samples.data(), samples.size());
	EXPECT_EQ(samples, std::vector<double>({1., -1., 1., -1., 0.25, -0.5, 1., 1., -1., 0.}));
}

TEST(ZelAudioPlatformTest, NullBackendListsDefaultsAndRefusesWhatItCannotOpen)
{
	NullBackend null({device(0, "Mic", 0, 1), device(1, "Speakers", 2, 0, true), device(4, "Interface", 6, 6)});
	std::vector<DeviceInfo> devices;
	std::string error;
	ASSERT_TRUE(null.listDevices(devices, error));
	ASSERT_EQ(3u, devices.size());
	// Ids are not positions in the list: the third device has id 4.
	EXPECT_EQ(4u, devices[2].id);

	// No device has id 99, so reading 1 afterwards shows that the call stored its answer.
	uint32_t id = 99;
	EXPECT_TRUE(null.defaultDevice(true, id, error));
	EXPECT_EQ(1u, id);
	// Lacking a default input returns false but is no error, so the text stays empty.
	EXPECT_FALSE(null.defaultDevice(false, id, error));
	EXPECT_TRUE(error.empty());

	// The failure covers one query; the listing after it succeeds again.
	null.failNextQuery("gone");
	EXPECT_FALSE(null.listDevices(devices, error));
	EXPECT_EQ("gone", error);
	EXPECT_TRUE(null.listDevices(devices, error));

	auto nothing = [](double *, const double *, uint32_t, double, uint32_t) {};
	// Request fields are device id, output channels, input channels, sample rate and buffer
	// frames.
	struct Refused { StreamRequest request; } refused[] = {
		{{7, 2, 0, 48000, 512}},   // no such device
		{{0, 2, 0, 48000, 512}},   // an input-only device has no output
		{{1, 3, 0, 48000, 512}},   // more channels than the device has
		{{1, 0, 0, 48000, 512}},   // nothing at all
	};
	for (const Refused &r : refused)
	{
		// Cleared each round, so every refusal has to supply its own message.
		error.clear();
		EXPECT_EQ(nullptr, null.openStream(r.request, nothing, error));
		EXPECT_FALSE(error.empty());
	}
	EXPECT_EQ(0, null.openStreamCount());
}

TEST(ZelAudioPlatformTest, NullStreamsRunOnlyWhenPumpedWithTheSettledBufferSize)
{
	NullBackend null({device(1, "Speakers", 2, 1, true)});
	// The device settles on 480 frames although 512 are requested below.
	null.setSettledBufferFrames(480);
	std::vector<double> times;
	std::vector<uint32_t> frameCounts;
	std::string error;
	auto stream = null.openStream({1, 2, 1, 48000, 512}, [&](double *out, const double *in, uint32_t frames, double time, uint32_t) {
		ASSERT_NE(nullptr, out);
		ASSERT_NE(nullptr, in);
		// Channels lie one after another, not interleaved: with 480 frames the second starts at
		// index 480 and holds 0.25 * 2 = 0.5.
		for (uint32_t c = 0; c < 2; ++c)
			for (uint32_t j = 0; j < frames; ++j)
				out[c * frames + j] = in[j] * (c + 1);
		times.push_back(time);
		frameCounts.push_back(frames);
	}, error);
	ASSERT_NE(nullptr, stream);
	EXPECT_EQ(480u, stream->bufferFrames());
	EXPECT_EQ(48000., stream->sampleRate());
	EXPECT_TRUE(times.empty());

	std::vector<double> input(480, 0.25), output;
	EXPECT_EQ(1, null.pump(1, 480, &output, &input));
	EXPECT_EQ(1, null.pump(1, 480, &output, &input));
	EXPECT_EQ(0, null.pump(2, 480));
	// Two channels of 480 frames: the second pump replaced the first one's output instead of
	// appending to it.
	ASSERT_EQ(960u, output.size());
	EXPECT_EQ(0.25, output[0]);
	EXPECT_EQ(0.5, output[480]);
	// The second buffer starts 480 / 48000 = 0.01 s after the first.
	EXPECT_EQ((std::vector<double>{0., 0.01}), times);

	stream.reset();
	EXPECT_EQ(0, null.openStreamCount());
	EXPECT_EQ(0, null.pump(1, 480));
}

TEST(ZelAudioPlatformTest, DestroyingAStreamWaitsForItsRunningCallback)
{
	NullBackend null({device(1, "Speakers", 2, 0, true)});
	std::atomic<bool> inside{false}, destroyed{false}, calledAfterDestroy{false};
	std::string error;
	auto stream = null.openStream({1, 2, 0, 48000, 512}, [&](double *, const double *, uint32_t, double, uint32_t) {
		// The flag is set only after reset() has returned, so a callback that sees it here ran too
		// late.
		if (destroyed)
			calledAfterDestroy = true;
		inside = true;
		// Long enough for reset() to arrive while the callback is still running.
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		inside = false;
	}, error);
	ASSERT_NE(nullptr, stream);
	std::thread pumper([&] {
		for (int i = 0; i < 20; ++i)
			null.pump(1, 512);
	});
	// Without this wait the stream could be gone before its first callback, and nothing would be
	// tested.
	while (!inside)
		std::this_thread::yield();
	stream.reset();
	EXPECT_FALSE(inside);
	destroyed = true;
	pumper.join();
	EXPECT_FALSE(calledAfterDestroy);
}


TEST(ZelAudioPlatformTest, LatencyIsTheMeanOfTheLastLooksAfterTheServerDrained)
{
	// Keeps four looks; a fall of more than 0.04 s counts as a drain and discards the earlier
	// ones.
	zel::audio::LatencyLooks looks(4, 0.04);
	// A new stream: the server's buffer overfull, then draining a quarter second a look.
	EXPECT_DOUBLE_EQ(looks.add(0.918), 0.918);
	EXPECT_DOUBLE_EQ(looks.add(0.667), 0.667) << "a drained buffer's looks before are stale";
	EXPECT_DOUBLE_EQ(looks.add(0.416), 0.416);
	EXPECT_DOUBLE_EQ(looks.add(0.060), 0.060);
	// Settled: the looks catch the buffer anywhere in its swing of about 20 ms.
	EXPECT_NEAR(looks.add(0.070), 0.065, 1e-12);
	// The fall from 0.070 to 0.050 is under 0.04, so the mean is (0.060 + 0.070 + 0.050) / 3 =
	// 0.060.
	EXPECT_NEAR(looks.add(0.050), 0.060, 1e-12) << "a fall within the swing is no drain";
	EXPECT_NEAR(looks.add(0.060), 0.060, 1e-12);
	// Four kept: the oldest goes first.
	EXPECT_NEAR(looks.add(0.080), (0.070 + 0.050 + 0.060 + 0.080) / 4, 1e-12);
	EXPECT_NEAR(looks.add(0.080), (0.050 + 0.060 + 0.080 + 0.080) / 4, 1e-12);
	looks.clear();
	EXPECT_DOUBLE_EQ(looks.add(0.030), 0.030);
}
