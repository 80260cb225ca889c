#include "ZelVideoPlayer.h"

#include "ZelAudio.h"
#include "ZelAudioSamples.h"
#include "ZelAvDecoder.h"
#include "ZelFfmpegDecoder.h"
#include "ZelHeap.h"
#include "ZelList_ZelAudioSamples.h"
#include "ZelModuleLog.h"
#include "ZelOpeningTrace.h"
#include "ZelPlaybackStatistics.h"
#include "ZelReal.h"
#include "ZelTypeConvention.h"
#include "ZelUrl.h"

#include <chrono>
#include <cmath>
#include <thread>

#define ZEL_LOG_AS(function, ...) ZelLog(ZelLog_moduleName(), ZEL_FILE_STEM, __LINE__, function, __VA_ARGS__)

/// One one-shot timer of a run; `stopping` is set before the source is cancelled,
/// so a tick waiting for the decoder mutex can give up instead of deadlocking.
struct ZelVideoPlayer::Timer
{
	ZelDispatchTimer source = nullptr;
	ZelDispatchSemaphore stopped = nullptr;
	std::atomic<bool> stopping{false};
};

/// The way into the player for ready reports: closed (player NULL) before the player goes.
struct ZelVideoPlayer::Gate
{
	std::mutex mutex;
	ZelVideoPlayer *player = nullptr;
	void (*handler)(ZelVideoPlayer *player, uint64_t generation, bool ready) = nullptr;
};

namespace
{
constexpr double readinessSeconds = 10.;
std::atomic<double> openingTimeout{10.};
std::atomic<double> refreshRate{60.};
/// How far a video tick may run behind its refresh before it goes on from the refresh at hand.
constexpr double catchUpSeconds = 0.25;
/// A frame this close to a refresh (in refreshes) counts as on it: timestamps are rounded.
constexpr double onRefresh = 1e-3;
/// How often a sounding run compares its pictures with its sound's latency,
/// how far off it lets them be, and how far it moves them at a look.
constexpr double latencyLookSeconds = 0.25;
constexpr double latencyFollowedWithin = 0.003;
constexpr double latencyStepSeconds = 0.003;

/// Nanoseconds as a signed count: truncated toward zero, saturated, NaN as 0.
int64_t nanoseconds(double seconds)
{
	return zel::type::saturateToInt64(seconds * 1e9);
}

double keptAwayFromZero(double rate)
{
	if (std::isnan(rate))
		return 0.00001;
	return rate < 0 ? std::min(rate, -0.00001) : std::max(rate, 0.00001);
}
}

void ZelVideoPlayer::SetOpeningTimeout(double seconds)
{
	openingTimeout = seconds;
}

void ZelVideoPlayer::SetRefreshRate(double hertz)
{
	refreshRate = hertz > 0 && std::isfinite(hertz) ? hertz : 60.;
}

ZelVideoPlayer::ZelVideoPlayer(ZelText url, ZelVideoOptimization optimization)
	: videoTimer(std::make_unique<Timer>())
	, audioTimer(std::make_unique<Timer>())
	, preferFfmpeg(optimization == ZelVideoOptimization_Random)
	, gate(std::make_shared<Gate>())
{
	videoPath = ZelUrl_normalize(url, 0);
	ZelRetain(videoPath);
	gate->player = this;
	gate->handler = [](ZelVideoPlayer *player, uint64_t generation, bool ready) {
		std::lock_guard lock(player->decoderMutex);
		if (generation == player->decoderGeneration)
			player->readyLocked(ready);
	};
}

ZelVideoPlayer *ZelVideoPlayer::Create(ZelText url, ZelVideoOptimization optimization, double openingRate)
{
	return CreateWithDecoders(url, optimization, [](const char *path) -> ZelVideoDecoder * { return ZelFfmpegDecoder::Create(path); },
		[openingRate](const char *path) -> ZelVideoDecoder * { return ZelAvDecoder::Create(path, openingRate); });
}

