#pragma once
/**
 * ZelVideoPlayer: plays one movie, given by URL, through a ZelVideoDecoder, and
 * ZelVideo, the handle interface of plain functions the movie nodes call.
 *
 * The player chooses its decoder (see Create), keeps the play, seek and rate
 * requests that come before the decoder is ready and applies them once, in
 * the order rate, seek, play, when it becomes ready. A run hands each frame
 * over at its presentation time on two one-shot timers on the high-priority
 * global queue, one for video and one for audio, each re-armed from the start
 * of the run for the next frame's own time; it loops ("loop"), turns round
 * ("mirror") or stops ("none") at the end.
 *
 * Refreshes: with a decoder that can tell the next frame's time before making
 * its image (PeekVideoFrameTime), a run hands frames out on the display's
 * refreshes instead (SetRefreshRate; 60 Hz by default), counted from the
 * run's start: for each refresh, the frame due at that refresh's time (the
 * latest to start by then), at most one per refresh. A frame whose whole time
 * on screen falls between two refreshes would never be seen: it is passed
 * over (decoded, never made into an image nor handed out) and counted as
 * skipped (ZelPlaybackStatistics). The last frame before the end is always
 * handed out. A tick that runs more than a quarter second behind its
 * refresh goes on from the refresh at hand, passing over the frames due in
 * between.
 *
 * Sound: a run that sounds (at rate 1, of a movie whose sound the decoder
 * plays, with an audio delegate) hands its audio over at its presentation
 * times and its pictures later by the time sound sent then takes to be
 * heard (zel::audio::soundLatency, read as the run starts): its first frame
 * at once, each next one that much later than its time, so that a picture is
 * on screen when its sound is heard. As the run plays, its pictures follow
 * that time as measured (four looks a second, a few milliseconds a look):
 * what waits in the mixer and the sound server settles only once the sound
 * is heard, a list or two either side of what it was first thought to be.
 *
 * Ownership: the player owns its decoder, its URL (one reference), the
 * pending video image and the pending audio list. A frame handed to the video
 * delegate and a list handed to the audio delegate are released as soon as
 * the delegate returns: a delegate that keeps them retains them. Frames
 * handed out by GetCurrentVideoFrame, GetVideoFrameAtSecond and
 * NextVideoFrame carry one reference to the image for the caller.
 *
 * Threads: every operation may be called from any thread. Play, Pause, Seek,
 * SetPlaybackRate, GetDuration, GetAudioChannels, the ready report and
 * destruction hold the decoder mutex; every change of the decoder's position
 * or rate stops the run first, and a stop never waits for a tick that itself
 * waits for the mutex (that tick gives up its end-of-playback). The video and
 * audio delegates are called from the ticks without the mutex, the finished
 * delegate with it held: it must not call the player's locking operations.
 * Delegates and the loop mode may be changed at any time; a tick in flight may
 * still call the delegate it read just before the change.
 *
 * Failure: results (NULL, false, 0) and log lines; nothing is thrown.
 */

#include "ZelAudioFrame.h"
#include "ZelDispatch.h"
#include "ZelLoopType.h"
#include "ZelText.h"
#include "ZelVideoDecoder.h"
#include "ZelVideoFrame.h"
#include "ZelVideoOptimization.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

typedef void (*ZelVideoDelegate)(ZelVideoFrame frame);
typedef void (*ZelAudioDelegate)(ZelList_ZelAudioSamples channels);
typedef void (*ZelFinishedDelegate)(void);

class ZelVideoPlayer
{
public:
	/// Opens the movie at `url` (a URL or a path); returns NULL without a decoder.
	typedef std::function<ZelVideoDecoder *(const char *url)> DecoderFactory;

	/// The player of the movie at `url`, or NULL when no decoder opens it
	/// (logged). `openingRate`: the rate its playback is to start at (its
	/// decoder is made to keep up with it from the first frame).
	static ZelVideoPlayer *Create(ZelText url, ZelVideoOptimization optimization, double openingRate = 1);
	/// As Create, with the two decoders given (either may be empty: it never opens).
	static ZelVideoPlayer *CreateWithDecoders(ZelText url, ZelVideoOptimization optimization,
		const DecoderFactory &ffmpeg, const DecoderFactory &platform);
	/// How long Destroy waits for a decoder that has not reported (10 s by default).
	static void SetOpeningTimeout(double seconds);
	/// The display refresh rate runs started from now on hand frames out to,
	/// in hertz (60 by default; anything but a positive finite rate gives 60).
	static void SetRefreshRate(double hertz);

