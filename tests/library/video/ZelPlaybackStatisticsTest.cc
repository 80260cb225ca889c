// Playback statistics over a real player and a movie made at test time: a
// stand-in window draws only some of the frames handed out, and the counts,
// the movie time shown and the first-frame time follow what it drew.

#include "ZelPlaybackStatistics.h"
#include "ZelVideoPlayer.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

#include "TestMovies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex mutex;
std::vector<ZelImage> images;   // retained, in the order handed out
std::vector<double> timestamps;
std::vector<uint64_t> drawnFrames;
int finished = 0;
int drawEvery = 1;  // the stand-in window draws every n-th frame handed to it

/// The stand-in window: draws the frame it is handed when its turn comes, as a
/// window draws the newest layers it holds.
void onVideo(ZelVideoFrame frame)
{
	std::lock_guard lock(mutex);
	ZelRetain(frame.image);
	images.push_back(frame.image);
	timestamps.push_back(frame.timestamp);
	if (images.size() % size_t(drawEvery) == 0)
	{
		uint64_t number = ZelPlaybackStatistics_frameOfImage(frame.image);
		drawnFrames.push_back(number);
		ZelPlaybackStatistics_frameDrawn(number);
	}
}

void onFinished()
{
	std::lock_guard lock(mutex);
	++finished;
}

std::string movie()
{
	return TestMovies::make("statistics.mov", TestMovies::picture("64x48", 1) + " -c:v ffv1 -pix_fmt yuv420p -g 5");
}

/// A retained player of the movie, opened as the movie node opens one.
ZelVideo openMovie()
{
	ZelPlaybackStatisticsClock::time_point started = ZelPlaybackStatisticsClock::now();
	ZelVideo player = ZelVideo_make(movie().c_str(), ZelVideoOptimization_Forward);
	if (!player)
		return nullptr;
	ZelRetain(player);
	ZelPlaybackStatistics_movieOpened(player, started);
	return player;
}

/// Plays the movie to its end with a window that draws every `every`-th frame.
void playToTheEnd(int every)
{
	{
		std::lock_guard lock(mutex);
		drawEvery = every;
		finished = 0;
	}
	ZelVideo player = openMovie();
	ASSERT_NE(player, nullptr);
	ZelVideo_setVideoDelegate(player, onVideo);
	ZelVideo_setPlaybackFinishedDelegate(player, onFinished);
	ZelVideo_play(player);
	for (int i = 0; i < 1000; ++i)
	{
		{
			std::lock_guard lock(mutex);
			if (finished)
				break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ZelRelease(player);
	std::lock_guard lock(mutex);
	ASSERT_EQ(finished, 1);
}

class PlaybackStatistics : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		ZelPlaybackStatistics_reset(true);
	}
	void TearDown() override
	{
		std::lock_guard lock(mutex);
		for (ZelImage image : images)
			ZelRelease(image);
		images.clear();
		timestamps.clear();
		drawnFrames.clear();
		ZelPlaybackStatistics_reset(false);
	}
};
}

