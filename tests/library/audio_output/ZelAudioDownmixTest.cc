// Sound with more channels than the output device: surround folded into stereo
// or mono, from the mixer alone and from a movie made at test time.

#include "ZelAudio.h"

#include "AudioTestSupport.h"
#include "LogCapture.h"
#include "ZelAudioPlatform.h"
#include "ZelAvDecoder.h"
#include "ZelFfmpegDecoder.h"
#include "ZelHeap.h"
#include "ZelList_ZelAudioSamples.h"

#include "TestMovies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using zel::audio::DeviceInfo;
using zel::audio::NullBackend;

namespace {

constexpr uint32_t n = 512;
constexpr double minus3dB = 0.70710678118654752;

DeviceInfo outputDevice(uint32_t id, const char *name, uint32_t channels, bool isDefault)
{
	DeviceInfo d;
	d.id = id;
	d.name = name;
	d.outputChannels = channels;
	d.isDefaultOutput = isDefault;
	return d;
}

class ZelAudioDownmixTest : public testing::Test
{
protected:
	void SetUp() override
	{
		auto backend = std::make_unique<NullBackend>(
			std::vector<DeviceInfo>{outputDevice(0, "Speakers", 2, true), outputDevice(1, "Mono Speaker", 1, false)});
		null = backend.get();
		zel::audio::setBackend(std::move(backend));
	}
	void TearDown() override
	{
		EXPECT_EQ(0, null->openStreamCount());
		zel::audio::setBackend(nullptr);
	}

	/// Opens device `id` (of `channels` outputs), sends `lists` from one sender (each
	/// consumed: one reference is given up here), and gives every device buffer pumped
	/// until the lists have played, the device's channels one after another.
	std::vector<double> play(int64_t id, int64_t channels, const std::vector<ZelList_ZelAudioSamples> &lists)
	{
		Selector selector(id, nullptr, id == 0 ? "Speakers" : "Mono Speaker", channels);
		ZelAudioOut ao = ZelAudioOut_useShared(selector.value);
		EXPECT_NE(nullptr, ao);
		int sender;
		std::vector<std::vector<double>> buffers;
		size_t sent = 0;
		for (size_t pumped = 0; pumped < lists.size() + 8; ++pumped)
		{
			// Keep the sender's queue deep enough to start and to keep sounding.
			while (sent < lists.size() && sent < pumped + 9)
			{
				ZelAudioOut_sendChannels(ao, lists[sent], &sender);
				ZelRelease(lists[sent++]);
			}
			zel::audio::waitForPendingSends(ao);
			std::vector<double> out;
			EXPECT_EQ(1, null->pump(uint32_t(id), n, &out));
			buffers.push_back(out);
		}
		ZelAudioOut_disuseShared(ao);
		std::vector<double> channelsOneAfterAnother;
		for (int64_t c = 0; c < channels; ++c)
			for (const std::vector<double> &b : buffers)
				channelsOneAfterAnother.insert(channelsOneAfterAnother.end(), b.begin() + c * n, b.begin() + (c + 1) * n);
		return channelsOneAfterAnother;
	}

	NullBackend *null = nullptr;
	LogCapture log;
};

} // namespace

