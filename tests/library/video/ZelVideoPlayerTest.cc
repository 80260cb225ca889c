// The video player over a scripted decoder: when frames are handed over at
// rates 1, 2 and -1, the end a frame after the last; the pictures of a run
// that sounds later by the time its sound takes to be heard; loop, mirror and none; requests kept until readiness and
// applied once, in order; destruction during a run; stop against the end of
// playback; folding a time into the movie.

#include "ZelVideoPlayer.h"

#include "ZelAudio.h"
#include "ZelAudioPlatform.h"
#include "ZelAudioSamples.h"
#include "ZelHeap.h"
#include "ZelList_ZelAudioSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> liveImages{0};

/// A stand-in image: a registered heap block whose frees are counted.
ZelImage makeImage()
{
	void *block = malloc(16);
	ZelRegister(block, [](void *p) { free(p); --liveImages; });
	++liveImages;
	return static_cast<ZelImage>(block);
}

/// A movie of `frameCount` frames at `fps`, with stereo audio at rate 1.
class FakeDecoder : public ZelVideoDecoder
{
public:
	FakeDecoder(int frameCount, double fps, bool ready = true)
		: frameCount(frameCount), fps(fps), ready(ready) {}
	~FakeDecoder() override { ++destroyed; }

	bool IsReady() override { return ready; }
	void Report(bool outcome)
	{
		ready = outcome;
		ReportReady(outcome);
	}

	bool NextVideoFrame(ZelVideoFrame *frame) override
	{
		std::lock_guard lock(mutex);
		int next = current + (rate < 0 ? -1 : 1);
		if (next < 0 || next >= frameCount)
			return false;
		if (next == stallAt)
			std::this_thread::sleep_for(std::chrono::duration<double>(stallSeconds));
		current = next;
		*frame = ZelVideoFrame_make(makeImage(), current / fps, 1 / fps);
		ZelRetain(frame->image);
		return true;
	}
	bool NextAudioFrame(ZelAudioFrame *frame) override
	{
		std::lock_guard lock(mutex);
		// Sound decoded in buffers of `framesPerAudioBuffer` frames: each frame
		// has the time of its buffer, as the decoders give it.
		double t = (audioBuffers - audioBuffers % framesPerAudioBuffer) * 512. / 48000.;
		if (std::fabs(rate - 1) > 0.00001 || !frame->channels || t >= frameCount / fps)
			return false;
		for (int c = 0; c < 2; ++c)
			ZelListAppendValue_ZelAudioSamples(frame->channels, ZelAudioSamples_alloc(512));
		frame->timestamp = t;
		++audioBuffers;
		return true;
	}
	bool SeekToSecond(double second, ZelVideoFrame *frame) override
	{
		std::lock_guard lock(mutex);
		calls.push_back("seek " + std::to_string(second).substr(0, 3));
		if (!canSeek)
			return false;
		int index = std::clamp(static_cast<int>(std::floor(second * fps + 1e-9)), 0, frameCount - 1);
		audioBuffers = static_cast<int>(index / fps * 48000. / 512.);
		if (frame)
		{
			current = index;
			*frame = ZelVideoFrame_make(makeImage(), index / fps, 1 / fps);
			ZelRetain(frame->image);
		}
		else
			current = rate < 0 ? index + 1 : index - 1;
		return true;
	}
	double GetDuration() override { return frameCount / fps; }
	void SetPlaybackRate(double r) override
	{
		std::lock_guard lock(mutex);
		calls.push_back("rate " + std::to_string(r).substr(0, 3));
		rate = r;
	}
	double GetLastDecodedVideoTimeStamp() override
	{
		std::lock_guard lock(mutex);
		return std::clamp(current, 0, frameCount - 1) / fps;
	}
	bool CanPlayAudio() override { return canPlayAudio; }
	uint32_t GetAudioChannelCount() override { return 2; }
	double GetFrameRate() override { return fps; }
	bool PeekVideoFrameTime(double *timestamp) override
	{
		std::lock_guard lock(mutex);
		int next = current + (rate < 0 ? -1 : 1);
		if (!canPeek || next < 0 || next >= frameCount)
			return false;
		*timestamp = next / fps;
		return true;
	}
	uint64_t PassOverVideoFrames(double limit) override
	{
		std::lock_guard lock(mutex);
		uint64_t passed = 0;
		int step = rate < 0 ? -1 : 1;
		for (int following = current + 2 * step; following >= 0 && following < frameCount; following += step)
		{
			double t = following / fps;
			if (step > 0 ? t > limit : t < limit)
				break;
			current += step;
			++passed;
		}
		skipped += passed;
		return passed;
	}