TEST_F(PlaybackStatistics, countsFramesShownAndDroppedOnTheWayToTheWindow)
{
	playToTheEnd(3);
	ZelPlaybackStatisticsSnapshot s = ZelPlaybackStatistics_get();
	std::lock_guard lock(mutex);
	ASSERT_EQ(images.size(), 30u) << "a 1-second movie at 30 fps";
	EXPECT_EQ(s.delivered, 30u);
	// Frames 3, 6, ..., 30 were drawn: frames 1, 2, 4, 5, ..., 28, 29 never were.
	EXPECT_EQ(drawnFrames, (std::vector<uint64_t>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
	EXPECT_EQ(s.shown, 10u);
	EXPECT_EQ(s.dropped, 20u);
	// The movie time from the first to the last drawn frame.
	EXPECT_NEAR(s.shownMovieSeconds, timestamps[29] - timestamps[2], 1e-6);
	EXPECT_EQ(s.clipsOpened, 1u);
	EXPECT_EQ(s.clipsShown, 1u);
	EXPECT_GT(s.firstFrameSecondsLast, 0);
	EXPECT_EQ(s.firstFrameSecondsMax, s.firstFrameSecondsLast);
	EXPECT_EQ(s.firstFrameSecondsSum, s.firstFrameSecondsLast);
}

TEST_F(PlaybackStatistics, aWindowDrawingAgainOrAnOlderFrameOrAnotherImageShowsNothingNew)
{
	playToTheEnd(1);
	ZelPlaybackStatisticsSnapshot before = ZelPlaybackStatistics_get();
	EXPECT_EQ(before.shown, 30u);
	EXPECT_EQ(before.dropped, 0u);
	{
		std::lock_guard lock(mutex);
		EXPECT_EQ(ZelPlaybackStatistics_frameOfImage(images[29]), 30u);
		ZelPlaybackStatistics_frameDrawn(30);  // the same root drawn again (a resize, the overlay)
		ZelPlaybackStatistics_frameDrawn(12);  // an older frame
	}
	// Layers without a movie frame: an image no player handed out, and no image.
	ZelImage other = ZelImage_makeFromBuffer(new uint8_t[4]{1, 2, 3, 4}, GL_RGBA, 1, 1, ZelImageColorDepth_8,
		[](void *buffer) { delete[] static_cast<uint8_t *>(buffer); });
	ASSERT_NE(other, nullptr);
	ZelRetain(other);
	EXPECT_EQ(ZelPlaybackStatistics_frameOfImage(other), 0u);
	EXPECT_EQ(ZelPlaybackStatistics_frameOfImage(nullptr), 0u);
	{
		// A tree's images looked up together: the newest frame among them.
		std::lock_guard lock(mutex);
		const ZelImage tree[] = {other, images[3], images[29], images[10]};
		EXPECT_EQ(ZelPlaybackStatistics_newestFrameOfImages(tree, 4), 30u);
		EXPECT_EQ(ZelPlaybackStatistics_newestFrameOfImages(tree, 1), 0u);
		EXPECT_EQ(ZelPlaybackStatistics_newestFrameOfImages(tree, 0), 0u);
	}
	ZelPlaybackStatistics_frameDrawn(0);
	ZelRelease(other);
	ZelPlaybackStatisticsSnapshot after = ZelPlaybackStatistics_get();
	EXPECT_EQ(after.shown, 30u);
	EXPECT_EQ(after.dropped, 0u);
	EXPECT_EQ(after.shownMovieSeconds, before.shownMovieSeconds);
}

TEST_F(PlaybackStatistics, aMovieReplacedBeforeItsFirstFrameHasNoFirstFrameTime)
{
	// Opened and replaced at once, as a quick step through the playlist does.
	ZelVideo skipped = openMovie();
	ASSERT_NE(skipped, nullptr);
	ZelRelease(skipped);
	playToTheEnd(1);
	ZelPlaybackStatisticsSnapshot s = ZelPlaybackStatistics_get();
	EXPECT_EQ(s.clipsOpened, 2u);
	EXPECT_EQ(s.clipsShown, 1u);
	EXPECT_EQ(s.shown, 30u);
	std::string line = ZelPlaybackStatistics_getLine();
	EXPECT_EQ(line.rfind("qoba-playback-stats delivered=30 shown=30 dropped=0 skipped=0 clips=2 clips_shown=1 first_frame_ms_mean=", 0), 0u) << line;
}

TEST_F(PlaybackStatistics, nothingIsCountedWhileOff)
{
	ZelPlaybackStatistics_reset(false);
	playToTheEnd(1);
	ZelPlaybackStatisticsSnapshot s = ZelPlaybackStatistics_get();
	EXPECT_EQ(s.delivered, 0u);
	EXPECT_EQ(s.shown, 0u);
	EXPECT_EQ(s.clipsOpened, 0u);
	std::lock_guard lock(mutex);
	EXPECT_EQ(images.size(), 30u) << "the player still plays";
	EXPECT_EQ(ZelPlaybackStatistics_frameOfImage(images[0]), 0u);
}

TEST_F(PlaybackStatistics, movieTimeShownIsCountedWithinOneMovieEvenWhenTheNextPlayerHasTheSameAddress)
{
	// Only the addresses count here: neither the player nor the images are touched.
	int player = 0, first = 0, second = 0;
	ZelImage a = reinterpret_cast<ZelImage>(&first), b = reinterpret_cast<ZelImage>(&second);
	ZelPlaybackStatistics_movieOpened(&player, ZelPlaybackStatisticsClock::now());
	ZelPlaybackStatistics_frameDelivered(&player, a, 0.5);
	ZelPlaybackStatistics_frameDrawn(ZelPlaybackStatistics_frameOfImage(a));
	ZelPlaybackStatistics_frameDelivered(&player, b, 0.9);
	ZelPlaybackStatistics_frameDrawn(ZelPlaybackStatistics_frameOfImage(b));
	EXPECT_NEAR(ZelPlaybackStatistics_get().shownMovieSeconds, 0.4, 1e-9);
	// The next movie, from a player at the same address, starts at 0.1: no step back from 0.9 to 0.1.
	ZelPlaybackStatistics_movieOpened(&player, ZelPlaybackStatisticsClock::now());
	ZelPlaybackStatistics_frameDelivered(&player, a, 0.1);
	ZelPlaybackStatistics_frameDrawn(ZelPlaybackStatistics_frameOfImage(a));
	ZelPlaybackStatisticsSnapshot s = ZelPlaybackStatistics_get();
	EXPECT_NEAR(s.shownMovieSeconds, 0.4, 1e-9);
	EXPECT_EQ(s.shown, 3u);
	EXPECT_EQ(s.clipsShown, 2u);
	EXPECT_EQ(ZelPlaybackStatistics_frameOfImage(a), 3u) << "an image handed out again is the newer frame";
}
