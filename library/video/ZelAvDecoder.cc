/*
 * Runs a movie player object behind one private serial queue, so calls from different threads
 * reach the player one at a time. Create builds the player and registers the ready callback on
 * that queue, the methods forward to the player there and wait for the answer, and the destructor
 * unregisters and releases it there. Because callers wait, none of these methods may be called
 * from a job already on the queue: it would wait for itself forever.
 */
#include "ZelAvDecoder.h"

ZelAvDecoder::ZelAvDecoder()
	: decoderQueue(ZelDispatch_createSerialQueue("org.qoba.video.decoder"))
{
}

ZelAvDecoder *ZelAvDecoder::Create(const char *url, double openingRate)
{
	auto *decoder = new ZelAvDecoder;
	// Waiting here keeps url valid for the block and makes avPlayerObject settled before the check
	// below.
	ZelDispatch_sync(decoder->decoderQueue, [decoder, url, openingRate] {
		decoder->avPlayerObject = zel::video::makeAvPlayer(url, openingRate);
		if (decoder->avPlayerObject)
			ZelAvPlayer_setOnPlaybackReadyCallbackObject(decoder->avPlayerObject, OnDecoderPlaybackReady, decoder);
	});
	if (!decoder->avPlayerObject)
	{
		// With no player, the destructor skips the player teardown and just releases the queue.
		delete decoder;
		return nullptr;
	}
	return decoder;
}

ZelAvDecoder::~ZelAvDecoder()
{
	delegate = nullptr;
	onPlaybackReady = nullptr;
	if (avPlayerObject)
		ZelDispatch_sync(decoderQueue, [this] {
			// Once cleared, the reader's callback has finished and won't run again.
			ZelAvPlayer_setOnPlaybackReadyCallbackObject(avPlayerObject, nullptr, nullptr);
			// Must follow the unregistering, as the callback holds this decoder as a bare pointer.
			ZelAvPlayer_release(avPlayerObject);
			avPlayerObject = nullptr;
		});
	// Last, since the teardown block above still runs on this queue.
	ZelDispatch_release(decoderQueue);
}

void ZelAvDecoder::OnDecoderPlaybackReady(void *context, bool ready)
{
	if (context)
		static_cast<ZelAvDecoder *>(context)->DecoderReady(ready);
}

void ZelAvDecoder::DecoderReady(bool ready)
{
	// Kept until a player is wired, then delivered once on the high-priority global queue.
	ReportReady(ready);
}

namespace {
/// Runs `call` on `queue`, waiting for it, and gives its result.
template <typename Call>
auto onQueue(ZelDispatchQueue queue, Call call)
{
	// Needs a result type that can be default-built and assigned, so a call returning void can't
	// go through here.
	decltype(call()) result{};
	ZelDispatch_sync(queue, [&] { result = call(); });
	return result;
}
}

bool ZelAvDecoder::IsReady()
{
	return onQueue(decoderQueue, [this] { return ZelAvPlayer_isReady(avPlayerObject); });
}

// The frame pointer is used while the caller waits, so it may point to a local variable.
bool ZelAvDecoder::NextVideoFrame(ZelVideoFrame *frame)
{
	return onQueue(decoderQueue, [this, frame] { return ZelAvPlayer_nextVideoFrame(avPlayerObject, frame); });
}

bool ZelAvDecoder::NextAudioFrame(ZelAudioFrame *frame)
{
	return onQueue(decoderQueue, [this, frame] { return ZelAvPlayer_nextAudioFrame(avPlayerObject, frame); });
}

bool ZelAvDecoder::SeekToSecond(double second, ZelVideoFrame *frame)
{
	return onQueue(decoderQueue, [this, second, frame] { return ZelAvPlayer_seekToSecond(avPlayerObject, second, frame); });
}

double ZelAvDecoder::GetDuration()
{
	return onQueue(decoderQueue, [this] { return ZelAvPlayer_getDuration(avPlayerObject); });
}

void ZelAvDecoder::SetPlaybackRate(double rate)
{
	// There is no result to bring back, so this goes to the queue directly instead of through
	// onQueue.
	ZelDispatch_sync(decoderQueue, [this, rate] { ZelAvPlayer_setPlaybackRate(avPlayerObject, rate); });
}

double ZelAvDecoder::GetLastDecodedVideoTimeStamp()
{
	return onQueue(decoderQueue, [this] { return ZelAvPlayer_getCurrentTimestamp(avPlayerObject); });
}

bool ZelAvDecoder::CanPlayAudio()
{
	return onQueue(decoderQueue, [this] { return ZelAvPlayer_canPlayAudio(avPlayerObject); });
}

uint32_t ZelAvDecoder::GetAudioChannelCount()
{
	return onQueue(decoderQueue, [this] { return ZelAvPlayer_audioChannelCount(avPlayerObject); });
}

double ZelAvDecoder::GetFrameRate()
{
	return onQueue(decoderQueue, [this] { return ZelAvPlayer_getFrameRate(avPlayerObject); });
}

bool ZelAvDecoder::PeekVideoFrameTime(double *timestamp)
{
	// Peeking and a later NextVideoFrame are separate jobs, so another thread's seek can run
	// between them.
	return onQueue(decoderQueue, [this, timestamp] { return ZelAvPlayer_peekVideoFrameTime(avPlayerObject, timestamp); });
}

uint64_t ZelAvDecoder::PassOverVideoFrames(double limit)
{
	return onQueue(decoderQueue, [this, limit] { return ZelAvPlayer_passOverVideoFrames(avPlayerObject, limit); });
}

// Holds the queue until decoding returns; calls from other threads, even IsReady, wait behind it.
bool ZelAvDecoder::DecodeAhead(double seconds)
{
	return onQueue(decoderQueue, [this, seconds] { return zel::video::decodeVideoAhead(avPlayerObject, seconds); });
}