	std::vector<std::string> Calls()
	{
		std::lock_guard lock(mutex);
		return calls;
	}

	static inline std::atomic<int> destroyed{0};
	std::atomic<bool> canSeek{true};
	bool canPeek = false;       ///< tells the next frame's time, and passes frames over
	int stallAt = -1;           ///< making this frame takes stallSeconds
	double stallSeconds = 0;
	std::atomic<uint64_t> skipped{0};
	bool canPlayAudio = true;
	int framesPerAudioBuffer = 1;

private:
	std::mutex mutex;
	int frameCount;
	double fps;
	std::atomic<bool> ready;
	int current = -1;
	int audioBuffers = 0;
	double rate = 1;
	std::vector<std::string> calls;
};

/// What the delegates received.
struct Received
{
	std::mutex mutex;
	std::vector<double> timestamps;  ///< of the video frames, in order
	std::vector<ZelDispatchTime> times;  ///< when each was handed over
	std::vector<int> audioChannels;      ///< channels of each audio list
	std::vector<ZelDispatchTime> audioTimes;  ///< when each was handed over
	int finished = 0;
	ZelDispatchTime finishedAt = 0;  ///< when the last end was told
	std::vector<bool> playingWhenTold;  ///< whether `watched` played at each end it told

	void clear()
	{
		std::lock_guard lock(mutex);
		timestamps.clear();
		times.clear();
		audioChannels.clear();
		audioTimes.clear();
		finished = 0;
		finishedAt = 0;
		playingWhenTold.clear();
	}
	size_t frames()
	{
		std::lock_guard lock(mutex);
		return timestamps.size();
	}
	int finishedCount()
	{
		std::lock_guard lock(mutex);
		return finished;
	}
	/// Frame indices at `fps`.
	std::vector<int> indices(double fps)
	{
		std::lock_guard lock(mutex);
		std::vector<int> result;
		for (double t : timestamps)
			result.push_back(static_cast<int>(std::lround(t * fps)));
		return result;
	}
};
Received received;
std::atomic<ZelVideoPlayer *> watched{nullptr};

void onVideo(ZelVideoFrame frame)
{
	ZelDispatchTime now = ZelDispatch_now();
	std::lock_guard lock(received.mutex);
	received.timestamps.push_back(frame.timestamp);
	received.times.push_back(now);
}
void onAudio(ZelList_ZelAudioSamples channels)
{
	ZelDispatchTime now = ZelDispatch_now();
	std::lock_guard lock(received.mutex);
	received.audioTimes.push_back(now);
	received.audioChannels.push_back(static_cast<int>(ZelListGetCount_ZelAudioSamples(channels)));
	EXPECT_EQ(ZelListGetValue_ZelAudioSamples(channels, 0).sampleCount, 512);
}
void onFinished()
{
	ZelDispatchTime now = ZelDispatch_now();
	std::lock_guard lock(received.mutex);
	++received.finished;
	received.finishedAt = now;
	if (ZelVideoPlayer *player = watched)
		received.playingWhenTold.push_back(player->IsPlaying());
}

/// Waits up to 5 s for `condition`.
template <typename Condition>
bool eventually(Condition condition)
{
	for (int i = 0; i < 500; ++i)
	{
		if (condition())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return condition();
}

/// Installs a sound back end whose one device is a default stereo output
/// that plays only when pumped; returns it.
zel::audio::NullBackend *installNullOutput()
{
	zel::audio::DeviceInfo device;
	device.id = 0;
	device.name = "Null output";
	device.outputChannels = 2;
	device.isDefaultOutput = true;
	auto backend = std::make_unique<zel::audio::NullBackend>(std::vector<zel::audio::DeviceInfo>{device});
	zel::audio::NullBackend *null = backend.get();
	zel::audio::setBackend(std::move(backend));
	return null;
}

struct Made
{
	ZelVideoPlayer *player;
	FakeDecoder *decoder;
};

/// A player on a FakeDecoder taken as the FFmpeg decoder, with the recording delegates.
Made make(int frameCount, double fps, ZelLoopType loop = ZelLoopType_None, bool ready = true)
{
	FakeDecoder *decoder = new FakeDecoder(frameCount, fps, ready);
	ZelVideoPlayer *player = ZelVideoPlayer::CreateWithDecoders("/movie.mov", ZelVideoOptimization_Random,
		[decoder](const char *) -> ZelVideoDecoder * { return decoder; }, nullptr);
	player->SetVideoDelegate(onVideo);
	player->SetAudioDelegate(onAudio);
	player->SetFinishedDelegate(onFinished);
	player->SetLoop(loop);
	return {player, decoder};
}

class VideoPlayer : public ::testing::Test
{
protected:
	void SetUp() override
	{
		received.clear();
		imagesBefore = liveImages;
	}
	void TearDown() override
	{
		EXPECT_TRUE(eventually([&] { return liveImages == imagesBefore; })) << "images leaked";
	}
	int imagesBefore = 0;
};
}

