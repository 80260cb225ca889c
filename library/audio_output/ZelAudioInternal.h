#pragma once
// The opened-device record, shared by the device and the sharing halves of
// the audio module. Private to library/audio_output.

#include "ZelAudio.h"
#include "ZelAudioPlatform.h"
#include "ZelDispatch.h"
#include "ZelTriggerSet.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zel::audio {

/// One sender's queued output and, per output channel it sounds on, the
/// last sample value it contributed.
struct SenderQueue
{
	std::deque<ZelList_ZelAudioSamples> lists;  // one reference each
	uint64_t position = 0;                      // frames of the head list already mixed
	std::map<int64_t, double> lastSamples;
	std::vector<double> folded;                 // one output channel folded from more source channels
	std::deque<double> sentAt;                  // when each list was sent (ZelAudio's clock), beside `lists`
	/// While it sounds: how long its lists waited from their sending to
	/// their mixing, averaged over the last lists (-1 while it does not sound).
	double meanWait = -1;
};

} // namespace zel::audio

struct _ZelAudio_internal
{
	unsigned int deviceId = 0;
	ZelAudioInputDevice inputDevice{};    // texts retained
	ZelAudioOutputDevice outputDevice{};  // texts retained
	std::unique_ptr<ZelTriggerSet<ZelList_ZelAudioSamples>> inputTriggers;
	std::unique_ptr<ZelTriggerSet<double>> outputTriggers;
	ZelDispatchQueue pendingOutputQueue = nullptr;
	std::map<void *, zel::audio::SenderQueue> pendingOutput;  // on pendingOutputQueue

	std::mutex streamMutex;  // guards the stream and whether it captures
	std::unique_ptr<zel::audio::Stream> stream;
	bool capturing = false;
	double streamRate = 0;
	/// The longest meanWait of the sounding senders, or -1 while none
	/// sounds: written by the mixer, read by soundLatency.
	std::atomic<double> longestWait{-1};
};

namespace zel::audio {
/// Opens the capture side of an opened device (an input user appeared).
void ensureCapture(_ZelAudio_internal *record);
} // namespace zel::audio