	/// Waits (within the opening time-out) for readiness or failure, then destroys the player.
	void Destroy();

	void Play();
	void Pause();
	void SetPlaybackRate(double rate);
	bool Seek(double second);

	bool IsReady() const { return isReady; }
	bool IsFailed() const { return failedLoading; }
	bool IsPlaying() const { return isPlaying; }
	double GetCurrentTimestamp() const { return currentTimestamp; }
	double GetLastFrameDelta() const { return lastFrameDelta; }
	double GetPlaybackRate() const { return playbackRate; }

	/// Wait up to 10 s for readiness (failing the player otherwise), then ask the decoder; 0 when failed.
	double GetDuration();
	uint32_t GetAudioChannels();

	bool GetVideoFrameAtSecond(double second, ZelVideoFrame *frame);
	bool NextVideoFrame(ZelVideoFrame *frame);
	bool NextAudioFrame(ZelAudioFrame *frame);
	bool GetCurrentVideoFrame(ZelVideoFrame *frame);

	void SetVideoDelegate(ZelVideoDelegate delegate) { videoDelegate = delegate; }
	void SetAudioDelegate(ZelAudioDelegate delegate) { audioDelegate = delegate; }
	/// The delegate told of each end of playback; a movie whose loading fails
	/// after the player was made ends at once (told once, to the delegate set
	/// then or the first one set after), so that a playlist moves on past it.
	void SetFinishedDelegate(ZelFinishedDelegate delegate);
	void SetLoop(ZelLoopType loopType) { loop = loopType; }

	/// The ready handler: applies the stored requests once (a later report
	/// changes nothing). Decoders report through ZelVideoDecoder::ReportReady,
	/// whose reports reach only the player and decoder they were made for.
	void OnDecoderPlaybackReady(bool ready);

	struct Gate;
	struct Timer;

private:
	explicit ZelVideoPlayer(ZelText url, ZelVideoOptimization optimization);
	~ZelVideoPlayer();
	ZelVideoPlayer(const ZelVideoPlayer &) = delete;
	ZelVideoPlayer &operator=(const ZelVideoPlayer &) = delete;

	void wire(ZelVideoDecoder *newDecoder);
	void readyLocked(bool ready);
	void applyStoredRequests();
	void _Play(ZelDispatchTime start);
	/// When the pictures of a run starting at `start` start: later by the sound's latency when the run sounds.
	ZelDispatchTime picturesStartFor(ZelDispatchTime start);
	/// Moves a sounding run's pictures towards its sound's latency as measured now (video tick only).
	void followSoundLatency();
	void _Pause();
	bool _Seek(double second);
	void _SetPlaybackRate(double rate);
	void sendVideoFrame();
	/// The frame for the first refresh the frame at `peeked` can go to, passing over those it would hide.
	bool nextFrameForRefresh(double peeked, ZelVideoFrame *next, double *delay);
	/// Lets the decoder decode ahead until shortly before `due` (seconds of
	/// the run, when the next tick is set for), or until the timer stops.
	void decodeAheadUntil(double due);
	void sendAudioFrame();
	bool endOfPlayback();
	void startTimer(Timer &timer, ZelDispatchTime start, void (ZelVideoPlayer::*tick)());
	void stopTimer(Timer &timer);
	void setPendingVideoFrame(ZelVideoFrame frame);
	ZelVideoFrame copyPendingVideoFrame();
	bool waitForReadiness(double seconds);
	void giveUpWaiting();     ///< a movie that never became ready counts as failed
	void readinessSettled();  ///< wakes the waiters once isReady or failedLoading was set
	void reportFailedLoading();  ///< ends a movie whose loading failed, once (see SetFinishedDelegate)

