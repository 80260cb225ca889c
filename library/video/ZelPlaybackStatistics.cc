/*
 * Numbers each frame as it is handed out and later matches drawn images back to those numbers
 * through a ring of recent frames. Delivery writes the ring, a window looks up the newest number
 * among its images, and reporting that number as drawn updates the shown and dropped counts, the
 * wait for a movie's first frame and the movie time shown. The plain counters are atomics, while
 * the ring and the open movie's details share one mutex.
 */
#include "ZelPlaybackStatistics.h"

#include <algorithm>

#include "ZelOpeningTrace.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
typedef ZelPlaybackStatisticsClock Clock;

/// How many of the latest frames are remembered by image: enough for every
/// frame that can be on its way to a window at once.
constexpr size_t recentCount = 64;
/// Movie time between two shown frames of one movie that counts as a jump (seek, loop), not as playing.
constexpr double jumpSeconds = 1.;

struct Recent
{
	// Compared only for identity: no reference is taken, so the image may be gone while its entry
	// remains.
	ZelImage image = nullptr;
	uint64_t frame = 0;
	const void *player = nullptr;
	double timestamp = 0;
};

struct State
{
	std::atomic<bool> enabled{false};
	bool printEachMovie = false;  ///< QOBA_PLAYBACK_STATS=2; set once, before anything is recorded
	std::atomic<uint64_t> delivered{0};
	std::atomic<uint64_t> shown{0};
	std::atomic<uint64_t> dropped{0};
	std::atomic<uint64_t> skipped{0};
	std::atomic<uint64_t> lastShown{0};
	std::atomic<uint64_t> clipsOpened{0};

	std::mutex mutex;  ///< guards everything below
	std::array<Recent, recentCount> recent{};
	const void *clipPlayer = nullptr;
	Clock::time_point clipOpenedAt;
	bool clipWaiting = false;
	uint64_t clipFirstFrame = 0;  ///< 0 until the open movie hands out a frame
	uint64_t clipsShown = 0;
	double firstFrameSum = 0;
	double firstFrameMax = 0;
	double firstFrameLast = 0;
	const void *spanPlayer = nullptr;
	double spanTimestamp = 0;
	double shownMovieSeconds = 0;
};

State &state()
{
	static State *s = new State;  // never destroyed: the line is printed at exit
	return *s;
}

/// Prints the line on stderr (at exit, and for QOBA_PLAYBACK_STATS=2 at each new movie).
void printLine()
{
	fprintf(stderr, "%s\n", ZelPlaybackStatistics_getLine().c_str());
	fflush(stderr);
}

std::once_flag environmentRead;

void readEnvironment()
{
	std::call_once(environmentRead, [] {
		const char *value = getenv("QOBA_PLAYBACK_STATS");
		if (value && (strcmp(value, "1") == 0 || strcmp(value, "2") == 0))
		{
			state().printEachMovie = value[0] == '2';
			state().enabled = true;
			atexit(printLine);
		}
	});
}
}

bool ZelPlaybackStatistics_isEnabled(void)
{
	readEnvironment();
	return state().enabled.load(std::memory_order_relaxed);
}

void ZelPlaybackStatistics_reset(bool enabled)
{
	// The environment is read first, so that a later first use can't override the choice made
	// here.
	readEnvironment();
	State &s = state();
	std::lock_guard<std::mutex> lock(s.mutex);
	s.enabled = enabled;
	s.delivered = 0;
	s.shown = 0;
	s.dropped = 0;
	s.skipped = 0;
	s.lastShown = 0;
	s.clipsOpened = 0;
	s.recent.fill(Recent{});
	s.clipPlayer = nullptr;
	s.clipWaiting = false;
	s.clipFirstFrame = 0;
	s.clipsShown = 0;
	s.firstFrameSum = s.firstFrameMax = s.firstFrameLast = 0;
	s.spanPlayer = nullptr;
	s.spanTimestamp = 0;
	s.shownMovieSeconds = 0;
}

void ZelPlaybackStatistics_movieOpened(const void *player, ZelPlaybackStatisticsClock::time_point openingStarted)
{
	if (!ZelPlaybackStatistics_isEnabled())
		return;
	State &s = state();
	s.clipsOpened.fetch_add(1);
	{
		std::lock_guard<std::mutex> lock(s.mutex);
		s.clipPlayer = player;
		s.clipOpenedAt = openingStarted;
		s.clipWaiting = true;
		s.clipFirstFrame = 0;
		s.spanPlayer = nullptr;  // the new player may have the old one's address
	}
	// Printed after the lock is released, because building the line takes the same mutex, which
	// isn't recursive.
	if (s.printEachMovie)
		printLine();
}

void ZelPlaybackStatistics_frameDelivered(const void *player, ZelImage image, double timestamp)
{
	if (!ZelPlaybackStatistics_isEnabled())
		return;
	State &s = state();
	// fetch_add gives the old count, so numbering starts at 1 and 0 stays free to mean no frame.
	uint64_t frame = s.delivered.fetch_add(1) + 1;
	std::lock_guard<std::mutex> lock(s.mutex);
	// Each number has a fixed slot, so frame 65 overwrites frame 1 (65 % 64 = 1).
	s.recent[frame % recentCount] = Recent{image, frame, player, timestamp};
	if (s.clipWaiting && !s.clipFirstFrame && player == s.clipPlayer)
		s.clipFirstFrame = frame;
}

