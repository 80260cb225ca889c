#pragma once
/**
 * ZelPlaybackStatistics: what the movie path did, for benchmarks.
 *
 * The movie node reports each movie it opens, players each frame they hand
 * to their video delegate; a window reports each drawing whose layers hold a handed-out
 * frame's image. From these the module counts:
 *
 * - delivered: frames handed out, numbered 1, 2, ... across every player;
 * - shown: drawings that showed a frame newer than any drawn before;
 * - dropped: frames handed out that no drawing showed although a newer one
 *   was shown (a frame still on its way when the process ends is neither);
 * - skipped: frames a player passed over without handing them out, because
 *   their whole time on screen fell between two display refreshes (decoded,
 *   never made into images; at 4x a 30 fps movie on a 60 Hz display skips
 *   every other frame by design);
 * - the time from a movie's opening to the first drawing of one of its
 *   frames (a movie replaced before any of its frames showed has none).
 *
 * Recording is off unless QOBA_PLAYBACK_STATS=1 is in the environment when the
 * module is first used, or a test turns it on; while off every recording
 * function returns after one atomic load. While on, the process prints one
 * line on stderr at exit (ZelPlaybackStatistics_getLine):
 *
 *   qoba-playback-stats delivered=D shown=S dropped=X skipped=P clips=C clips_shown=K
 *   first_frame_ms_mean=M first_frame_ms_max=N first_frame_ms_last=L
 *   shown_movie_seconds=T
 *
 * With QOBA_PLAYBACK_STATS=2 the line is also printed each time a new movie
 * is opened (for long runs watched from outside).
 *
 * shown_movie_seconds adds up the movie time between each two frames shown
 * in a row of one movie, leaving out steps of a second or more (seeks, loops).
 *
 * Threads: any function from any thread. The counters are atomics; the few
 * recent frames' images and the open movie are kept under one small lock.
 */

#include "ZelImage.h"

#include <chrono>
#include <cstdint>
#include <string>

struct ZelPlaybackStatisticsSnapshot
{
	uint64_t delivered;
	uint64_t shown;
	uint64_t dropped;
	uint64_t skipped;
	uint64_t clipsOpened;
	uint64_t clipsShown;          ///< opened movies whose first frame was drawn
	double firstFrameSecondsSum;  ///< over clipsShown
	double firstFrameSecondsMax;
	double firstFrameSecondsLast;
	double shownMovieSeconds;
};

/// Whether recording is on (QOBA_PLAYBACK_STATS=1 at first use, or a test's choice).
bool ZelPlaybackStatistics_isEnabled(void);
/// Turns recording on or off and forgets everything counted (tests).
void ZelPlaybackStatistics_reset(bool enabled);

/// The clock a movie's opening is timed with.
typedef std::chrono::steady_clock ZelPlaybackStatisticsClock;
/// A movie node replaced its movie: `player`, whose making started at
/// `openingStarted`, is the new one. Players made only to read a movie's
/// details are not reported.
void ZelPlaybackStatistics_movieOpened(const void *player, ZelPlaybackStatisticsClock::time_point openingStarted);
/// `player` hands out `image`, the frame at `timestamp` seconds of its movie.
void ZelPlaybackStatistics_frameDelivered(const void *player, ZelImage image, double timestamp);
/// A player passed over `count` frames without handing them out.
void ZelPlaybackStatistics_framesSkipped(uint64_t count);
/// The number of the most recent frame whose image is `image`; 0 when none of the recent frames.
uint64_t ZelPlaybackStatistics_frameOfImage(ZelImage image);
/// The newest of the frames whose images are among the `count` `images` (in one look); 0 when none.
uint64_t ZelPlaybackStatistics_newestFrameOfImages(const ZelImage *images, size_t count);
/// A window drew layers that hold frame `frame` (0: no frame; ignored).
void ZelPlaybackStatistics_frameDrawn(uint64_t frame);

ZelPlaybackStatisticsSnapshot ZelPlaybackStatistics_get(void);
/// The line printed at exit, without its newline.
std::string ZelPlaybackStatistics_getLine(void);
