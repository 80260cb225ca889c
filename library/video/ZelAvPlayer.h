#pragma once
/**
 * ZelAvPlayer: the platform movie reader behind ZelAvDecoder, over the
 * movie-reading facility (ZelMovieReader.h).
 *
 * A reader opens one movie, loads it in the background and reports the
 * outcome once through its ready callback, from a thread of its own. Then it
 * hands out video frames as upright GPU images (Hap frames unpacked and drawn
 * on the GPU, ZelHapFrame.h; other codecs as BGRA pixels) forwards at any rate
 * or backwards in windows of ten frame durations, audio in buffers of
 * ZelAudioSamples_bufferSize samples per channel at ZelAudioSamples_sampleRate
 * (only at rate 1), and seeks by reading a new time range. The load reports
 * ready once the first frame is decoded; forward play decodes each later
 * frame when it is asked for. A replaced range reader is cancelled and freed
 * 0.2 s later on the default-priority global queue.
 *
 * Ownership: make returns a reference the caller gives back with release;
 * while loading, the load holds one more. Frames handed out carry one image
 * reference for the caller; audio buffers are appended to the caller's list.
 *
 * Threads: one caller at a time (ZelAvDecoder's serial queue); the load's
 * completion runs on another thread and the reader serialises it with the
 * caller's calls. The callback may be replaced or cleared at any time: once
 * clearing has returned, the callback is not running and won't run again. A
 * load that ends before any callback is registered is reported, on the
 * registering thread, to the first callback registered.
 *
 * Failure: make logs and returns NULL for a movie that can't be opened; a
 * failed load (no video, no frame) is logged and reported as false; reading
 * failures are logged and end the frames or the audio.
 */

#include "ZelAudioFrame.h"
#include "ZelVideoFrame.h"

#include <cstdint>

typedef struct ZelAvPlayerObject *ZelAvPlayer;

extern "C" {

/// A reader of the movie at `url` (a URL or a path) that has started loading, or NULL (logged).
ZelAvPlayer ZelAvPlayer_make(const char *url);
void ZelAvPlayer_release(ZelAvPlayer player);
bool ZelAvPlayer_isReady(ZelAvPlayer player);
void ZelAvPlayer_setPlaybackRate(ZelAvPlayer player, double rate);
double ZelAvPlayer_getFrameRate(ZelAvPlayer player);
bool ZelAvPlayer_seekToSecond(ZelAvPlayer player, double second, ZelVideoFrame *frame);
void ZelAvPlayer_setOnPlaybackReadyCallbackObject(ZelAvPlayer player, void (*callback)(void *object, bool ready), void *object);
bool ZelAvPlayer_nextVideoFrame(ZelAvPlayer player, ZelVideoFrame *frame);
/// The time of the next video frame, found without making its image (forward play only).
bool ZelAvPlayer_peekVideoFrameTime(ZelAvPlayer player, double *timestamp);
/// Passes over the next frames followed by one starting at or before `limit`, without images; how many.
uint64_t ZelAvPlayer_passOverVideoFrames(ZelAvPlayer player, double limit);
bool ZelAvPlayer_nextAudioFrame(ZelAvPlayer player, ZelAudioFrame *frame);
double ZelAvPlayer_getCurrentTimestamp(ZelAvPlayer player);
double ZelAvPlayer_getDuration(ZelAvPlayer player);
bool ZelAvPlayer_canPlayAudio(ZelAvPlayer player);
uint32_t ZelAvPlayer_audioChannelCount(ZelAvPlayer player);

}

namespace zel::video
{
/// As ZelAvPlayer_make, for a playback that is to start at `openingRate`
/// (a rate other than 1): the first reader is made to keep up with it.
ZelAvPlayer makeAvPlayer(const char *url, double openingRate);
/// Forward play only: one more frame decoded ahead by the reader, when it
/// wants one likely done within `seconds` (zel::media::decodeAhead); whether
/// it did and wants more.
bool decodeVideoAhead(ZelAvPlayer player, double seconds);
} // namespace zel::video
