#include "ZelNodeClass.h"
#include "ZelVideoEntries.h"

#include "ZelDisplayRefresh.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeWithdrawnEvents.h"
#include "ZelOpeningTrace.h"
#include "ZelPlaybackStatistics.h"
#include "ZelUrl.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

ZEL_CLASS_DETAILS(zel_video_play, "Play Movie", "2.1.0",
				  ",\"dependencies\":[\"ZelVideo\",\"ZelFfmpegDecoder\",\"ZelVideoPlayer\"],"
				  "\"node\":{\"exampleCompositions\":[]}")

namespace
{
using Record = ZelVideoPlayRecord;

void logSeekFailure(const char *function)
{
	ZelLog(ZelLog_moduleName(), ZEL_FILE_STEM, __LINE__, function, "Error: Couldn't seek.");
}

/// Seeks the open movie, logging a failed seek. Without an open movie there is
/// nothing to seek and nothing failed: no line. A movie still loading keeps
/// the seek until it is ready and says itself if it fails then.
void seekOpenMovie(Record *record, double seconds, const char *function)
{
	if (!record->player)
		return;
	bool ready = ZelVideo_isReady(record->player);
	if (!ZelVideo_seekToSecond(record->player, seconds) && ready)
		logSeekFailure(function);
}

// A Linux path is any bytes, and one that is not UTF-8 is a text that no text
// operation takes (its length is 0, and it equals nothing, itself included):
// such a path is measured in bytes and compared byte for byte.

/// The url's length in characters, or in bytes when it is not UTF-8.
size_t urlLength(ZelText url)
{
	size_t characters = ZelText_length(url);
	return characters == 0 && url ? strlen(url) : characters;
}

/// Whether `a` and `b` name one movie: equal texts, or the same bytes.
bool sameUrl(ZelText a, ZelText b)
{
	return ZelText_areEqual(a, b) || (a && b && strcmp(a, b) == 0);
}

/// What asking for a movie came to.
enum class Opening
{
	none,        ///< an empty url: nothing was asked
	opened,      ///< a new player plays it
	failed,      ///< it did not open
	failedAgain, ///< it did not open, again, with no movie played since its last failure: a whole lap failed
};

/// Notes that `url` failed (to open, or to load once opened) since a movie last played; true when
/// it had already, with none played between.
bool noteFailure(Record *record, const std::string &url)
{
	if (!record->unopened)
		record->unopened = new std::set<std::string>;
	return !record->unopened->insert(url).second;
}

/// Notes what became of the movie `old` (at `oldUrl`) that is let go: one that loaded played, and
/// a lap starts anew; one whose loading failed failed as one that did not open.
void noteLetGo(Record *record, ZelVideo old, const std::string &oldUrl)
{
	if (ZelVideo_isReady(old))
	{
		delete record->unopened;
		record->unopened = nullptr;
	}
	else if (ZelVideo_isFailed(old))
		noteFailure(record, oldUrl);
}

/// Notes that `url` opened or not (see Opening). One that opens but failed to load last time,
/// with no movie played since, fails again: a lap of movies that all fail is found whether they
/// fail to open or to load.
Opening noteOpening(Record *record, ZelText url, bool opened)
{
	if (opened)
		return record->unopened && record->unopened->count(url) ? Opening::failedAgain : Opening::opened;
	return noteFailure(record, url) ? Opening::failedAgain : Opening::failed;
}

/// Opens the movie at `url` in place of the current one. The end of the
/// movie it replaces (or of one that did not open), fired and not yet handled,
/// is withdrawn through `finished` (when given): the playlist must not move on
/// for a movie that is gone.
Opening setVideoPath(Record *record, ZelText url, ZelVideoPlayFinishedTrigger finished = nullptr)
{
	if (urlLength(url) == 0)
		return Opening::none;
	// A clip change is timed from here: letting the old movie go is part of it.
	ZelPlaybackStatisticsClock::time_point openingStarted = ZelPlaybackStatisticsClock::now();
	zel::video::traceOpening("node-opening", record);
	std::string oldUrl = record->movieUrl ? record->movieUrl : "";
	ZelRetain(url);
	ZelRelease(record->movieUrl);
	record->movieUrl = url;
	if (record->player)
	{
		ZelVideo old = record->player;
		record->player = nullptr;
		// No end from it after this: its delegate goes, and pausing waits for a timer tick reporting one.
		ZelVideo_setPlaybackFinishedDelegate(old, nullptr);
		ZelVideo_pause(old);
		noteLetGo(record, old, oldUrl);
		ZelRelease(old);
	}
	zel::video::traceOpening("node-released", record);
	zelWithdrawTriggerEvents(finished);
	// Frames are handed out on the display's refreshes.
	ZelVideoPlayer::SetRefreshRate(ZelDisplayRefresh_getRate());
	ZelVideo player = zel::video::makePlayer(url, zel::node::video::decoderPreference(record->optimization, record->playbackRate, record->loopType),
		record->playbackRate);
	Opening opening = noteOpening(record, url, player != nullptr);
	if (player && opening == Opening::failedAgain)
	{
		// It would fail to load again: let it go, as one that does not open.
		ZelRetain(player);
		ZelRelease(player);
		player = nullptr;
	}
	if (!player)
	{
		zel::node::video::logUnopenedMovie(url, ZEL_FILE_STEM, "setVideoPath");
		return opening;
	}
	zel::video::traceOpening("node-made", player);
	ZelPlaybackStatistics_movieOpened(player, openingStarted);
	zel::node::video::openedMovie(url);
	ZelRetain(player);
	record->player = player;
	ZelVideo_setPlaybackLooping(player, record->loopType);
	ZelVideo_setPlaybackRate(player, record->playbackRate);
	return opening;
}

/// A movie that did not open ends at once (finished), so that a playlist
/// moves on past it; once a whole lap failed it ends never (unopened with
/// +infinity), and the playlist stops instead of trying the same movies over
/// and over.
void reportUnopened(Opening opening, ZelVideoPlayFinishedTrigger finished, ZelVideoPlayUnopenedTrigger unopened)
{
	if (opening == Opening::failed && finished)
		finished();
	else if (opening == Opening::failedAgain && unopened)
		unopened(INFINITY);
}

/// Gives the triggers to the player as its delegates and plays if the node wants to.
void zel_video_play_resume(Record *record, ZelVideoPlayVideoTrigger video, ZelVideoPlayAudioTrigger audio,
			ZelVideoPlayFinishedTrigger finished)
{
	ZelVideo_setVideoDelegate(record->player, video);
	ZelVideo_setAudioDelegate(record->player, audio);
	ZelVideo_setPlaybackFinishedDelegate(record->player, finished);
	if (record->playing)
		ZelVideo_play(record->player);
}

/// Reopens the current url with a new decoder preference, at the time last decoded.
void reopenWith(Record *record, ZelVideoOptimization optimization, ZelText url, const char *function,
				ZelVideoPlayVideoTrigger video, ZelVideoPlayAudioTrigger audio, ZelVideoPlayFinishedTrigger finished)
{
	double timestamp = ZelVideo_getLastDecodedVideoTimestamp(record->player);
	record->optimization = optimization;
	setVideoPath(record, url);
	seekOpenMovie(record, timestamp, function);
	zel_video_play_resume(record, video, audio, finished);
}

void setRate(Record *record, ZelReal playbackRate)
{
	if (ZelReal_areEqual(playbackRate, record->playbackRate))
		return;
	record->playbackRate = playbackRate;
	ZelVideo_setPlaybackRate(record->player, playbackRate);
}
}