TEST_F(ZelAudioDownmixTest, EachSourceChannelLandsWhereItsPlaceSays)
{
	struct Case
	{
		int channels;  // of the sent lists, in the decoders' default order for that count
		int active;    // the one channel carrying 1.0
		double left, right, mono;
	};
	const Case cases[] = {
		{6, 0, 1, 0, 0.5},                                 // 5.1 front left
		{6, 1, 0, 1, 0.5},                                 // front right
		{6, 2, minus3dB, minus3dB, minus3dB},              // centre
		{6, 3, 0, 0, 0},                                   // LFE
		{6, 4, minus3dB, 0, minus3dB / 2},                 // surround left
		{6, 5, 0, minus3dB, minus3dB / 2},                 // surround right
		{5, 2, minus3dB, minus3dB, minus3dB},              // 5.0 centre
		{7, 4, 0.5, 0.5, 0.5},                             // 6.1 back centre
		{8, 4, minus3dB, 0, minus3dB / 2},                 // 7.1 back left
		{8, 7, 0, minus3dB, minus3dB / 2},                 // 7.1 side right
		{3, 2, 0, 0, 0},                                   // 2.1 LFE
		{4, 2, minus3dB, minus3dB, minus3dB},              // 4.0 centre
		{2, 1, 0, 1, 0.5},                                 // stereo right on a mono device
		{9, 1, 0, 1, 0},                                   // no known layout: channel k feeds k
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.channels << " channels, channel " << c.active);
		auto lists = [&c] {
			std::vector<ZelList_ZelAudioSamples> made;
			for (int i = 0; i < 10; ++i)
			{
				made.push_back(makeList(c.channels, n, [&c](int channel, uint32_t) { return channel == c.active ? 1. : 0.; }));
				ZelRetain(made.back());
			}
			return made;
		};
		// The first buffer that sounds is faded in; the second plays at full level.
		std::vector<double> stereo = play(0, 2, lists());
		size_t buffers = stereo.size() / 2 / n;
		EXPECT_NEAR(c.left, stereo[n + 100], 1e-12);
		EXPECT_NEAR(c.right, stereo[buffers * n + n + 100], 1e-12);
		if (c.channels == 9)
			continue;  // a mono device takes channel 1 of a list of unknown layout
		std::vector<double> mono = play(1, 1, lists());
		EXPECT_NEAR(c.mono, mono[n + 100], 1e-12);
	}
}

TEST_F(ZelAudioDownmixTest, AMovieWhoseSoundIsInTheCentreIsHeardOnBothStereoSpeakers)
{
	// 1 s of 5.1 (both surround variants) with a 440 Hz tone of amplitude 0.5 in the
	// centre channel only, decoded by either decoder and sent as the movie player sends it.
	for (const char *layout : {"5.1", "5.1(side)"})
		for (bool ffmpeg : {true, false})
	{
		SCOPED_TRACE(testing::Message() << layout << (ffmpeg ? " through FFmpeg" : " through the movie reader"));
		std::string name = std::string("centre-") + layout + ".mkv";
		std::string sound = "-f lavfi -i \"aevalsrc=exprs='0|0|0.5*sin(2*PI*440*t)|0|0|0':s=48000:d=1:channel_layout=" + std::string(layout) + "\"";
		std::string path = TestMovies::make(name, TestMovies::picture("16x16", 1) + " " + sound + " -c:v ffv1 -c:a pcm_f32le");
		ASSERT_FALSE(path.empty());
		std::unique_ptr<ZelVideoDecoder> decoder(ffmpeg ? static_cast<ZelVideoDecoder *>(ZelFfmpegDecoder::Create(path.c_str()))
														: ZelAvDecoder::Create(path.c_str()));
		ASSERT_NE(nullptr, decoder);
		for (int wait = 0; wait < 200 && !decoder->IsReady(); ++wait)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ASSERT_TRUE(decoder->IsReady());
		decoder->SetPlaybackRate(1);
		ASSERT_EQ(6u, decoder->GetAudioChannelCount());
		std::vector<ZelList_ZelAudioSamples> lists;
		for (int guard = 0; guard < 1000; ++guard)
		{
			ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
			ZelRetain(list);
			ZelAudioFrame frame = ZelAudioFrame_make(list, -1);
			if (!decoder->NextAudioFrame(&frame))
			{
				ZelRelease(list);
				break;
			}
			lists.push_back(list);
		}
		ASSERT_GT(lists.size(), 80u);
		std::vector<double> heard = play(0, 2, lists);
		size_t half = heard.size() / 2;
		// Over the middle of the second, away from the fades: both sides carry the
		// tone at -3 dB (RMS 0.5 × 0.7071 ÷ √2 = 0.25), the same on each side.
		double left = 0, right = 0, difference = 0;
		size_t from = 20 * n, to = 60 * n;
		for (size_t j = from; j < to; ++j)
		{
			left += heard[j] * heard[j];
			right += heard[half + j] * heard[half + j];
			difference = std::max(difference, std::abs(heard[j] - heard[half + j]));
		}
		EXPECT_NEAR(0.25, std::sqrt(left / double(to - from)), 0.005);
		EXPECT_NEAR(0.25, std::sqrt(right / double(to - from)), 0.005);
		EXPECT_LT(difference, 1e-6);
	}
}
