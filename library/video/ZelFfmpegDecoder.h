#pragma once
/**
 * ZelFfmpegDecoder: the movie decoder over the FFmpeg libraries.
 *
 * Opens a movie by URL or path (network streams included; RTSP is read over
 * TCP), or from bytes in memory, takes its first video stream and its first
 * audio stream, and delivers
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
 * threads (a file's first frame, read by Create, is decoded by one thread,
 * and the frame threads take over at the first seek or the first frame
 * asked for): decoded frames are converted to images on the dispatch pool (up to
 * four at a time) while the calling thread goes on decoding. While no sound is
 * played and the picture runs forward, a few frames after the one handed out
 * are decoded ahead by one task on the dispatch pool, which goes on while the
 * caller uses the frame it was given (so that FFmpeg's frame threads keep
 * decoding meanwhile, as they would for a caller that did nothing else) and
 * ends once no frame has been taken for a short while. Every operation holds
 * the decoder's recursive lock, so calls from several threads (the player's
 * video and audio timers) never overlap. The task holds the decoder's state
 * but for its calls into the codec (where the frame threads make it wait):
 * meanwhile NextVideoFrame takes a frame already decoded and waits for its
 * image, and every other use of the codec waits for the call to end, the
 * task then letting the codec go before its next frame. A deleted decoder has no
 * conversion or decoding ahead left running. Since conversions upload on
 * other threads, the decoder is never called inside a GL block.
 *
 * The FFmpeg libraries are used through the media facility (ZelMedia.h).
 *
 * Failure: Create logs why and returns NULL for a missing file, an input that
 * is not a movie, a movie without video and a video codec that cannot be
 * opened. Audio that cannot be decoded leaves the movie silent
 * (CanPlayAudio false). Broken input ends playback early with a log line.
 * FFmpeg's own messages go into the program's log (ZelFfmpegDecoder_init).
 */

#include "ZelVideoDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class ZelFfmpegDecoder : public ZelVideoDecoder
{
public:
	/// A ready decoder of the movie at `url` (a URL or a path), or NULL (logged).
	static ZelFfmpegDecoder *Create(const char *url);
	/// As Create, for the movie that `bytes` hold (no file is read, and the
	/// movie opens nothing else); `name` is quoted in messages.
	static ZelFfmpegDecoder *CreateFromBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, const char *name);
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
	/// threading (zel::media::threadsByFrame and threadsBySlice, FFmpeg's FF_THREAD_* flags).
	static int VideoThreadCount();
	static int VideoThreadTypes();

	struct State;

private:
	ZelFfmpegDecoder(const char *url, std::shared_ptr<const std::vector<uint8_t>> bytes);
	/// A ready decoder of the movie at `url`, or in `bytes` when they are given, or NULL (logged).
	static ZelFfmpegDecoder *Open(const char *url, std::shared_ptr<const std::vector<uint8_t>> bytes);
	/// Under the lock: starts decoding ahead when frames ahead are wanted and no task does it yet.
	void decodeAheadSoon();
	/// The task: decodes the frames wanted ahead, then waits for more to be wanted a short while.
	void decodeAhead();

	/// Holds the decoder for an operation: the call lock, then the state's
	/// lock, and (unless only frames already decoded are taken) no codec call
	/// of the task under way.
	struct Hold;
	/// Under the state's lock: waits for the task's codec call, if any, to end.
	void waitForCodec(std::unique_lock<std::recursive_mutex> &state);

	std::recursive_mutex lock;       ///< held by every operation throughout
	std::recursive_mutex stateLock;  ///< held while the state is used: by operations (but for a wait for an image) and the task
	std::unique_ptr<State> state;
	std::condition_variable_any aheadChanged;  ///< a frame was taken, the task ended, or the decoder goes
	bool decodingAhead = false;                ///< the task is queued or runs
	bool codecBusy = false;                    ///< the task calls the codec, without the state's lock
	unsigned codecWanted = 0;                  ///< operations waiting for the task's codec call to end
	bool closing = false;
};

extern "C" {

/// Routes FFmpeg's log messages into the program's log through ZelFFmpeg_log
/// (ZelMedia.h), once per process (also done by the module's static
/// initialiser and by Create).
void ZelFfmpegDecoder_init(void);

}