ZelVideoPlayer *ZelVideoPlayer::CreateWithDecoders(ZelText url, ZelVideoOptimization optimization,
	const DecoderFactory &ffmpeg, const DecoderFactory &platform)
{
	if (!url || !*url)
		return nullptr;
	auto *player = new ZelVideoPlayer(url, optimization);
	player->ffmpegFactory = ffmpeg;
	// Without a platform decoder in this build, FFmpeg is the first choice for every movie.
	bool ffmpegFirst = player->preferFfmpeg || !platform;
	const DecoderFactory &first = ffmpegFirst ? ffmpeg : platform;
	const DecoderFactory &other = ffmpegFirst ? platform : ffmpeg;
	ZelVideoDecoder *firstDecoder = first ? first(player->videoPath) : nullptr;
	if (firstDecoder && firstDecoder->CanPlayAudio())
	{
		player->decoder = firstDecoder;
		ZEL_LOG_AS("Create", ffmpegFirst ? "Using first choice video decoder FFmpeg" : "Using first choice video decoder AVFoundation");
	}
	else
	{
		ZelVideoDecoder *otherDecoder = other ? other(player->videoPath) : nullptr;
		if (otherDecoder && (!firstDecoder || otherDecoder->CanPlayAudio()))
		{
			delete firstDecoder;
			player->decoder = otherDecoder;
			ZEL_LOG_AS("Create", ffmpegFirst ? "Using AvFoundation video decoder despite optimization preference." : "Using FFmpeg video decoder despite optimization preference.");
		}
		else if (!firstDecoder && !otherDecoder)
		{
			ZEL_LOG_AS("Create", "AVFoundation and FFmpeg video decoders failed to open the movie.");
			player->failedLoading = true;
		}
		else
		{
			player->decoder = firstDecoder;
			delete otherDecoder;
		}
	}
	if (!player->decoder)
	{
		player->Destroy();
		return nullptr;
	}
	player->wire(player->decoder);
	// A decoder that finished loading while it was made is ready now: it gets
	// what its report would have given it (the platform decoder, for one,
	// plays no sound until it is told its rate). The report itself, when it
	// comes, then finds the player ready and changes nothing. Once wired, the
	// report may already be swapping the decoder on a pool thread, so the
	// decoder is read under the lock.
	{
		std::lock_guard lock(player->decoderMutex);
		if (player->decoder && player->decoder->IsReady())
			player->readyLocked(true);
	}
	return player;
}

void ZelVideoPlayer::wire(ZelVideoDecoder *newDecoder)
{
	decoder = newDecoder;
	decoder->delegate = this;
	decoder->onPlaybackReady = &ZelVideoPlayer::OnDecoderPlaybackReady;
	uint64_t generation = ++decoderGeneration;
	std::shared_ptr<Gate> gateRef = gate;
	decoder->SetReadySink([gateRef, generation](bool ready) {
		std::lock_guard lock(gateRef->mutex);
		if (gateRef->player)
			gateRef->handler(gateRef->player, generation, ready);
	});
}

bool ZelVideoPlayer::waitForReadiness(double seconds)
{
	std::unique_lock lock(readinessMutex);
	auto settled = [this] { return isReady || failedLoading; };
	if (!(seconds > 0))
		return isReady;
	if (seconds < readinessSeconds * 1e6)
		readinessChanged.wait_for(lock, std::chrono::duration<double>(seconds), settled);
	else
		readinessChanged.wait(lock, settled);
	return isReady;
}

void ZelVideoPlayer::giveUpWaiting()
{
	failedLoading = true;
	readinessSettled();
}

void ZelVideoPlayer::SetFinishedDelegate(ZelFinishedDelegate delegate)
{
	finishedDelegate = delegate;
	reportFailedLoading();
}

void ZelVideoPlayer::reportFailedLoading()
{
	// Both sides store before they look (the failure, the delegate): one of them sees the other's store.
	if (!failedLoading)
		return;
	ZelFinishedDelegate delegate = finishedDelegate;
	if (delegate && !failedLoadingReported.exchange(true))
		delegate();
}

void ZelVideoPlayer::readinessSettled()
{
	// Taking the mutex orders this after a waiter's check of the flags: no wake-up is lost.
	{
		std::lock_guard lock(readinessMutex);
	}
	readinessChanged.notify_all();
}

void ZelVideoPlayer::Destroy()
{
	if (!waitForReadiness(openingTimeout))
		giveUpWaiting();
	{
		// From here no ready report reaches this player.
		std::lock_guard lock(gate->mutex);
		gate->player = nullptr;
	}
	delete this;
}