TEST_F(VideoPlayer, handsFramesOverAtTheirTimesForEachRate)
{
	struct Case
	{
		double rate;
		std::vector<int> expected;
	};
	const double fps = 10;
	for (const Case &c : {Case{1, {0, 1, 2, 3, 4, 5}}, Case{2, {0, 1, 2, 3, 4, 5}}, Case{-1, {5, 4, 3, 2, 1, 0}}})
	{
		SCOPED_TRACE(c.rate);
		// How late the latest frame of a run came. A machine busy with other
		// work can hold a run's frames up: the best of three runs counts.
		double leastLateness = std::numeric_limits<double>::infinity();
		for (int attempt = 0; attempt < 3 && leastLateness >= 0.08; ++attempt)
		{
			received.clear();
			Made m = make(6, fps);
			if (c.rate < 0)
				ASSERT_TRUE(m.player->Seek(m.decoder->GetDuration()));
			else
				ASSERT_TRUE(m.player->Seek(0));
			m.player->SetPlaybackRate(c.rate);
			ZelDispatchTime start = ZelDispatch_now();
			m.player->Play();
			ASSERT_TRUE(eventually([] { return received.finishedCount() == 1; }));
			EXPECT_FALSE(m.player->IsPlaying());
			EXPECT_EQ(received.indices(fps), c.expected);
			{
				// Frame i comes (t_i - t_0) / rate after the run starts: never early, and not much late.
				std::lock_guard lock(received.mutex);
				double lateness = 0;
				for (size_t i = 0; i < received.times.size(); ++i)
				{
					double expected = (received.timestamps[i] - received.timestamps[0]) / c.rate;
					double actual = static_cast<double>(received.times[i] - start) / 1e9;
					EXPECT_GT(actual, expected - 0.001) << "frame " << i;
					lateness = std::max(lateness, actual - expected);
				}
				leastLateness = std::min(leastLateness, lateness);
				// The last frame shows for its duration before the movie ends.
				ASSERT_FALSE(received.timestamps.empty());
				double lastEnds = (received.timestamps.back() - received.timestamps[0]) / c.rate + 1 / fps / std::fabs(c.rate);
				EXPECT_GT(static_cast<double>(received.finishedAt - start) / 1e9, lastEnds - 0.001);
				if (c.rate == 1)
					EXPECT_GE(received.audioChannels.size(), 5u);
				else
					EXPECT_TRUE(received.audioChannels.empty()) << "audio only at rate 1";
				for (int channels : received.audioChannels)
					EXPECT_EQ(channels, 2);
			}
			m.player->Destroy();
		}
		EXPECT_LT(leastLateness, 0.08) << "the latest frame, in the best of three runs";
	}
}

