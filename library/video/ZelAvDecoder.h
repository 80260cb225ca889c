#pragma once
/**
 * ZelAvDecoder: the movie decoder over the platform movie reader (ZelAvPlayer.h).
 *
 * Create opens the movie and returns at once; the movie loads in the
 * background and the decoder reports the outcome once (ZelVideoDecoder's
 * ready report). Until then IsReady is false and CanPlayAudio true. Hap
 * movies are drawn from their compressed frames on the GPU.
 *
 * Ownership: Create returns a decoder the caller deletes; deleting it stops
 * any report that hasn't been made and frees the reader.
 *
 * Threads: every operation runs on the decoder's own serial queue, the caller
 * waiting, so calls from any threads reach the reader one at a time.
 *
 * Failure: Create returns NULL (the reader logs why) when the movie can't be
 * opened; a failed load is reported as false.
 */

#include "ZelVideoDecoder.h"

#include "ZelAvPlayer.h"
#include "ZelDispatch.h"

class ZelAvDecoder : public ZelVideoDecoder
{
public:
	/// `openingRate`: the rate the playback is to start at.
	static ZelAvDecoder *Create(const char *url, double openingRate = 1);
	~ZelAvDecoder() override;

	bool IsReady() override;
	bool NextVideoFrame(ZelVideoFrame *frame) override;
	bool NextAudioFrame(ZelAudioFrame *frame) override;
	bool SeekToSecond(double second, ZelVideoFrame *frame) override;
	double GetDuration() override;
	void SetPlaybackRate(double rate) override;
	double GetLastDecodedVideoTimeStamp() override;
	bool CanPlayAudio() override;
	uint32_t GetAudioChannelCount() override;
	double GetFrameRate() override;
	/// Forward play only: backwards the frames come in windows made whole.
	bool PeekVideoFrameTime(double *timestamp) override;
	uint64_t PassOverVideoFrames(double limit) override;
	/// One decoding per call, each on the decoder's queue by itself, so that
	/// a call for sound waiting there waits for one decoding at most.
	bool DecodeAhead(double seconds) override;

	/// The reader's ready callback: passes the outcome on for the decoder given as `context`.
	static void OnDecoderPlaybackReady(void *context, bool ready);

private:
	ZelAvDecoder();
	void DecoderReady(bool ready);

	ZelAvPlayer avPlayerObject = nullptr;
	ZelDispatchQueue decoderQueue = nullptr;
};