namespace
{
/// The urls that failed to open and were logged.
struct UnopenedMovies
{
	std::mutex mutex;
	std::set<std::string> urls;
};

UnopenedMovies &unopenedMovies()
{
	static UnopenedMovies movies;
	return movies;
}
}

namespace
{
/// The movie a url names, however it is spelt (a path, or a URL of it): its canonical URL.
std::string movieKey(ZelText url)
{
	ZelUrl normal = ZelUrl_normalize(url ? url : "", 0);
	ZelRetain(normal);
	std::string key = normal ? normal : "";
	ZelRelease(normal);
	return key;
}
}

void zel::node::video::logUnopenedMovie(ZelText url, const char *fileStem, const char *function)
{
	UnopenedMovies &movies = unopenedMovies();
	{
		std::lock_guard<std::mutex> lock(movies.mutex);
		if (!movies.urls.insert(movieKey(url)).second)
			return;
	}
	ZelLog(ZelLog_moduleName(), fileStem, __LINE__, function, "Error: Couldn't open the movie \"%s\".", url ? url : "");
}

void zel::node::video::openedMovie(ZelText url)
{
	UnopenedMovies &movies = unopenedMovies();
	std::string key = movieKey(url);
	std::lock_guard<std::mutex> lock(movies.mutex);
	movies.urls.erase(key);
}

