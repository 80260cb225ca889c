// The video player with movies made at test time: the platform decoder plays
// forwards, FFmpeg backwards; every frame and 512-sample stereo audio are
// handed over and the end is reported; a movie without video falls back and fails.

#include "ZelVideoPlayer.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelList_ZelAudioSamples.h"

#include "LogCapture.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex mutex;
std::vector<double> timestamps;
std::vector<unsigned long> widths;
std::vector<ZelAudioSamples> firstChannels;
size_t audioLists = 0, channelsSeen = 0;
int finished = 0;

void onVideo(ZelVideoFrame frame)
{
	std::lock_guard lock(mutex);
	timestamps.push_back(frame.timestamp);
	widths.push_back(frame.image ? frame.image->pixelsWide : 0);
}
void onAudio(ZelList_ZelAudioSamples channels)
{
	std::lock_guard lock(mutex);
	++audioLists;
	channelsSeen = ZelListGetCount_ZelAudioSamples(channels);
	if (firstChannels.empty())
		for (uint64_t c = 0; c < channelsSeen; ++c)
			firstChannels.push_back(ZelListGetValue_ZelAudioSamples(channels, c));
}
void onFinished()
{
	std::lock_guard lock(mutex);
	++finished;
}

bool waitForEnd()
{
	for (int i = 0; i < 1000; ++i)
	{
		{
			std::lock_guard lock(mutex);
			if (finished)
				return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return false;
}

/// Waits until the player is ready or has failed loading; true when ready.
bool waitForLoading(ZelVideo player)
{
	for (int i = 0; i < 1000 && !ZelVideo_isReady(player) && !player->IsFailed(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return ZelVideo_isReady(player);
}

class VideoPlayerMovie : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		std::lock_guard lock(mutex);
		timestamps.clear();
		widths.clear();
		firstChannels.clear();
		audioLists = channelsSeen = 0;
		finished = 0;
	}

	/// A retained player of `path` with the recording delegates.
	static ZelVideo open(const std::string &path, ZelVideoOptimization optimization)
	{
		ZelVideo player = ZelVideo_make(path.c_str(), optimization);
		if (!player)
			return nullptr;
		ZelRetain(player);
		ZelVideo_setVideoDelegate(player, onVideo);
		ZelVideo_setAudioDelegate(player, onAudio);
		ZelVideo_setPlaybackFinishedDelegate(player, onFinished);
		return player;
	}
};

std::string movie()
{
	return TestMovies::make("player.mov", TestMovies::picture("64x48", 1) + " " + TestMovies::tone(1) + " -c:v ffv1 -pix_fmt yuv420p -g 5 -c:a pcm_f32le");
}
}

TEST_F(VideoPlayerMovie, playsFramesAndSoundToTheEnd)
{
	LogCapture log;
	ZelVideo player = open(movie(), ZelVideoOptimization_Forward);
	ASSERT_NE(player, nullptr);
	EXPECT_TRUE(log.contains("Using first choice video decoder AVFoundation")) << "the platform decoder plays forwards";
	ASSERT_TRUE(waitForLoading(player));
	EXPECT_NEAR(ZelVideo_getDuration(player), 1, 0.05);
	EXPECT_EQ(ZelVideo_getAudioChannels(player), 2u);
	ZelVideo_play(player);
	ASSERT_TRUE(waitForEnd());
	EXPECT_FALSE(ZelVideo_isPlaying(player));
	ZelRelease(player);

	std::lock_guard lock(mutex);
	EXPECT_EQ(finished, 1);
	ASSERT_GE(timestamps.size(), 20u) << "the decoder drops frames that are late against the sound, not many";
	EXPECT_LE(timestamps.size(), 30u);
	for (size_t i = 1; i < timestamps.size(); ++i)
		EXPECT_GT(timestamps[i], timestamps[i - 1]);
	EXPECT_NEAR(timestamps.back(), 29 / 30., 0.01);
	for (unsigned long width : widths)
		EXPECT_EQ(width, 64u);
	// About 1 s of sound at 48 kHz in 512-sample buffers, one per channel.
	EXPECT_GE(audioLists, 80u);
	EXPECT_EQ(channelsSeen, 2u);
	ASSERT_EQ(firstChannels.size(), 2u);
	EXPECT_EQ(firstChannels[0].sampleCount, 512);
	EXPECT_EQ(firstChannels[1].sampleCount, 512);
}

TEST_F(VideoPlayerMovie, playsBackwardsFromTheEnd)
{
	LogCapture log;
	ZelVideo player = open(movie(), ZelVideoOptimization_Random);
	ASSERT_NE(player, nullptr);
	EXPECT_TRUE(log.contains("Using first choice video decoder FFmpeg")) << "FFmpeg plays backwards";
	ASSERT_TRUE(ZelVideo_seekToSecond(player, 0.9));
	ZelVideo_setPlaybackRate(player, -2);
	ZelVideo_play(player);
	ASSERT_TRUE(waitForEnd());
	ZelRelease(player);

	std::lock_guard lock(mutex);
	ASSERT_GE(timestamps.size(), 20u);
	EXPECT_NEAR(timestamps.front(), 0.9, 0.04);
	for (size_t i = 1; i < timestamps.size(); ++i)
		EXPECT_LT(timestamps[i], timestamps[i - 1]);
	EXPECT_LT(timestamps.back(), 1 / 30. + 0.01) << "down to the start (the decoder's backward run ends at the second frame)";
	EXPECT_EQ(audioLists, 0u) << "no sound away from rate 1";
}

TEST_F(VideoPlayerMovie, aMovieNoDecoderOpensGivesNoPlayer)
{
	LogCapture log;
	EXPECT_EQ(ZelVideo_make("/nonexistent/movie.mov", ZelVideoOptimization_Forward), nullptr);
	EXPECT_EQ(ZelVideo_make("/nonexistent/movie.mov", ZelVideoOptimization_Random), nullptr);
}

TEST_F(VideoPlayerMovie, aMovieWithoutVideoFallsBackAndThenFailsLoading)
{
	// The platform decoder opens the sound file and fails loading it; the
	// player turns to FFmpeg, which can't open it either.
	std::string sound = TestMovies::make("player-sound-only.wav", TestMovies::tone(0.5));
	struct Case
	{
		ZelVideoOptimization optimization;
		const char *choice;
	} cases[] = {
		{ZelVideoOptimization_Forward, "Using first choice video decoder AVFoundation"},
		{ZelVideoOptimization_Random, "Using AvFoundation video decoder despite optimization preference."},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.choice);
		LogCapture log;
		ZelVideo player = ZelVideo_make(sound.c_str(), c.optimization);
		ASSERT_NE(player, nullptr);
		ZelRetain(player);
		EXPECT_TRUE(log.contains(c.choice));
		EXPECT_FALSE(waitForLoading(player));
		EXPECT_TRUE(player->IsFailed());
		EXPECT_TRUE(log.contains("No video track found!"));
		EXPECT_TRUE(log.contains("Both AvFoundation and FFmpeg failed to load this video.  Try using a different video or audio codec."));
		ZelVideo_play(player);
		EXPECT_FALSE(ZelVideo_isPlaying(player));
		ZelRelease(player);
	}
}