TEST_F(VideoPlayer, handsSoundOverAtItsTimesWhetherFramesShareATimeOrNot)
{
	// 0.3 s of sound at 512 frames a buffer, each frame due at its time
	// from the run's start; frames that share their buffer's time are due
	// together, the later ones at once.
	for (int perBuffer : {1, 2, 3})
	{
		SCOPED_TRACE(perBuffer);
		received.clear();
		Made m = make(3, 10);
		m.decoder->framesPerAudioBuffer = perBuffer;
		ASSERT_TRUE(m.player->Seek(0));
		ZelDispatchTime start = ZelDispatch_now();
		m.player->Play();
		ASSERT_TRUE(eventually([] { return received.finishedCount() == 1; }));
		m.player->Destroy();
		std::lock_guard lock(received.mutex);
		const double frameSeconds = 512. / 48000.;
		// The run ends with its last picture, at 0.3 s: the frames due in its
		// last 50 ms may be cut off by a loaded machine; all before must come.
		auto dueBefore = [&](double limit) {
			size_t n = 0;
			while (static_cast<double>(n - n % perBuffer) * frameSeconds < limit)
				++n;
			return n;
		};
		size_t all = dueBefore(0.3), before = dueBefore(0.25);
		ASSERT_GE(received.audioTimes.size(), before);
		ASSERT_LE(received.audioTimes.size(), all);
		double latest = 0;
		for (size_t i = 0; i < received.audioTimes.size(); ++i)
		{
			double due = static_cast<double>(i - i % perBuffer) * frameSeconds;
			double at = static_cast<double>(received.audioTimes[i] - start) / 1e9;
			EXPECT_GT(at, due - 0.001) << "frame " << i << " came early";
			latest = std::max(latest, at - due);
			if (i > 0)
				EXPECT_GE(received.audioTimes[i], received.audioTimes[i - 1]);
		}
		// And none comes long after its time, the frames due at once included
		// (the bound leaves room for a loaded machine holding a frame up).
		EXPECT_LT(latest, 0.08);
	}
}

TEST_F(VideoPlayer, picturesOfARunThatSoundsComeWhenTheirSoundIsHeard)
{
	// An opened output: sound sent now is heard after the mixer's reserve (and what the device holds).
	installNullOutput();
	_ZelAudio_internal *output = ZelAudio_make(0);
	ASSERT_NE(output, nullptr);
	ZelRetain(output);
	const double lag = zel::audio::soundLatency();
	EXPECT_NEAR(lag, 8 * 512 / 48000., 1e-9) << "the reserve, with a device that holds nothing";

	struct Case
	{
		const char *what;
		double rate;
		bool audioDelegate, canPlayAudio;
		double expectedLag;
	};
	const double fps = 10;
	for (const Case &c : {Case{"sounding", 1, true, true, lag}, Case{"at rate 2, silent", 2, true, true, 0},
			 Case{"without an audio delegate", 1, false, true, 0}, Case{"sound the decoder can't play", 1, true, false, 0}})
	{
		SCOPED_TRACE(c.what);
		// Never early; and in the best of three runs, neither the first frame
		// nor the others much late (a busy machine can hold a run up).
		double leastLateness = std::numeric_limits<double>::infinity();
		for (int attempt = 0; attempt < 3 && leastLateness >= 0.05; ++attempt)
		{
			received.clear();
			Made m = make(4, fps);
			m.decoder->canPlayAudio = c.canPlayAudio;
			if (!c.audioDelegate)
				m.player->SetAudioDelegate(nullptr);
			ASSERT_TRUE(m.player->Seek(0));
			m.player->SetPlaybackRate(c.rate);
			ZelDispatchTime start = ZelDispatch_now();
			m.player->Play();
			ASSERT_TRUE(eventually([] { return received.finishedCount() == 1; }));
			{
				std::lock_guard lock(received.mutex);
				ASSERT_EQ(received.times.size(), 4u);
				double lateness = static_cast<double>(received.times[0] - start) / 1e9;
				for (size_t i = 1; i < received.times.size(); ++i)
				{
					double expected = (received.timestamps[i] - received.timestamps[0]) / c.rate + c.expectedLag;
					double actual = static_cast<double>(received.times[i] - start) / 1e9;
					EXPECT_GT(actual, expected - 0.001) << "frame " << i;
					lateness = std::max(lateness, actual - expected);
				}
				leastLateness = std::min(leastLateness, lateness);
			}
			m.player->Destroy();
		}
		EXPECT_LT(leastLateness, 0.05) << "the first frame at once, the others at their times";
	}
	ZelRelease(output);
	EXPECT_EQ(zel::audio::soundLatency(), 0) << "no output open";
}