void ZelPlaybackStatistics_framesSkipped(uint64_t count)
{
	if (ZelPlaybackStatistics_isEnabled())
		state().skipped.fetch_add(count);
}

uint64_t ZelPlaybackStatistics_frameOfImage(ZelImage image)
{
	return ZelPlaybackStatistics_newestFrameOfImages(&image, 1);
}

uint64_t ZelPlaybackStatistics_newestFrameOfImages(const ZelImage *images, size_t count)
{
	if (!images || !count || !ZelPlaybackStatistics_isEnabled())
		return 0;
	State &s = state();
	std::lock_guard<std::mutex> lock(s.mutex);
	uint64_t found = 0;
	// Unused slots have frame 0 and never match. When one image pointer appears in several slots,
	// as after reuse of an address, the highest number wins.
	for (const Recent &r : s.recent)
		if (r.frame > found && std::find(images, images + count, r.image) != images + count)
			found = r.frame;
	return found;
}

void ZelPlaybackStatistics_frameDrawn(uint64_t frame)
{
	if (!frame || !ZelPlaybackStatistics_isEnabled())
		return;
	State &s = state();
	uint64_t previous = s.lastShown.load();
	// A failed exchange reloads previous and tests again, so when several windows draw at once,
	// each frame number is counted by one caller at most and lastShown only rises.
	do
	{
		if (frame <= previous)
			return;  // drawn already, or older than one drawn
	} while (!s.lastShown.compare_exchange_weak(previous, frame));
	s.shown.fetch_add(1);
	// With frame 5 shown last, drawing frame 8 adds 2, for frames 6 and 7.
	s.dropped.fetch_add(frame - previous - 1);

	std::lock_guard<std::mutex> lock(s.mutex);
	// Numbers run across all players, so a late drawing of a frame handed out before this movie's
	// first one doesn't end the wait.
	if (s.clipWaiting && s.clipFirstFrame && frame >= s.clipFirstFrame)
	{
		double seconds = std::chrono::duration<double>(Clock::now() - s.clipOpenedAt).count();
		s.clipWaiting = false;
		zel::video::traceOpening("first-drawn", s.clipPlayer);
		// Above 0 when the movie's first frames were handed out but never drawn.
		zel::video::traceOpening("first-drawn-frames-skipped", reinterpret_cast<void *>(uintptr_t(frame - s.clipFirstFrame)));
		++s.clipsShown;
		s.firstFrameSum += seconds;
		s.firstFrameMax = std::max(s.firstFrameMax, seconds);
		s.firstFrameLast = seconds;
	}
	const Recent &r = s.recent[frame % recentCount];
	// The slot holds another frame once 64 newer ones have been handed out; the drawing is still
	// counted above, but adds no movie time.
	if (r.frame != frame)
		return;
	// Going from 2.00 to 2.04 adds 0.04 seconds, and so does going back from 2.04 to 2.00. A loop
	// from 9 to 0 adds nothing, but the span still continues from the new position.
	if (r.player == s.spanPlayer)
	{
		double step = std::fabs(r.timestamp - s.spanTimestamp);
		if (step < jumpSeconds)
			s.shownMovieSeconds += step;
	}
	s.spanPlayer = r.player;
	s.spanTimestamp = r.timestamp;
}

ZelPlaybackStatisticsSnapshot ZelPlaybackStatistics_get(void)
{
	State &s = state();
	// The lock makes the movie figures agree with each other; the atomics can still move while
	// they are read.
	std::lock_guard<std::mutex> lock(s.mutex);
	return ZelPlaybackStatisticsSnapshot{s.delivered.load(), s.shown.load(), s.dropped.load(), s.skipped.load(), s.clipsOpened.load(),
		s.clipsShown, s.firstFrameSum, s.firstFrameMax, s.firstFrameLast, s.shownMovieSeconds};
}

std::string ZelPlaybackStatistics_getLine(void)
{
	ZelPlaybackStatisticsSnapshot v = ZelPlaybackStatistics_get();
	double mean = v.clipsShown ? v.firstFrameSecondsSum / double(v.clipsShown) : 0;
	char line[400];
	snprintf(line, sizeof line,
		"qoba-playback-stats delivered=%llu shown=%llu dropped=%llu skipped=%llu clips=%llu clips_shown=%llu "
		"first_frame_ms_mean=%.1f first_frame_ms_max=%.1f first_frame_ms_last=%.1f shown_movie_seconds=%.3f",
		(unsigned long long)v.delivered, (unsigned long long)v.shown, (unsigned long long)v.dropped, (unsigned long long)v.skipped,
		(unsigned long long)v.clipsOpened, (unsigned long long)v.clipsShown, mean * 1000, v.firstFrameSecondsMax * 1000,
		v.firstFrameSecondsLast * 1000, v.shownMovieSeconds);
	return line;
}
