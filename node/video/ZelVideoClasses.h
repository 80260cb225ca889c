#pragma once
/**
 * Video classes (ZelNodeClass.h): the movie player node (zel.video.play), a
 * movie's duration (zel.video.info) and a decoded frame split into its image
 * and time stamp (zel.video.get.videoframe).
 *
 * zel.video.play keeps one counted ZelVideoPlayRecord in its slot. The record
 * owns one reference to its player and one to its movie URL; the player is
 * replaced (old one released first) each time a movie is reopened, and fini
 * releases both. Its entry points run one at a time on the threads the
 * generated code uses (init, fini, trigger start and stop on the runtime's
 * thread, events on a chain worker, the trigger update on the thread that set
 * the port). The player calls the three trigger functions from its timers on
 * the high-priority global queue, from trigger start (or the first reopening
 * after it) until trigger stop; they never touch the record. Trigger stop
 * pauses before it returns, so no trigger fires after it, and nothing set from
 * outside between trigger stop and the next trigger start reinstalls them.
 *
 * Given a new movie, the node detaches and pauses the old player (no end
 * comes from it afterwards) and withdraws the end it may have reported and the
 * graph not yet handled (zelWithdrawTriggerEvents): a playlist never moves on
 * for a movie that is gone.
 *
 * A movie that does not open ends at once: the event or update that asked
 * for it fires finishedPlayback, so that a playlist moves on past it. When it
 * failed again with no movie opened since its last failure, a whole lap of the
 * playlist failed: it fires the fourth trigger, unopened, with +infinity (the
 * time its clip ends: never) instead, and playing stops there rather than
 * trying the same movies over and over.
 *
 * Opening a movie or setting its time may block for up to 10 seconds while a
 * new player becomes ready (zel.video.info likewise). Failures: a movie that
 * cannot be opened leaves the node without a player (the player logs why, and
 * the class logs the movie's name, once per name for both classes); a seek
 * that fails on an open movie logs "Error: Couldn't seek."; nothing is thrown
 * and no trigger but finishedPlayback or unopened fires for a movie that did
 * not open.
 * zel.video.info gives 0 for a movie that does not open. A duration or a time
 * that is not a finite number counts as 0: it never reaches a seek or a
 * conversion to an integer.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelVideoEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelImage.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelLoopType.h"
#include "ZelReal.h"
#include "ZelText.h"
#include "ZelVideoFrame.h"
#include "ZelVideoOptimization.h"
#include "ZelVideoPlayer.h"

#include <cmath>
#include <set>
#include <string>

/// The instance record of zel.video.play, field by field as the class keeps it.
struct ZelVideoPlayRecord
{
	ZelVideo player;                   ///< the open movie, one reference; NULL when none is open
	ZelLoopType loopType;              ///< the loop input as last stored
	ZelText movieUrl;                  ///< retained; the last non-empty URL given to the opener
	bool playing;                      ///< the node's wish to play: set by play, cleared by pause
	ZelReal lastSetTime;               ///< the folded movie time the last time-setting applied
	ZelReal playbackRate;              ///< the playbackRate input as last stored
	ZelVideoOptimization optimization; ///< the optimization input as last stored
	bool triggersRunning;              ///< between trigger start and trigger stop
	std::set<std::string> *unopened;   ///< owned: the URLs that failed to open since one last opened; NULL when none
};

typedef void (*ZelVideoPlayVideoTrigger)(ZelVideoFrame frame);
typedef void (*ZelVideoPlayAudioTrigger)(ZelList_ZelAudioSamples channels);
typedef void (*ZelVideoPlayFinishedTrigger)(void);
typedef void (*ZelVideoPlayUnopenedTrigger)(ZelReal end);

namespace zel::node::video
{
/// The decoder preference a movie is opened with: the stored optimization
/// unless it is auto; for auto, random when the movie is to play backwards
/// (rate below 0) or mirrored, otherwise forward.
ZelVideoOptimization decoderPreference(ZelVideoOptimization optimization, ZelReal playbackRate, ZelLoopType loop);

/// Logs "Error: Couldn't open the movie "<url>"." under `fileStem` and
/// `function`, once per movie in the process however often, and by whatever
/// spelling of its url (a path, a URL of it), it is tried; a movie that opens
/// again is forgotten (openedMovie), so a later failure is logged again. Any thread.
void logUnopenedMovie(ZelText url, const char *fileStem, const char *function);
/// Forgets that `url` failed to open. Any thread.
void openedMovie(ZelText url);

/// `seconds` when it is a finite number, otherwise 0.
inline double finiteSeconds(double seconds)
{
	return std::isfinite(seconds) ? seconds : 0;
}
}