TEST_F(VideoPlayer, aSoundingRunsPicturesFollowItsSoundsLatencyAsItIsMeasured)
{
	zel::audio::NullBackend *null = installNullOutput();
	_ZelAudio_internal *output = ZelAudio_make(0);
	ASSERT_NE(output, nullptr);
	ZelRetain(output);
	const double reserve = zel::audio::soundLatency();

	received.clear();
	const double fps = 10;
	Made m = make(40, fps);
	ASSERT_TRUE(m.player->Seek(0));
	ZelDispatchTime start = ZelDispatch_now();
	m.player->Play();
	// A sender starts to sound whose lists waited 20 ms to be mixed: sound
	// sent now is heard after about 20 ms, not after the reserve's 85.
	int sender;
	for (int i = 0; i < 8; ++i)
	{
		ZelList_ZelAudioSamples list = ZelListCreate_ZelAudioSamples();
		ZelList_ZelAudioSamples_retain(list);
		for (int c = 0; c < 2; ++c)
			ZelListAppendValue_ZelAudioSamples(list, ZelAudioSamples_alloc(512));
		ZelAudioOut_sendChannels(output, list, &sender);
		ZelList_ZelAudioSamples_release(list);
	}
	zel::audio::waitForPendingSends(output);
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	std::vector<double> out;
	ASSERT_EQ(1, null->pump(0, 512, &out));
	const double measured = zel::audio::soundLatency();
	ASSERT_LT(measured, reserve - 0.03);

	for (int i = 0; i < 1000 && received.finishedCount() == 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_EQ(received.finishedCount(), 1);
	{
		std::lock_guard lock(received.mutex);
		ASSERT_EQ(received.times.size(), 40u);
		// How much later than the reserve says each frame came: the first
		// ones on time, the last ones earlier, by what the pictures moved.
		auto lateness = [&](size_t i) {
			return double(received.times[i] - start) / 1e9 - (received.timestamps[i] - received.timestamps[0]) - reserve;
		};
		double early = lateness(1), late = lateness(35);
		for (size_t i = 1; i <= 5; ++i)
			early = std::min(early, lateness(i));
		for (size_t i = 35; i < 40; ++i)
			late = std::min(late, lateness(i));
		EXPECT_GT(early, -0.015) << "a few milliseconds a look";
		EXPECT_LT(late, early - 0.02) << "the pictures came nearer their sound";
		EXPECT_GT(late, measured - reserve - 0.005) << "and no further than it";
	}
	m.player->Destroy();
	ZelRelease(output);
}

TEST_F(VideoPlayer, loopsMirrorsOrStopsAtTheEnd)
{
	const double fps = 50;
	{
		Made m = make(4, fps, ZelLoopType_Loop);
		m.player->Play();
		ASSERT_TRUE(eventually([] { return received.frames() >= 10; }));
		m.player->Pause();
		std::vector<int> got = received.indices(fps);
		EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 10), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1}));
		EXPECT_GE(received.finishedCount(), 2) << "the finished delegate is told at every end";
		m.player->Destroy();
	}
	received.clear();
	{
		Made m = make(4, fps, ZelLoopType_Mirror);
		m.player->Play();
		ASSERT_TRUE(eventually([] { return received.frames() >= 10; }));
		m.player->Pause();
		std::vector<int> got = received.indices(fps);
		EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + 10), (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3}));
		m.player->Destroy();
	}
	received.clear();
	{
		Made m = make(4, fps, ZelLoopType_None);
		watched = m.player;
		m.player->Play();
		ASSERT_TRUE(eventually([] { return received.finishedCount() == 1; }));
		EXPECT_FALSE(m.player->IsPlaying());
		EXPECT_EQ(received.indices(fps), (std::vector<int>{0, 1, 2, 3}));
		// Play at the end finds no frame: the finished delegate is told again and the run stops.
		m.player->Play();
		ASSERT_TRUE(eventually([] { return received.finishedCount() == 2; }));
		EXPECT_FALSE(m.player->IsPlaying());
		EXPECT_EQ(received.frames(), 4u);
		watched = nullptr;
		{
			// Whoever hears of an end that stops the run finds the player stopped, so a play on it is not lost.
			std::lock_guard lock(received.mutex);
			EXPECT_EQ(received.playingWhenTold, (std::vector<bool>{false, false}));
		}
		m.player->Destroy();
	}
}