ZelVideoPlayer::~ZelVideoPlayer()
{
	std::lock_guard lock(decoderMutex);
	_Pause();
	delete decoder;
	decoder = nullptr;
	ZelRelease(videoPath);
	setPendingVideoFrame({nullptr, -1, 0});
	if (pendingAudioFrame.channels)
		ZelList_ZelAudioSamples_release(pendingAudioFrame.channels);
	pendingAudioFrame = {nullptr, -1};
}

// Readiness -----------------------------------------------------------------------------

void ZelVideoPlayer::OnDecoderPlaybackReady(bool ready)
{
	std::lock_guard lock(decoderMutex);
	readyLocked(ready);
}

void ZelVideoPlayer::readyLocked(bool ready)
{
	if (isReady || !decoder)
		return;  // the stored requests were applied already, or the player gave up
	if (ready)
	{
		if (!decoder->CanPlayAudio() && !preferFfmpeg && ffmpegFactory)
		{
			ZelVideoDecoder *ffmpeg = ffmpegFactory(videoPath);
			if (ffmpeg && ffmpeg->CanPlayAudio())
			{
				delete decoder;
				wire(ffmpeg);
			}
			else
				delete ffmpeg;
			if (!decoder->IsReady())
				return;
		}
		applyStoredRequests();
	}
	else if (preferFfmpeg)
	{
		ZEL_LOG_AS("OnDecoderPlaybackReady", "Both AvFoundation and FFmpeg failed to load this video.  Try using a different video or audio codec.");
		failedLoading = true;
		readinessSettled();
		reportFailedLoading();
	}
	else
	{
		delete decoder;
		decoder = nullptr;
		ZelVideoDecoder *ffmpeg = ffmpegFactory ? ffmpegFactory(videoPath) : nullptr;
		if (ffmpeg)
		{
			wire(ffmpeg);
			applyStoredRequests();
			ZEL_LOG_AS("OnDecoderPlaybackReady", "On second thought, AVFoundation decided it couldn't play this video.  Fell back on FFmpeg successfully.");
		}
		else
		{
			ZEL_LOG_AS("OnDecoderPlaybackReady", "Both AvFoundation and FFmpeg failed to load this video.  Try using a different video or audio codec.");
			failedLoading = true;
			readinessSettled();
			reportFailedLoading();
		}
	}
}

void ZelVideoPlayer::applyStoredRequests()
{
	_SetPlaybackRate(rateOnReady);
	if (seekOnReady > -1 && !_Seek(seekOnReady))
		ZEL_LOG_AS("OnDecoderPlaybackReady", "Error: Couldn't seek.");
	zel::video::traceOpening("ready", this);
	if (playOnReady)
		_Play(ZelDispatch_now());
	isReady = true;
	readinessSettled();
}

// Requests ------------------------------------------------------------------------------

void ZelVideoPlayer::Play()
{
	std::lock_guard lock(decoderMutex);
	if (!isReady)
		playOnReady = true;
	else if (!isPlaying)
		_Play(ZelDispatch_now());
}

void ZelVideoPlayer::Pause()
{
	std::lock_guard lock(decoderMutex);
	if (isReady)
		_Pause();
}

void ZelVideoPlayer::SetPlaybackRate(double rate)
{
	std::lock_guard lock(decoderMutex);
	requestedPlaybackRate = rate;
	if (!isReady)
		rateOnReady = rate;
	else
		_SetPlaybackRate(rate);
}

bool ZelVideoPlayer::Seek(double second)
{
	std::lock_guard lock(decoderMutex);
	if (!isReady)
	{
		seekOnReady = second;
		return false;
	}
	return _Seek(second);
}

double ZelVideoPlayer::GetDuration()
{
	if (!waitForReadiness(readinessSeconds))
		giveUpWaiting();
	std::lock_guard lock(decoderMutex);
	return failedLoading || !decoder ? 0 : decoder->GetDuration();
}

uint32_t ZelVideoPlayer::GetAudioChannels()
{
	if (!waitForReadiness(readinessSeconds))
		giveUpWaiting();
	std::lock_guard lock(decoderMutex);
	return failedLoading || !decoder ? 0 : decoder->GetAudioChannelCount();
}

// Runs and timers ----------------------------------------------------------------------