ZelVideoOptimization zel::node::video::decoderPreference(ZelVideoOptimization optimization, ZelReal playbackRate,
														 ZelLoopType loop)
{
	if (optimization != ZelVideoOptimization_Auto)
		return optimization;
	return playbackRate < 0 || loop == ZelLoopType_Mirror ? ZelVideoOptimization_Random : ZelVideoOptimization_Forward;
}

/// Folds `seconds` into the movie, seeks there and turns the rate round on a
/// mirrored pass that runs backwards.
static void zel_video_play_setTime(Record *record, ZelReal seconds)
{
	double time = zel::node::video::finiteSeconds(seconds);
	// The duration waits for a new movie to be ready, and this event holds its
	// locks meanwhile: it is asked for only when folding needs it. Without a
	// loop a time stays as it is, and the start is the start of every pass.
	bool folds = record->loopType != ZelLoopType_None && time != 0;
	double duration = folds ? zel::node::video::finiteSeconds(ZelVideo_getDuration(record->player)) : 0;
	int32_t direction = 1;
	double folded = zel::node::video::finiteSeconds(ZelVideo_validateTimestamp(time, duration, record->loopType, &direction));
	record->lastSetTime = folded;
	seekOpenMovie(record, folded, "zel_video_play_setTime");
	ZelVideo_setPlaybackRate(record->player, record->playbackRate * direction);
}

extern "C" void *zel_video_play__nodeInstanceInit(ZelText url, ZelLoopType loop, ZelReal playbackRate, ZelReal setTime,
												  ZelVideoOptimization optimization)
{
	Record *record = zel::node::newInstanceBlock<Record>("zel.video.play", 127, "instance");
	record->playbackRate = playbackRate;
	record->optimization = optimization;
	record->loopType = loop;
	setVideoPath(record, url);
	zel_video_play_setTime(record, setTime);
	return record;
}

extern "C" void zel_video_play__nodeInstanceTriggerStart(void **slot, ZelVideoPlayVideoTrigger decodedVideo,
														 ZelVideoPlayAudioTrigger decodedAudio,
														 ZelVideoPlayFinishedTrigger finishedPlayback,
														 ZelVideoPlayUnopenedTrigger)
{
	Record *record = zel::node::blockIn<Record>(slot);
	if (!record)
		return;
	record->triggersRunning = true;
	zel_video_play_resume(record, decodedVideo, decodedAudio, finishedPlayback);
}