TEST_F(VideoPlayer, keepsRequestsUntilReadyAndAppliesThemOnceInOrder)
{
	Made m = make(30, 50, ZelLoopType_None, false);
	EXPECT_FALSE(m.player->IsReady());
	m.player->SetPlaybackRate(2);
	EXPECT_FALSE(m.player->Seek(0.2)) << "a seek before readiness is stored";
	m.player->Play();
	m.player->Pause();  // changes nothing before readiness
	EXPECT_TRUE(m.decoder->Calls().empty());
	m.decoder->Report(true);
	m.decoder->Report(true);  // a second report is not applied again
	ASSERT_TRUE(eventually([&] { return m.player->IsReady(); }));
	ASSERT_TRUE(eventually([] { return received.frames() >= 2; }));
	EXPECT_TRUE(m.player->IsPlaying()) << "play before readiness starts playback even after a pause";
	EXPECT_EQ(m.decoder->Calls(), (std::vector<std::string>{"rate 2.0", "seek 0.2"}));
	EXPECT_EQ(received.indices(50).front(), 10) << "the run starts after the stored seek";
	m.player->Destroy();
}

TEST_F(VideoPlayer, keepsAReportMadeBeforeThePlayerIsWired)
{
	FakeDecoder *decoder = new FakeDecoder(5, 50, false);
	ZelVideoPlayer *player = ZelVideoPlayer::CreateWithDecoders("/movie.mov", ZelVideoOptimization_Random,
		[decoder](const char *) -> ZelVideoDecoder * {
			decoder->Report(true);  // before Create has wired the player
			return decoder;
		},
		nullptr);
	ASSERT_NE(player, nullptr);
	EXPECT_TRUE(player->IsReady()) << "a decoder ready when the player is made makes it ready";
	// It is given its rate there and then (without it the platform decoder
	// plays silent), and the report, delivered later, gives it nothing again.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(decoder->Calls(), (std::vector<std::string>{"rate 1.0"}));
	player->Destroy();
}

TEST_F(VideoPlayer, fallsBackOrFailsOnAFailedReport)
{
	// The platform decoder fails after loading: the FFmpeg decoder takes over and plays.
	FakeDecoder *platform = new FakeDecoder(5, 50, false);
	FakeDecoder *ffmpeg = new FakeDecoder(5, 50);
	ZelVideoPlayer *player = ZelVideoPlayer::CreateWithDecoders("/movie.mov", ZelVideoOptimization_Forward,
		[ffmpeg](const char *) -> ZelVideoDecoder * { return ffmpeg; },
		[platform](const char *) -> ZelVideoDecoder * { return platform; });
	ASSERT_NE(player, nullptr);
	player->SetVideoDelegate(onVideo);
	player->Play();
	int destroyedBefore = FakeDecoder::destroyed;
	platform->Report(false);
	ASSERT_TRUE(eventually([] { return received.frames() == 5; }));
	EXPECT_EQ(FakeDecoder::destroyed, destroyedBefore + 1) << "the failed decoder is gone";
	EXPECT_FALSE(player->IsFailed());
	player->Destroy();

	// Neither opens: no player.
	EXPECT_EQ(ZelVideoPlayer::CreateWithDecoders("/movie.mov", ZelVideoOptimization_Forward,
		[](const char *) -> ZelVideoDecoder * { return nullptr; }, nullptr), nullptr);
	EXPECT_EQ(ZelVideo_make("", ZelVideoOptimization_Auto), nullptr);
	EXPECT_EQ(ZelVideo_make(nullptr, ZelVideoOptimization_Auto), nullptr);
}

// A movie that opened but whose loading failed (both decoders gave up after
// the player was made) never plays: it ends at once, told once, whether the
// delegate was there before the failure or came after it.
TEST_F(VideoPlayer, aMovieWhoseLoadingFailsEndsAtOnce)
{
	for (bool delegateFirst : {true, false})
	{
		SCOPED_TRACE(delegateFirst ? "delegate set before the failure" : "delegate set after the failure");
		received.clear();
		FakeDecoder *platform = new FakeDecoder(5, 50, false);
		ZelVideoPlayer *player = ZelVideoPlayer::CreateWithDecoders("/movie.mov", ZelVideoOptimization_Forward,
			[](const char *) -> ZelVideoDecoder * { return nullptr; },
			[platform](const char *) -> ZelVideoDecoder * { return platform; });
		ASSERT_NE(player, nullptr);
		if (delegateFirst)
			player->SetFinishedDelegate(onFinished);
		player->Play();
		platform->Report(false);  // reaches the player from another thread
		ASSERT_TRUE(eventually([&] { return player->IsFailed(); }));
		EXPECT_TRUE(ZelVideo_isFailed(player));
		if (!delegateFirst)
			player->SetFinishedDelegate(onFinished);
		EXPECT_TRUE(eventually([] { return received.finishedCount() == 1; }));
		player->SetFinishedDelegate(onFinished);
		EXPECT_EQ(received.finishedCount(), 1) << "told once";
		EXPECT_EQ(received.frames(), 0u);
		player->Destroy();
	}
	EXPECT_FALSE(ZelVideo_isFailed(nullptr));
}

