#pragma once
/**
 * ZelAudioSamples: one channel of audio amplitudes.
 *
 * A value type (ZelTypeConvention.h) passed by value: a count, a pointer to
 * that many doubles and a sample rate. Only the buffer is shared: it is a heap
 * block under the runtime's reference counting (ZelHeap.h), and
 * ZelAudioSamples_retain / _release count references on it. A new buffer
 * (ZelAudioSamples_alloc, _makeFromJson) has no reference yet; whoever keeps
 * the value retains it. The last release frees the buffer.
 *
 * The audio format of the whole system is fixed by the two constants: every
 * device buffer and every decoded movie buffer holds ZelAudioSamples_bufferSize
 * samples per channel at ZelAudioSamples_sampleRate samples per second.
 *
 * Threads: any function from any thread; a buffer must not be written while
 * another thread reads it. Nothing fails or logs: unreadable JSON gives the default {0, NULL, 0}.
 */

#include "ZelReal.h"
#include "ZelTypeConvention.h"

#include <cstdint>

struct ZelAudioSamples
{
	int64_t sampleCount;       ///< the number of values in `samples`
	ZelReal *samples;          ///< oldest first; NULL when `sampleCount` is 0
	ZelReal samplesPerSecond;  ///< hertz; 0 when unset
};

ZEL_MODULE_DETAILS_DECLARE(ZelAudioSamples)

extern "C" {

/// Samples per channel in one buffer: 512.
extern const int64_t ZelAudioSamples_bufferSize;
/// The sample rate of every device stream and every decoded movie buffer: 48,000 Hz.
extern const double ZelAudioSamples_sampleRate;

/// {sampleCount, a new uninitialised buffer (count 0), 0}. A count of 0 or less gives {count, NULL, 0}.
ZelAudioSamples ZelAudioSamples_alloc(int64_t sampleCount);

/// Reads "samples" (an array of numbers; anything else counts as none) and "samplesPerSecond".
ZelAudioSamples ZelAudioSamples_makeFromJson(json_object *json);
/// {"samples": [...], "samplesPerSecond": rate}; non-finite numbers as "nan", "inf", "-inf".
json_object *ZelAudioSamples_getJson(ZelAudioSamples value);
char *ZelAudioSamples_getString(ZelAudioSamples value);
/// "<count> samples @ <rate / 1000> kHz".
char *ZelAudioSamples_getSummary(ZelAudioSamples value);

/// True when there are no samples, or every sample's magnitude is below 0.0001 (NaN samples don't count).
bool ZelAudioSamples_isEmpty(ZelAudioSamples value);
/// True when the count is above 0.
bool ZelAudioSamples_isPopulated(ZelAudioSamples value);

void ZelAudioSamples_retain(ZelAudioSamples value);
void ZelAudioSamples_release(ZelAudioSamples value);

}
