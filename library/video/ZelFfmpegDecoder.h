#pragma once
/**
 * ZelFfmpegDecoder: the movie decoder over the FFmpeg libraries.
 *
 * Opens a movie by URL or path (network streams included; RTSP is read over
 * TCP), takes its first video stream and its first audio stream, and delivers
 * on request: upright RGBA images of the video frames (forward, or backward
 * in one-second windows), and the audio resampled to
 * ZelAudioSamples_sampleRate planar doubles with the stream's own channels,
 * cut into buffers of ZelAudioSamples_bufferSize samples. It keeps picture
 * and sound in step by dropping a late frame or repeating one while audio
 * plays, seeks with millisecond precision, and gives the duration (read from
 * the stream or the container, or measured once on a second reader of the
 * same input, without moving the playing position).
 *
 * Ownership: Create returns a decoder the caller deletes. Images handed out
 * carry one reference for the caller; audio buffers are appended to the
 * caller's list, which retains them.
 *
 * Threads: the decoder has no thread of its own besides FFmpeg's frame
 * threads: decoded frames are converted to images on the dispatch pool (up to
 * four at a time) while the calling thread goes on decoding, and while no sound is
 * played, a few frames after the one handed out are decoded and converted
 * ahead. Every operation holds the decoder's recursive lock, so calls from
 * several threads (the player's video and audio timers) never overlap; a
 * deleted decoder has no conversion left running. Since conversions upload
 * on other threads, the decoder is never called inside a GL block.
 *
 * Failure: Create logs why and returns NULL for a missing file, an input that
 * is not a movie, a movie without video and a video codec that cannot be
 * opened. Audio that cannot be decoded leaves the movie silent
 * (CanPlayAudio false). Broken input ends playback early with a log line.
 * FFmpeg's own messages go into the program's log (ZelFfmpegDecoder_init).
 */

#include "ZelVideoDecoder.h"

#include <memory>
#include <mutex>

class ZelFfmpegDecoder : public ZelVideoDecoder
{
public:
	/// A ready decoder of the movie at `url` (a URL or a path), or NULL (logged).
	static ZelFfmpegDecoder *Create(const char *url);
	~ZelFfmpegDecoder() override;

	bool IsReady() override;
	bool NextVideoFrame(ZelVideoFrame *frame) override;
	bool NextAudioFrame(ZelAudioFrame *frame) override;
	/// A negative or NaN second seeks to 0. Network streams are not repositioned (logged once).
	bool SeekToSecond(double second, ZelVideoFrame *frame) override;
	double GetDuration() override;
	void SetPlaybackRate(double rate) override;
	double GetLastDecodedVideoTimeStamp() override;
	bool CanPlayAudio() override;
	uint32_t GetAudioChannelCount() override;
	/// The stream's average frame rate; NaN when FFmpeg leaves it at 0/0.
	double GetFrameRate() override;
	/// True when the movie has audio that this decoder delivers.
	bool ContainsAudio();

	/// The video decoder's threads as given to FFmpeg (0: one per processor
	/// and one more, at most 16, FFmpeg's automatic count) and its kinds of
	/// threading (FFmpeg's FF_THREAD_* flags).
	static int VideoThreadCount();
	static int VideoThreadTypes();

	struct State;

private:
	explicit ZelFfmpegDecoder(const char *url);

	std::recursive_mutex lock;
	std::unique_ptr<State> state;
};

extern "C" {

/// Routes FFmpeg's log messages into the program's log, once per process
/// (also done by the module's static initialiser and by Create).
void ZelFfmpegDecoder_init(void);

}