ZelDispatchTime ZelVideoPlayer::picturesStartFor(ZelDispatchTime start)
{
	bool sounds = ZelReal_areEqual(playbackRate, 1.0) && audioDelegate.load() && decoder->CanPlayAudio() && decoder->GetAudioChannelCount() > 0;
	runSounds = sounds;
	nextLatencyLook = ZelDispatch_time(start, nanoseconds(latencyLookSeconds));
	double lag = sounds ? zel::audio::soundLatency() : 0;
	return lag > 0 ? ZelDispatch_time(start, nanoseconds(lag)) : start;
}

void ZelVideoPlayer::followSoundLatency()
{
	ZelDispatchTime now = ZelDispatch_now();
	if (!runSounds || now < nextLatencyLook)
		return;
	nextLatencyLook = ZelDispatch_time(now, nanoseconds(latencyLookSeconds));
	if (!audioDelegate.load())
		return;
	ZelDispatchTime wanted = ZelDispatch_time(playbackStartTime, nanoseconds(zel::audio::soundLatency()));
	ZelDispatchTime current = videoStartTime;
	double off = double(int64_t(wanted - current)) / 1e9;
	if (std::fabs(off) < latencyFollowedWithin)
		return;
	// A step at a time: a picture a few milliseconds early or late is not seen.
	double step = std::clamp(off, -latencyStepSeconds, latencyStepSeconds);
	videoStartTime = ZelDispatchTime(int64_t(current) + int64_t(step * 1e9));
	if (ZelIsDebugEnabled() && std::fabs(off) > latencyStepSeconds)
		ZEL_LOG("The pictures move %+.1f ms to their sound (%.1f ms off)", step * 1e3, off * 1e3);
}

void ZelVideoPlayer::_Play(ZelDispatchTime start)
{
	stopTimer(*videoTimer);
	stopTimer(*audioTimer);
	isPlaying = true;
	endDue = false;
	playbackStartTime = start;
	videoStartTime = picturesStartFor(start);
	playbackStartTimestamp = decoder->GetLastDecodedVideoTimeStamp();
	currentTimestamp = playbackStartTimestamp.load();
	refreshSeconds = 1. / refreshRate;
	pendingRefresh = 0;
	servedRefresh = -1;
	startTimer(*videoTimer, start, &ZelVideoPlayer::sendVideoFrame);
	startTimer(*audioTimer, start, &ZelVideoPlayer::sendAudioFrame);
}

void ZelVideoPlayer::_Pause()
{
	isPlaying = false;
	stopTimer(*videoTimer);
	stopTimer(*audioTimer);
}

void ZelVideoPlayer::startTimer(Timer &timer, ZelDispatchTime start, void (ZelVideoPlayer::*tick)())
{
	timer.stopping = false;
	timer.stopped = ZelDispatchSemaphore_create(0);
	timer.source = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(ZelDispatchPriority_High));
	ZelDispatchTimer_setEventHandler(timer.source, [this, tick] { (this->*tick)(); });
	ZelDispatchSemaphore semaphore = timer.stopped;
	ZelDispatchTimer_setCancelHandler(timer.source, [semaphore] { ZelDispatchSemaphore_signal(semaphore); });
	ZelDispatchTimer_setTimer(timer.source, start, 0, 0);
	ZelDispatchTimer_resume(timer.source);
}

void ZelVideoPlayer::stopTimer(Timer &timer)
{
	if (!timer.source)
		return;
	timer.stopping = true;
	ZelDispatchTimer_cancel(timer.source);
	ZelDispatchSemaphore_wait(timer.stopped, ZelDispatchTimeForever);
	ZelDispatch_release(timer.source);
	ZelDispatch_release(timer.stopped);
	timer.source = nullptr;
	timer.stopped = nullptr;
}

void ZelVideoPlayer::setPendingVideoFrame(ZelVideoFrame frame)
{
	ZelVideoFrame old;
	{
		std::lock_guard lock(frameMutex);
		old = pendingVideoFrame;
		pendingVideoFrame = frame;
	}
	if (old.image)
		ZelRelease(old.image);
}

ZelVideoFrame ZelVideoPlayer::copyPendingVideoFrame()
{
	std::lock_guard lock(frameMutex);
	if (pendingVideoFrame.image)
		ZelRetain(pendingVideoFrame.image);
	return pendingVideoFrame;
}