extern "C" void zel_video_play__nodeInstanceEvent(void **slot, bool play, bool pause, ZelReal setTime, bool setTimeEvent,
												  ZelText url, bool urlEvent, ZelLoopType loop, ZelReal playbackRate,
												  ZelVideoOptimization optimization, bool optimizationEvent,
												  ZelVideoPlayVideoTrigger decodedVideo,
												  ZelVideoPlayAudioTrigger decodedAudio,
												  ZelVideoPlayFinishedTrigger finishedPlayback,
												  ZelVideoPlayUnopenedTrigger unopened)
{
	Record *record = zel::node::blockIn<Record>(slot);
	if (!record || !record->triggersRunning)
		return;
	// A new movie is opened with the loop type and rate stored before this event.
	Opening opening = urlEvent ? setVideoPath(record, url, finishedPlayback) : Opening::none;
	if (opening == Opening::opened)
	{
		zel_video_play_setTime(record, setTime);
		zel_video_play_resume(record, decodedVideo, decodedAudio, finishedPlayback);
	}
	reportUnopened(opening, finishedPlayback, unopened);
	if (optimizationEvent)
		reopenWith(record, optimization, url, "nodeInstanceEvent", decodedVideo, decodedAudio, finishedPlayback);
	record->loopType = loop;
	if (setTimeEvent && !urlEvent && record->player)
	{
		zel_video_play_setTime(record, setTime);
		if (record->playing && !ZelVideo_isPlaying(record->player))
			ZelVideo_play(record->player);
	}
	// The player may have stopped by itself at the end of a movie that does not loop: play starts it again.
	if (play && (!record->playing || !ZelVideo_isPlaying(record->player)))
	{
		record->playing = true;
		ZelVideo_play(record->player);
	}
	if (pause && record->playing)
	{
		record->playing = false;
		ZelVideo_pause(record->player);
	}
	ZelVideo_setPlaybackLooping(record->player, loop);
	setRate(record, playbackRate);
}

extern "C" void zel_video_play__nodeInstanceTriggerUpdate(void **slot, ZelText url, ZelLoopType loop,
														  ZelReal playbackRate, ZelReal setTime,
														  ZelVideoOptimization optimization,
														  ZelVideoPlayVideoTrigger decodedVideo,
														  ZelVideoPlayAudioTrigger decodedAudio,
														  ZelVideoPlayFinishedTrigger finishedPlayback,
														  ZelVideoPlayUnopenedTrigger unopened)
{
	Record *record = zel::node::blockIn<Record>(slot);
	if (!record)
		return;
	// Between trigger stop and the next trigger start a value set from outside
	// is only stored: reopening would hand the triggers to a new player and play.
	if (optimization != record->optimization)
	{
		if (record->triggersRunning)
			reopenWith(record, optimization, url, "nodeInstanceTriggerUpdate", decodedVideo, decodedAudio,
					   finishedPlayback);
		else
			record->optimization = optimization;
	}
	bool newUrl = record->triggersRunning && urlLength(url) >= 3 && !sameUrl(url, record->movieUrl);
	Opening opening = newUrl ? setVideoPath(record, url, finishedPlayback) : Opening::none;
	if (opening == Opening::opened)
	{
		zel_video_play_setTime(record, setTime);
		zel_video_play_resume(record, decodedVideo, decodedAudio, finishedPlayback);
	}
	reportUnopened(opening, finishedPlayback, unopened);
	record->loopType = loop;
	ZelVideo_setPlaybackLooping(record->player, loop);
	setRate(record, playbackRate);
	if (!newUrl && !ZelReal_areEqual(setTime, record->lastSetTime))
		zel_video_play_setTime(record, setTime);
}

extern "C" void zel_video_play__nodeInstanceTriggerStop(void **slot)
{
	Record *record = zel::node::blockIn<Record>(slot);
	if (!record)
		return;
	// The playing wish stays: the next trigger start plays again.
	if (record->playing || ZelVideo_isPlaying(record->player))
		ZelVideo_pause(record->player);
	ZelVideo_setVideoDelegate(record->player, nullptr);
	ZelVideo_setAudioDelegate(record->player, nullptr);
	ZelVideo_setPlaybackFinishedDelegate(record->player, nullptr);
	record->triggersRunning = false;
}

extern "C" void zel_video_play__nodeInstanceFini(void **slot)
{
	Record *record = zel::node::blockIn<Record>(slot);
	if (!record)
		return;
	if (ZelVideo player = record->player)
	{
		record->player = nullptr;
		ZelRelease(player);
	}
	if (ZelText url = record->movieUrl)
	{
		record->movieUrl = nullptr;
		ZelRelease(url);
	}
	delete record->unopened;
	record->unopened = nullptr;
}
