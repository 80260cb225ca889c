#pragma once
/**
 * ZelVideoDecoder: the movie decoder a video player reads a movie through.
 *
 * A decoder opens one movie and, on request, delivers video frames one at a
 * time in the direction of the playback rate (ZelVideoFrame, one reference to
 * the image for the caller), audio buffers of ZelAudioSamples_bufferSize
 * samples per channel at ZelAudioSamples_sampleRate (ZelAudioFrame, only at
 * rate 1), seeks, and answers questions about the movie.
 *
 * Each implementation has a static Create(url) that returns a decoder or NULL.
 * A decoder that is ready at once never reports readiness; one that loads in
 * the background answers IsReady false until loaded and then calls
 * `onPlaybackReady` on `delegate` once with the outcome.
 *
 * The player owns its decoder and deletes it through the virtual destructor.
 * Threads: each implementation says which of its operations may overlap.
 */

#include "ZelAudioFrame.h"
#include "ZelVideoFrame.h"

#include <cstdint>
#include <functional>
#include <memory>

class ZelVideoPlayer;

class ZelVideoDecoder
{
public:
	/// The player's ready handler: a member function taking the outcome.
	typedef void (ZelVideoPlayer::*PlaybackReadyHandler)(bool ready);

	ZelVideoPlayer *delegate = nullptr;                ///< the player to report to (not owned)
	PlaybackReadyHandler onPlaybackReady = nullptr;    ///< set by the player with `delegate`

	ZelVideoDecoder();
	/// Clears the ready sink first, waiting for a call of it that has begun: no
	/// report of this decoder is delivered once it has run.
	virtual ~ZelVideoDecoder();

	/// Where the ready report goes: set by the player that keeps the decoder.
	/// A report made before the sink is set is kept and delivered when it is.
	/// The sink is called once, on the high-priority global queue; it may
	/// delete the decoder, and must not wait for a lock held where the
	/// decoder is deleted (the destructor waits for the sink).
	void SetReadySink(std::function<void(bool ready)> sink);

	/// True when the decoder can deliver frames.
	virtual bool IsReady() { return true; }
	/// The next frame in the direction of the rate; false at the end (or the start, backwards) or on failure.
	virtual bool NextVideoFrame(ZelVideoFrame *frame) = 0;
	/// Appends one buffer per channel to `frame->channels` (which must exist) and
	/// sets its time; false without playable audio, at a rate other than 1, or at
	/// the end (the channels appended so far are then the caller's to discard).
	virtual bool NextAudioFrame(ZelAudioFrame *frame) = 0;
	/// Positions the decoder at `second`; with `frame`, gives the frame showing
	/// there (no image when none could be decoded). False when the seek failed,
	/// and then no image either.
	virtual bool SeekToSecond(double second, ZelVideoFrame *frame) = 0;
	/// The movie's duration in seconds.
	virtual double GetDuration() = 0;
	/// The rate as the player was asked for it (may be 0 or negative).
	virtual void SetPlaybackRate(double rate) = 0;
	/// The timestamp of the last frame decoded by NextVideoFrame or SeekToSecond.
	virtual double GetLastDecodedVideoTimeStamp() = 0;
	/// True when the movie has no audio or its audio can be decoded.
	virtual bool CanPlayAudio() = 0;
	/// Channels per audio buffer; 0 without audio.
	virtual uint32_t GetAudioChannelCount() = 0;
	/// Frames per second; NaN or 0 when the movie doesn't say (see ZelVideoDecoder_frameInterval).
	virtual double GetFrameRate() = 0;
	/// The timestamp of the frame NextVideoFrame would give next, learnt
	/// without making its image; false at the end, or when the decoder can't
	/// tell (the player then hands out every frame at its own time).
	virtual bool PeekVideoFrameTime(double *timestamp)
	{
		(void)timestamp;
		return false;
	}
	/// Passes over, in the direction of play, each next frame that is followed
	/// by a frame starting no later than movie second `limit` (at or before it
	/// forwards, at or after it backwards): such frames are decoded but get no
	/// image. Gives how many were passed over.
	virtual uint64_t PassOverVideoFrames(double limit)
	{
		(void)limit;
		return 0;
	}
	/// Decodes one more of the frames that NextVideoFrame will give, in the
	/// direction of play, when the decoder keeps frames decoded ahead and
	/// wants one that is likely done within `seconds`; true when it decoded
	/// one and wants more. The player calls it in the time it has before its
	/// next frame is due: decodings in runs cost less than the same
	/// decodings one by one between waits. What is given out is unchanged.
	virtual bool DecodeAhead(double seconds)
	{
		(void)seconds;
		return false;
	}

protected:
	/// For a decoder that loads in the background: reports the outcome of
	/// loading, once (later calls are ignored), from any thread.
	void ReportReady(bool ready);

private:
	struct ReadyReport;
	std::shared_ptr<ReadyReport> readyReport;
	/// Queues the call of the report's sink, which is dropped if the decoder is gone by then.
	static void Deliver(const std::shared_ptr<ReadyReport> &report, bool ready);
};

/// Nanoseconds between frames at `frameRate` frames per second played at
/// `playbackRate`: 1e9 / |frameRate × playbackRate|, truncated and saturated to
/// the signed 64-bit range. A frame rate that is 0, negative, NaN or infinite
/// is replaced by `fallbackFrameRate` (by 30 when that is unusable too), and a
/// playback rate that is 0 or NaN by 1, so no undefined conversion can happen.
int64_t ZelVideoDecoder_frameInterval(double frameRate, double playbackRate, double fallbackFrameRate = 30.);