TEST_F(VideoPlayer, destroyingANeverReadyPlayerEndsAndDropsLateReports)
{
	ZelVideoPlayer::SetOpeningTimeout(0.2);
	Made m = make(5, 50, ZelLoopType_None, false);
	m.player->Play();
	m.player->Destroy();
	EXPECT_EQ(received.frames(), 0u);
	ZelVideoPlayer::SetOpeningTimeout(10);
}

TEST_F(VideoPlayer, theReportReleasesThoseWaitingForReadiness)
{
	// The report reaches the player later, from another thread, mostly while it is
	// already waited for. Destroy waits without a bound here: a lost wake-up hangs it.
	ZelVideoPlayer::SetOpeningTimeout(INFINITY);
	for (bool outcome : {true, false})
		for (int round = 0; round < 20; ++round)
		{
			Made m = make(25, 50, ZelLoopType_None, false);
			m.decoder->Report(outcome);
			if (round % 2)
			{
				EXPECT_EQ(m.player->GetDuration(), outcome ? 0.5 : 0) << outcome << " " << round;
				EXPECT_EQ(m.player->IsReady(), outcome);
				EXPECT_EQ(m.player->IsFailed(), !outcome);
			}
			int destroyedBefore = FakeDecoder::destroyed;
			m.player->Destroy();
			EXPECT_EQ(FakeDecoder::destroyed, destroyedBefore + 1);
		}
	ZelVideoPlayer::SetOpeningTimeout(10);
}

TEST_F(VideoPlayer, aTickFarBehindItsRefreshGoesOnFromTheRefreshAtHand)
{
	// 60 fps on 60 Hz refreshes: every frame comes, until making frame 10 takes
	// 0.4 s. The frames due meanwhile are passed over, none handed out late in a burst.
	Made m = make(60, 60);
	m.decoder->canPeek = true;
	m.decoder->stallAt = 10;
	m.decoder->stallSeconds = 0.4;
	ZelVideoPlayer::SetRefreshRate(60);
	ASSERT_TRUE(m.player->Seek(0));
	m.player->Play();
	ASSERT_TRUE(eventually([] { return received.finishedCount() == 1; }));
	std::vector<int> handed = received.indices(60);
	ASSERT_GE(handed.size(), 12u);
	for (size_t i = 0; i <= 10; ++i)
		EXPECT_EQ(handed[i], int(i));
	EXPECT_GE(handed[11], 10 + 20) << "goes on about 0.4 s further into the movie";
	for (size_t i = 1; i < handed.size(); ++i)
		EXPECT_GT(handed[i], handed[i - 1]);
	EXPECT_EQ(handed.back(), 59);
	EXPECT_EQ(handed.size() + m.decoder->skipped, 60u) << "every frame handed out or passed over, none both";
	m.player->Destroy();
}

TEST_F(VideoPlayer, destroyDuringARunStopsBothTimers)
{
	int destroyedBefore = FakeDecoder::destroyed;
	Made m = make(1000, 100, ZelLoopType_Loop);
	m.player->Play();
	ASSERT_TRUE(eventually([] { return received.frames() >= 3; }));
	m.player->Destroy();
	EXPECT_EQ(FakeDecoder::destroyed, destroyedBefore + 1);
	size_t frames = received.frames();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(received.frames(), frames) << "no tick after destruction";
}

TEST_F(VideoPlayer, rateZeroKeepsPlayingWithoutFrames)
{
	Made m = make(100, 50);
	m.player->Play();
	ASSERT_TRUE(eventually([] { return received.frames() >= 2; }));
	m.player->SetPlaybackRate(0);
	EXPECT_EQ(m.decoder->Calls().back(), "rate 0.0") << "the decoder gets the rate as asked";
	EXPECT_EQ(m.player->GetPlaybackRate(), 0.00001);
	std::this_thread::sleep_for(std::chrono::milliseconds(60));
	size_t frames = received.frames();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(received.frames(), frames);
	EXPECT_TRUE(m.player->IsPlaying());
	m.player->Destroy();
}