void ZelVideoPlayer::sendVideoFrame()
{
	ZelVideoFrame sent;
	{
		std::lock_guard lock(frameMutex);
		sent = pendingVideoFrame;
		pendingVideoFrame = {nullptr, -1, 0};
	}
	bool handedOut = sent.image != nullptr;
	if (sent.image)
	{
		if (ZelVideoDelegate delegate = videoDelegate)
		{
			if (!lastVideoSentTime)
				zel::video::traceOpening("first-delivered", this);
			lastVideoSentTime = ZelDispatch_now();
			ZelPlaybackStatistics_frameDelivered(this, sent.image, sent.timestamp);
			delegate(sent);
		}
		ZelRelease(sent.image);
		servedRefresh = pendingRefresh;
	}
	followSoundLatency();

	ZelVideoFrame next{nullptr, -1, 0};
	double delay = 0;
	if (endDue)
	{
		// The last frame has had its time: the movie ends now.
		endDue = false;
		if (!isPlaying || !endOfPlayback())
			return;
		delay = 0;
	}
	else
	{
		double peeked;
		bool decoded;
		if (decoder->PeekVideoFrameTime(&peeked))
			decoded = nextFrameForRefresh(peeked, &next, &delay);
		else
		{
			decoded = decoder->NextVideoFrame(&next) && next.image;
			delay = (next.timestamp - playbackStartTimestamp) / playbackRate;
		}
		if (decoded)
		{
			if (!lastVideoSentTime)
				zel::video::traceOpening("first-decoded", this);
			setPendingVideoFrame(next);
			lastFrameDelta = next.timestamp - currentTimestamp;
			currentTimestamp = next.timestamp;
		}
		else if (handedOut && sent.duration > 0)
		{
			if (next.image)
				ZelRelease(next.image);
			if (!isPlaying)
				return;
			// The frame just handed out was the last: it shows for its duration before
			// the movie ends (ending at once would take it off the screen at once, and
			// the next movie's first frame would meet it still on its way there).
			endDue = true;
			delay = (sent.timestamp - playbackStartTimestamp) / playbackRate + sent.duration / std::fabs(playbackRate);
		}
		else
		{
			if (next.image)
				ZelRelease(next.image);
			if (!isPlaying || !endOfPlayback())
				return;
			delay = 0;
		}
	}
	if (isPlaying && std::fabs(playbackRate) > 0.0001)
	{
		decodeAheadUntil(delay);
		ZelDispatchTimer_setTimer(videoTimer->source, ZelDispatch_time(videoStartTime, nanoseconds(delay)), 0, 0);
	}
}

void ZelVideoPlayer::decodeAheadUntil(double due)
{
	// Room for the tick to be on time: the decoder declines a decoding it expects to take longer than what is left.
	constexpr double margin = 0.003;
	while (!videoTimer->stopping)
	{
		double left = due - margin - double(int64_t(ZelDispatch_now() - videoStartTime)) / 1e9;
		if (!(left > 0) || !decoder->DecodeAhead(left))
			break;
	}
}

bool ZelVideoPlayer::nextFrameForRefresh(double peeked, ZelVideoFrame *next, double *delay)
{
	double rate = playbackRate;
	double step = refreshSeconds;
	// The first refresh at or after the next frame's presentation time, and after the one served last.
	double refresh = std::max(std::ceil((peeked - playbackStartTimestamp) / rate / step - onRefresh), servedRefresh + 1);
	double elapsed = double(int64_t(ZelDispatch_now() - videoStartTime)) / 1e9;
	if (elapsed - refresh * step > catchUpSeconds)
		refresh = std::ceil(elapsed / step - onRefresh);
	// Every frame followed by one that also starts by that refresh would never be seen.
	uint64_t passed = decoder->PassOverVideoFrames(playbackStartTimestamp + (refresh + onRefresh) * step * rate);
	if (passed)
		ZelPlaybackStatistics_framesSkipped(passed);
	if (!decoder->NextVideoFrame(next) || !next->image)
		return false;
	pendingRefresh = refresh;
	*delay = refresh * step;
	return true;
}

