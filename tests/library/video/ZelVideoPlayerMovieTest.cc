// The video player with movies made at test time: the platform decoder plays
// forwards, FFmpeg backwards; every frame and 512-sample stereo audio are
// handed over and the end is reported; a movie without video falls back and
// fails; at 1x, 2x and 4x frames come on the display's refreshes, those no
// refresh would show passed over.

#include "ZelVideoPlayer.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelPlaybackStatistics.h"

#include "LogCapture.h"
#include "TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

namespace
{
/// What a refresh-paced run handed out: each frame's number as its picture shows it, its time and when it came.
struct Handed
{
	std::mutex mutex;
	std::vector<ZelImage> images;  // retained
	std::vector<double> timestamps;
	std::vector<std::chrono::steady_clock::time_point> times;
	bool ended = false;
};
Handed handed;

void onHandedOut(ZelVideoFrame frame)
{
	auto now = std::chrono::steady_clock::now();
	std::lock_guard lock(handed.mutex);
	ZelRetain(frame.image);
	handed.images.push_back(frame.image);
	handed.timestamps.push_back(frame.timestamp);
	handed.times.push_back(now);
}
void onHandedEnd()
{
	std::lock_guard lock(handed.mutex);
	handed.ended = true;
}

/// The frame number a grey-coded picture (luma 16 + step × N) shows; -1 for no picture.
int pictureNumber(ZelImage image, int step)
{
	const uint8_t *pixels = image ? static_cast<const uint8_t *>(ZelImage_getBuffer(image, GL_RGBA)) : nullptr;
	if (!pixels)
		return -1;
	size_t middle = (size_t(image->pixelsHigh / 2) * image->pixelsWide + image->pixelsWide / 2) * 4;
	return int(std::lround(pixels[middle + 1] * 219. / 255. / step));
}
}

TEST_F(VideoPlayerMovie, handsOutTheFrameDueAtEachRefreshAndSkipsThoseNoRefreshWouldShow)
{
	// 60 Hz refreshes. A 60 fps movie shows each frame for one refresh at 1x, so
	// at 2x every other frame and at 4x three in four fall between two refreshes;
	// a 30 fps movie at 1x and 2x loses none. The last frame always comes.
	std::string sixty = TestMovies::make("refresh-60fps.mp4",
		"-f lavfi -i \"color=black:s=64x48:r=60:d=1,geq=lum='if(lt(Y,4),235,16+3*N)':cb=128:cr=128\" -c:v libx264 -pix_fmt yuv420p -g 12");
	std::string thirty = TestMovies::make("refresh-30fps.mp4", TestMovies::picture("64x48", 1) + " -c:v libx264 -pix_fmt yuv420p -g 6");
	struct Case
	{
		const std::string &path;
		double fps;
		int greyStep;
		double rate;
	} cases[] = {
		{sixty, 60, 3, 1},
		{sixty, 60, 3, 2},
		{sixty, 60, 3, 4},
		{thirty, 30, TestMovies::greyStep(1), 1},
		{thirty, 30, TestMovies::greyStep(1), 2},
		{thirty, 30, TestMovies::greyStep(1), 4},
	};
	const double refresh = 1. / 60;
	ZelVideoPlayer::SetRefreshRate(60);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(int(c.fps)) + " fps at " + std::to_string(int(c.rate)) + "x");
		ZelPlaybackStatistics_reset(true);
		const int frameCount = int(c.fps);
		ZelVideo player = ZelVideo_make(c.path.c_str(), ZelVideoOptimization_Forward);
		ASSERT_NE(player, nullptr);
		ZelRetain(player);
		ASSERT_TRUE(waitForLoading(player));
		ZelVideo_setVideoDelegate(player, onHandedOut);
		ZelVideo_setPlaybackFinishedDelegate(player, onHandedEnd);
		ZelVideo_setPlaybackRate(player, c.rate);
		auto started = std::chrono::steady_clock::now();  // the run starts a little later
		ZelVideo_play(player);
		for (int i = 0; i < 1000; ++i)
		{
			{
				std::lock_guard lock(handed.mutex);
				if (handed.ended)
					break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		ZelRelease(player);

		// Frame n is due at refresh k when it is the latest to start by then: n = floor(k × rate × fps / 60).
		std::vector<int> expected;
		for (int k = 0;; ++k)
		{
			int n = int(std::floor(k * c.rate * c.fps * refresh + 1e-9));
			if (n >= frameCount)
				break;
			if (expected.empty() || expected.back() != n)
				expected.push_back(n);
		}
		if (expected.back() != frameCount - 1)
			expected.push_back(frameCount - 1);

		std::lock_guard lock(handed.mutex);
		EXPECT_TRUE(handed.ended);
		std::vector<int> numbers, shown;
		for (size_t i = 0; i < handed.images.size(); ++i)
		{
			numbers.push_back(int(std::lround(handed.timestamps[i] * c.fps)));
			shown.push_back(pictureNumber(handed.images[i], c.greyStep));
		}
		EXPECT_EQ(numbers, expected);
		EXPECT_EQ(shown, numbers) << "each image is the picture of its own frame";
		ZelPlaybackStatisticsSnapshot stats = ZelPlaybackStatistics_get();
		EXPECT_EQ(stats.delivered, uint64_t(numbers.size()));
		EXPECT_EQ(stats.skipped, uint64_t(frameCount) - numbers.size()) << "every frame not handed out was passed over";
		if (c.rate * c.fps <= 60)
			EXPECT_EQ(stats.skipped, 0u);
		// Frames come on refreshes counted from the run's start: never before the refresh they are due at.
		for (size_t i = 0; i < handed.times.size() && i < numbers.size(); ++i)
		{
			double due = std::ceil(numbers[i] / c.fps / c.rate / refresh - 1e-3) * refresh;
			double came = std::chrono::duration<double>(handed.times[i] - started).count();
			EXPECT_GT(came, due - 0.0005) << "frame " << numbers[i];
		}
		for (ZelImage image : handed.images)
			ZelRelease(image);
		handed.images.clear();
		handed.timestamps.clear();
		handed.times.clear();
		handed.ended = false;
	}
	ZelPlaybackStatistics_reset(false);
}