TEST_F(VideoPlayer, aFailedSeekDuringARunLeavesThePlayerPaused)
{
	Made m = make(100, 50);
	m.player->Play();
	m.decoder->canSeek = false;
	EXPECT_FALSE(m.player->Seek(0.5));
	EXPECT_FALSE(m.player->IsPlaying());
	m.player->Destroy();
}

TEST_F(VideoPlayer, currentFrameCarriesItsOwnReference)
{
	Made m = make(10, 50);
	ASSERT_TRUE(m.player->Seek(0.1));
	ZelVideoFrame frame;
	ASSERT_TRUE(m.player->GetCurrentVideoFrame(&frame));
	EXPECT_NEAR(frame.timestamp, 0.1, 1e-9);
	ASSERT_TRUE(m.player->Seek(0.04));  // replaces the pending frame: ours stays alive
	EXPECT_EQ(liveImages, imagesBefore + 2);
	ZelRelease(frame.image);
	m.player->Destroy();
}

// Stops (pause, play, rate changes, seeks) against ends of playback that happen every few milliseconds.
TEST_F(VideoPlayer, stopAgainstEndOfPlaybackDoesNotDeadlock)
{
	for (ZelLoopType loop : {ZelLoopType_Loop, ZelLoopType_Mirror, ZelLoopType_None})
	{
		Made m = make(3, 1000, loop);
		std::atomic<bool> done{false};
		std::thread looper([&] {
			for (int i = 0; i < 300 && !done; ++i)
				m.player->SetLoop(i % 2 ? loop : ZelLoopType_Loop);
		});
		for (int i = 0; i < 300; ++i)
		{
			m.player->Play();
			std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 300));
			switch (i % 4)
			{
				case 0: m.player->Pause(); break;
				case 1: m.player->SetPlaybackRate(i % 8 == 1 ? -1 : 1); break;
				case 2: m.player->Seek(0.001); break;
				default: m.player->SetVideoDelegate(i % 8 == 3 ? nullptr : onVideo); break;
			}
		}
		done = true;
		looper.join();
		m.player->Destroy();
	}
	EXPECT_GT(received.finishedCount(), 0) << "ends of playback did happen";
}

TEST(VideoPlayerTimestamps, foldsATimeIntoTheMovie)
{
	struct Case
	{
		double timestamp, duration;
		ZelLoopType loop;
		double expected;
		int direction;
	};
	const Case cases[] = {
		{12, 10, ZelLoopType_Loop, 2, 1},
		{-3, 10, ZelLoopType_Loop, 7, 1},
		{12, 10, ZelLoopType_Mirror, 8, -1},
		{25, 10, ZelLoopType_Mirror, 5, 1},
		{12, 10, ZelLoopType_None, 12, 1},
		{4, 10, ZelLoopType_Mirror, 4, 1},
		{4, 10, ZelLoopType_Loop, 4, 1},
		{12, 0, ZelLoopType_Loop, 12, 1},          // no duration: unchanged, no division
		{12, NAN, ZelLoopType_Mirror, 12, 1},
		{NAN, 10, ZelLoopType_Loop, 0, 1},
		{1e300, 10, ZelLoopType_Mirror, std::fmod(1e300, 10.), 1},  // no overflowing conversion
	};
	for (const Case &c : cases)
	{
		int32_t direction = 0;
		double got = ZelVideo_validateTimestamp(c.timestamp, c.duration, c.loop, &direction);
		EXPECT_NEAR(got, c.expected, 1e-5) << c.timestamp << " in " << c.duration;
		EXPECT_EQ(direction, c.direction) << c.timestamp << " in " << c.duration;
	}
	EXPECT_EQ(ZelVideo_validateTimestamp(12, 10, ZelLoopType_Loop, nullptr), 2);
}

TEST(VideoPlayerHandles, aNullHandleGivesTheDefaults)
{
	ZelVideoFrame frame{};
	ZelVideo_play(nullptr);
	ZelVideo_setPlaybackRate(nullptr, 2);
	EXPECT_FALSE(ZelVideo_seekToSecond(nullptr, 1));
	EXPECT_EQ(ZelVideo_getDuration(nullptr), 0);
	EXPECT_FALSE(ZelVideo_isPlaying(nullptr));
	EXPECT_FALSE(ZelVideo_getFrameAtSecond(nullptr, 1, &frame));
	EXPECT_EQ(ZelVideo_getAudioChannels(nullptr), 0u);
}