bool ZelVideoPlayer::endOfPlayback()
{
	// A stop of this timer (under the mutex) waits for this tick: give up rather than wait for the mutex.
	while (!decoderMutex.try_lock())
	{
		if (videoTimer->stopping)
			return false;
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
	std::lock_guard lock(decoderMutex, std::adopt_lock);
	if (videoTimer->stopping || !isPlaying)
		return false;
	ZelLoopType looping = loop;
	// A run that does not go on is over before anyone hears of its end: whoever
	// is told (and plays again on it) must not find it still playing.
	if (looping != ZelLoopType_Loop && looping != ZelLoopType_Mirror)
		isPlaying = false;
	if (ZelFinishedDelegate delegate = finishedDelegate)
		if (!(playbackRate < 0 && playbackStartTimestamp == 0))
			delegate();
	switch (looping)
	{
		case ZelLoopType_Loop:
			stopTimer(*audioTimer);
			if (!ZelReal_areEqual(playbackRate, requestedPlaybackRate))
			{
				playbackRate = keptAwayFromZero(requestedPlaybackRate);
				decoder->SetPlaybackRate(requestedPlaybackRate);
			}
			decoder->SeekToSecond(playbackRate > 0 ? 0 : decoder->GetDuration(), nullptr);
			break;
		case ZelLoopType_Mirror:
			stopTimer(*audioTimer);
			playbackRate = -playbackRate;
			decoder->SetPlaybackRate(playbackRate);
			break;
		default:
			return false;
	}
	playbackStartTime = ZelDispatch_now();
	videoStartTime = picturesStartFor(playbackStartTime);
	playbackStartTimestamp = decoder->GetLastDecodedVideoTimeStamp();
	currentTimestamp = playbackStartTimestamp.load();
	pendingRefresh = 0;
	servedRefresh = -1;
	startTimer(*audioTimer, playbackStartTime, &ZelVideoPlayer::sendAudioFrame);
	return true;
}

void ZelVideoPlayer::sendAudioFrame()
{
	// A frame whose time has already come is sent here and now rather than
	// through the timer, which would fire at once: sound decoded in buffers
	// longer than a frame gives every frame of a buffer that buffer's time,
	// so most buffers end in a frame that is due as soon as the one before
	// it, and each such fire woke the timer's thread and a pool thread. A
	// few at most, so that a run far behind its time still goes through the
	// timer's queue now and then.
	//
	// The frames are decoded and the timer set for the next one before the
	// frames due now go out, so that sending them is the last thing this
	// block does: the events they fire then run on this thread once the
	// block returns instead of waking others (the sound goes out later by a
	// decoding or two of a frame, tens of microseconds, against the buffers
	// the mixer holds).
	constexpr int sentAtOnce = 8;
	ZelAudioFrame due[sentAtOnce];
	int dueCount = 0;
	for (;;)
	{
		if (pendingAudioFrame.channels)
			due[dueCount++] = pendingAudioFrame;
		pendingAudioFrame = {nullptr, -1};
		ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
		ZelList_ZelAudioSamples_retain(channels);
		ZelAudioFrame next{channels, 0};
		if (!decoder->NextAudioFrame(&next))
		{
			ZelList_ZelAudioSamples_release(channels);
			break;
		}
		pendingAudioFrame = next;
		double delay = (next.timestamp - playbackStartTimestamp) / playbackRate;
		ZelDispatchTime nextDue = ZelDispatch_time(playbackStartTime, nanoseconds(delay));
		if (audioTimer->stopping || dueCount == sentAtOnce || nextDue > ZelDispatch_now())
		{
			ZelDispatchTimer_setTimer(audioTimer->source, nextDue, 0, 0);
			break;
		}
	}
	zel::dispatch::ReturningSoon last;
	for (int i = 0; i < dueCount; ++i)
	{
		ZelAudioDelegate delegate = audioDelegate;
		if (delegate && ZelListGetCount_ZelAudioSamples(due[i].channels) > 0)
			delegate(due[i].channels);
		ZelList_ZelAudioSamples_release(due[i].channels);
	}
}

// Rate and position ---------------------------------------------------------------------

void ZelVideoPlayer::_SetPlaybackRate(double rate)
{
	bool wasPlaying = isPlaying;
	if (wasPlaying)
		_Pause();
	playbackRate = keptAwayFromZero(rate);
	decoder->SetPlaybackRate(rate);
	if (!wasPlaying)
		return;
	ZelDispatchTime now = ZelDispatch_now();
	if (!lastVideoSentTime)
	{
		_Play(now);
		return;
	}
	int64_t interval = ZelVideoDecoder_frameInterval(decoder->GetFrameRate(), playbackRate);
	int64_t d = playbackRate < 0 ? -interval : interval;
	uint64_t e = now - lastVideoSentTime;
	// Compared as unsigned values, as times are: for a negative d the elapsed time is always taken off.
	uint64_t subtrahend = e < static_cast<uint64_t>(d) ? e : static_cast<uint64_t>(d);
	_Play(ZelDispatch_time(now, d) - subtrahend);
}

bool ZelVideoPlayer::_Seek(double second)
{
	if (isPlaying)
	{
		_Pause();
		if (!decoder->SeekToSecond(second, nullptr))
			return false;
		lastVideoSentTime = 0;
		_Play(ZelDispatch_now());
		return true;
	}
	ZelVideoFrame frame{nullptr, -1, 0};
	if (!decoder->SeekToSecond(second, &frame))
	{
		if (frame.image)
			ZelRelease(frame.image);
		return false;
	}
	// A run that ended by itself may leave spent timers: stop them before touching the pending audio.
	stopTimer(*videoTimer);
	stopTimer(*audioTimer);
	if (pendingAudioFrame.channels)
		ZelList_ZelAudioSamples_release(pendingAudioFrame.channels);
	pendingAudioFrame = {nullptr, -1};
	setPendingVideoFrame(frame);
	return true;
}

// Stepping and frames -----------------------------------------------------------------

bool ZelVideoPlayer::NextVideoFrame(ZelVideoFrame *frame)
{
	if (!frame || isPlaying || !isReady || !decoder)
		return false;
	return decoder->NextVideoFrame(frame);
}

bool ZelVideoPlayer::NextAudioFrame(ZelAudioFrame *frame)
{
	if (!frame || isPlaying || !isReady || !decoder)
		return false;
	return decoder->NextAudioFrame(frame);
}

bool ZelVideoPlayer::GetCurrentVideoFrame(ZelVideoFrame *frame)
{
	if (!frame)
		return false;
	*frame = copyPendingVideoFrame();
	return frame->image != nullptr;
}

bool ZelVideoPlayer::GetVideoFrameAtSecond(double second, ZelVideoFrame *frame)
{
	if (!frame || !decoder)
		return false;
	const double tolerance = 0.0001;
	double frameDuration = 1. / decoder->GetFrameRate();
	double duration = GetDuration();
	double target = std::isnan(duration) ? second : std::max(std::min(second, duration), 0.);

	auto stepInto = [&]() {
		ZelVideoFrame next{nullptr, -1, 0};
		if (!NextVideoFrame(&next))
		{
			if (next.image)
				ZelRelease(next.image);
			return false;
		}
		setPendingVideoFrame(next);
		return true;
	};

	ZelVideoFrame pending = copyPendingVideoFrame();
	if (pending.image)
	{
		ZelRelease(pending.image);
		double p = pending.timestamp, q = pending.duration;
		if ((p < target + tolerance && p + q > target + tolerance) || (ZelReal_areEqual(p + q, duration) && ZelReal_areEqual(target, duration)))
		{
			*frame = copyPendingVideoFrame();
			return true;
		}
		if (std::fabs(target - p) < 5 * frameDuration && (target - p > 0) == (playbackRate > 0))
			for (int i = 0; i < 5 && stepInto(); ++i)
			{
				ZelVideoFrame now = copyPendingVideoFrame();
				if (now.image)
					ZelRelease(now.image);
				if (now.timestamp + now.duration > target + tolerance)
				{
					*frame = copyPendingVideoFrame();
					return true;
				}
			}
	}

	bool result;
	if (target > duration - 0.5 && playbackRate > 0)
	{
		result = Seek(duration - 0.5);
		for (;;)
		{
			ZelVideoFrame now = copyPendingVideoFrame();
			if (now.image)
				ZelRelease(now.image);
			if (!(target + tolerance > now.timestamp + now.duration) || !stepInto())
				break;
		}
	}
	else
		result = Seek(target);
	*frame = copyPendingVideoFrame();
	return result;
}

// The handle interface ------------------------------------------------------------------

extern "C" {

ZelVideo ZelVideo_make(ZelText url, ZelVideoOptimization optimization)
{
	return zel::video::makePlayer(url, optimization, 1);
}

void ZelVideo_free(void *player)
{
	if (player)
		static_cast<ZelVideoPlayer *>(player)->Destroy();
}

void ZelVideo_setVideoDelegate(ZelVideo player, ZelVideoDelegate delegate)
{
	if (player)
		player->SetVideoDelegate(delegate);
}

void ZelVideo_setAudioDelegate(ZelVideo player, ZelAudioDelegate delegate)
{
	if (player)
		player->SetAudioDelegate(delegate);
}

void ZelVideo_setPlaybackFinishedDelegate(ZelVideo player, ZelFinishedDelegate delegate)
{
	if (player)
		player->SetFinishedDelegate(delegate);
}

bool ZelVideo_isFailed(ZelVideo player)
{
	return player && player->IsFailed();
}

void ZelVideo_play(ZelVideo player)
{
	if (player)
		player->Play();
}

void ZelVideo_pause(ZelVideo player)
{
	if (player)
		player->Pause();
}

bool ZelVideo_seekToSecond(ZelVideo player, double second)
{
	return player ? player->Seek(second) : false;
}

double ZelVideo_getDuration(ZelVideo player)
{
	return player ? player->GetDuration() : 0;
}

void ZelVideo_setPlaybackLooping(ZelVideo player, ZelLoopType loop)
{
	if (player)
		player->SetLoop(loop);
}

void ZelVideo_setPlaybackRate(ZelVideo player, double rate)
{
	if (player)
		player->SetPlaybackRate(rate);
}

double ZelVideo_getLastDecodedVideoTimestamp(ZelVideo player)
{
	return player ? player->GetCurrentTimestamp() : 0;
}

bool ZelVideo_isPlaying(ZelVideo player)
{
	return player ? player->IsPlaying() : false;
}

double ZelVideo_getLastFrameDelta(ZelVideo player)
{
	return player ? player->GetLastFrameDelta() : 0;
}

bool ZelVideo_getFrameAtSecond(ZelVideo player, double second, ZelVideoFrame *frame)
{
	return player ? player->GetVideoFrameAtSecond(second, frame) : false;
}

bool ZelVideo_nextVideoFrame(ZelVideo player, ZelVideoFrame *frame)
{
	return player ? player->NextVideoFrame(frame) : false;
}

bool ZelVideo_nextAudioFrame(ZelVideo player, ZelAudioFrame *frame)
{
	return player ? player->NextAudioFrame(frame) : false;
}

uint32_t ZelVideo_getAudioChannels(ZelVideo player)
{
	return player ? player->GetAudioChannels() : 0;
}

bool ZelVideo_isReady(ZelVideo player)
{
	return player ? player->IsReady() : false;
}

bool ZelVideo_getCurrentVideoFrame(ZelVideo player, ZelVideoFrame *frame)
{
	return player ? player->GetCurrentVideoFrame(frame) : false;
}

double ZelVideo_validateTimestamp(double timestamp, double duration, ZelLoopType loop, int32_t *direction)
{
	if (std::isnan(timestamp))
		timestamp = 0;
	bool usable = std::isfinite(duration) && duration > 0 && std::isfinite(timestamp);
	// Whether floor(|t| / duration) is odd, decided on the double so no conversion can overflow.
	bool oddTurn = usable && std::fmod(std::floor(std::fabs(timestamp) / duration), 2.) == 1.;
	if (direction)
		*direction = loop == ZelLoopType_Mirror && oddTurn ? -1 : 1;
	if (!usable || loop == ZelLoopType_None || (timestamp >= 0 && timestamp <= duration))
		return timestamp;
	double m = static_cast<float>(std::fmod(std::fabs(timestamp), duration));
	if (loop == ZelLoopType_Loop)
		return timestamp < 0 ? duration - m : m;
	return oddTurn ? duration - m : m;
}

}

ZelVideo zel::video::makePlayer(ZelText url, ZelVideoOptimization optimization, double openingRate)
{
	ZelVideoPlayer *player = ZelVideoPlayer::Create(url, optimization, openingRate);
	if (player)
		ZelRegisterF(player, ZelVideo_free, "ZelVideo", __LINE__, "ZelVideo_make", "player");
	return player;
}