	// Read by the audio and video timers without the decoder's lock.
	std::atomic<double> playbackRate{1.};
	double requestedPlaybackRate = 1.;
	ZelVideoDecoder *decoder = nullptr;
	DecoderFactory ffmpegFactory;
	std::atomic<ZelDispatchTime> playbackStartTime{0};
	/// The run's start for its pictures: playbackStartTime, later by the sound's latency while the run sounds.
	std::atomic<ZelDispatchTime> videoStartTime{0};
	/// The run sounds: its pictures follow the sound's latency (set with videoStartTime).
	std::atomic<bool> runSounds{false};
	ZelDispatchTime nextLatencyLook = 0;  ///< when the video tick next compares the latency (set as a run starts, then video tick only)
	std::atomic<double> playbackStartTimestamp{0};
	std::unique_ptr<Timer> videoTimer;
	std::unique_ptr<Timer> audioTimer;
	ZelDispatchTime lastVideoSentTime = 0;  ///< 0: none
	// The refreshes of a run, at videoStartTime + k × refreshSeconds (video tick only).
	double refreshSeconds = 1. / 60;
	double pendingRefresh = 0;  ///< k of the refresh the pending frame waits for
	double servedRefresh = -1;  ///< k of the refresh that last got a frame; -1: none in this run
	bool endDue = false;                    ///< the last frame is out: the run ends at the video timer's next tick
	std::mutex frameMutex;                  ///< guards pendingVideoFrame against readers outside the run
	ZelVideoFrame pendingVideoFrame{nullptr, -1, 0};
	ZelAudioFrame pendingAudioFrame{nullptr, -1};
	std::atomic<bool> isPlaying{false};
	std::atomic<bool> isReady{false};
	std::atomic<bool> failedLoading{false};
	std::atomic<bool> failedLoadingReported{false};
	std::mutex readinessMutex;                ///< pairs with `readinessChanged`
	std::condition_variable readinessChanged;  ///< signalled when isReady or failedLoading is set
	bool playOnReady = false;
	double seekOnReady = -1;
	double rateOnReady = 1.;
	std::atomic<double> currentTimestamp{0};
	std::atomic<double> lastFrameDelta{0};
	bool preferFfmpeg;
	std::mutex decoderMutex;
	ZelText videoPath = nullptr;
	std::atomic<ZelVideoDelegate> videoDelegate{nullptr};
	std::atomic<ZelAudioDelegate> audioDelegate{nullptr};
	std::atomic<ZelFinishedDelegate> finishedDelegate{nullptr};
	std::atomic<ZelLoopType> loop{ZelLoopType_None};
	std::shared_ptr<Gate> gate;
	uint64_t decoderGeneration = 0;
};

typedef ZelVideoPlayer *ZelVideo;

extern "C" {

ZelVideo ZelVideo_make(ZelText url, ZelVideoOptimization optimization);
/// The destructor registered with each player; only the runtime calls it.
void ZelVideo_free(void *player);
void ZelVideo_setVideoDelegate(ZelVideo player, ZelVideoDelegate delegate);
void ZelVideo_setAudioDelegate(ZelVideo player, ZelAudioDelegate delegate);
void ZelVideo_setPlaybackFinishedDelegate(ZelVideo player, ZelFinishedDelegate delegate);
void ZelVideo_play(ZelVideo player);
void ZelVideo_pause(ZelVideo player);
bool ZelVideo_seekToSecond(ZelVideo player, double second);
double ZelVideo_getDuration(ZelVideo player);
void ZelVideo_setPlaybackLooping(ZelVideo player, ZelLoopType loop);
void ZelVideo_setPlaybackRate(ZelVideo player, double rate);
double ZelVideo_getLastDecodedVideoTimestamp(ZelVideo player);
bool ZelVideo_isPlaying(ZelVideo player);
double ZelVideo_getLastFrameDelta(ZelVideo player);
bool ZelVideo_getFrameAtSecond(ZelVideo player, double second, ZelVideoFrame *frame);
bool ZelVideo_nextVideoFrame(ZelVideo player, ZelVideoFrame *frame);
bool ZelVideo_nextAudioFrame(ZelVideo player, ZelAudioFrame *frame);
uint32_t ZelVideo_getAudioChannels(ZelVideo player);
bool ZelVideo_isReady(ZelVideo player);
/// Whether the movie's loading failed after the player was made (it never plays).
bool ZelVideo_isFailed(ZelVideo player);
bool ZelVideo_getCurrentVideoFrame(ZelVideo player, ZelVideoFrame *frame);
/// `timestamp` folded into a movie of `duration` seconds by `loop`; `direction`
/// (may be NULL) gets -1 where mirror play runs backwards, else +1. A duration
/// that is not a positive finite number leaves the timestamp (NaN gives 0).
double ZelVideo_validateTimestamp(double timestamp, double duration, ZelLoopType loop, int32_t *direction);

}

namespace zel::video
{
/// As ZelVideo_make, for a playback that is to start at `openingRate`: the
/// movie's first frame is read as that rate reads it (with the decoding
/// threads it needs) instead of read again once the rate is set.
ZelVideo makePlayer(ZelText url, ZelVideoOptimization optimization, double openingRate);
} // namespace zel::video
