#pragma once
/**
 * ZelAudio: opened audio devices, the output mixer and shared devices.
 *
 * One record stands for one opened device and owns its stream (on the sound
 * facility, ZelAudioPlatform.h). Users never open devices themselves: they
 * take a shared one with ZelAudioOut_useShared / ZelAudioIn_useShared, which
 * realize a device value (a complete description or a partial selector) to
 * a present device and hand out the pool's record for its index, retained;
 * they give it back once with the matching disuse. The last disuse closes
 * the device. A handle is NULL when nothing could be realized or opened, and
 * every handle operation on NULL does nothing.
 *
 * Output: each sender (any pointer passed consistently) has a queue of
 * channel lists (a ZelList_ZelAudioSamples, element k carrying channel k;
 * a short list repeats its last element). A sender starts to sound once 8
 * lists are queued, with its first device buffer faded in; its samples are
 * then summed into the output as one continuous stream, whatever buffer size
 * the device settled on (a list shorter than a buffer is followed by the
 * next one; a channel buffer shorter than its list counts as silence past
 * its end); when its queue runs dry, each channel's last value is faded out
 * to silence. A sender's queue holds at most ZelAudio_maximumPendingLists
 * lists, and once it sounds at most 12 (its reserve and four to spare): the
 * oldest is dropped, so latency cannot grow without limit, and lists that
 * pile up while the device stalls do not leave the sound late for good.
 * Nothing is clipped: the sum goes to the device as it is.
 *
 * Input: the capture side of a device is opened only once an input user
 * exists (ZelAudioIn_useShared); output users never open it.
 *
 * No device at all (a machine without sound, as in CI) is an ordinary state:
 * realizing logs "No matching device found.", the handle is NULL and the
 * program keeps running silently.
 *
 * Threads: every function may be called from any thread. The mixer runs on
 * the stream's thread, synchronously on the record's "ZelAudio pending
 * output" queue, which also guards the senders' queues; sends append to
 * them on that queue, on the sender's thread (waiting, at most, for a mixer
 * that runs). Triggers run on their trigger set's
 * queue while the audio thread waits: they must return at once. Destroying
 * a record stops its stream and drains its queue before freeing anything.
 */

#include "ZelAudioInputDevice.h"
#include "ZelAudioOutputDevice.h"
#include "ZelList_ZelAudioInputDevice.h"
#include "ZelList_ZelAudioOutputDevice.h"
#include "ZelList_ZelAudioSamples.h"

#include <cstdint>

struct _ZelAudio_internal;
/// A shared opened device, output side.
typedef _ZelAudio_internal *ZelAudioOut;
/// A shared opened device, input side (the same record as the output side of that device).
typedef _ZelAudio_internal *ZelAudioIn;

ZEL_MODULE_DETAILS_DECLARE(ZelAudio)

/// Lists a sender may have queued before its oldest is dropped (about 0.34 s at 512 frames).
extern const int ZelAudio_maximumPendingLists;

extern "C" {

// Opened devices and the mixer.

/// Opens device `deviceId` for output (when it has output channels; for
/// input when it has only those), at 48,000 Hz with 512-frame buffers asked
/// for. A new record, registered, with no reference; NULL with "Failed to
/// open the audio device (%d): %s" when the device cannot be opened.
_ZelAudio_internal *ZelAudio_make(unsigned int deviceId);
/// Stops and closes the stream, drains pending sends and frees the record
/// (the destructor that the last release runs).
void ZelAudio_destroy(void *record);

/// Queues `channels` for `sender`: retained and appended before this returns.
void ZelAudioOut_sendChannels(ZelAudioOut ao, ZelList_ZelAudioSamples channels, void *sender);
/// Output triggers get the stream time of every device buffer, in seconds.
void ZelAudioOut_addTrigger(ZelAudioOut ao, void (*trigger)(double streamTime));
void ZelAudioOut_removeTrigger(ZelAudioOut ao, void (*trigger)(double streamTime));
/// Input triggers get the input of every device buffer, one buffer per channel.
void ZelAudioIn_addTrigger(ZelAudioIn ai, void (*trigger)(ZelList_ZelAudioSamples channels));
void ZelAudioIn_removeTrigger(ZelAudioIn ai, void (*trigger)(ZelList_ZelAudioSamples channels));

// Devices and sharing.

/// New lists (unretained) of the present devices with at least one channel
/// in that direction, in index order. A failing audio library gives what was
/// read, with an error line.
ZelList_ZelAudioInputDevice ZelAudio_getInputDevices(void);
ZelList_ZelAudioOutputDevice ZelAudio_getOutputDevices(void);

/// Resolves `device` to one present device: as given when its channel count
/// is 1 or more; else by id, by model and name, by model or name, or the
/// default device, in that order. Stores new values (unretained texts) in
/// `realized` and returns true; false with "No matching device found."
bool ZelAudioInputDevice_realize(ZelAudioInputDevice device, ZelAudioInputDevice *realized);
bool ZelAudioOutputDevice_realize(ZelAudioOutputDevice device, ZelAudioOutputDevice *realized);

/// The shared opened device for `device`, retained for the caller; NULL when
/// none could be realized or opened (a later call tries again).
ZelAudioIn ZelAudioIn_useShared(ZelAudioInputDevice device);
ZelAudioOut ZelAudioOut_useShared(ZelAudioOutputDevice device);
/// Gives a shared device back (NULL does nothing).
void ZelAudioIn_disuseShared(ZelAudioIn ai);
void ZelAudioOut_disuseShared(ZelAudioOut ao);

/// Device-change listening for one more user, or one fewer. While anyone
/// listens, the device lists are polled; a change fires the triggers added
/// with ZelAudio_addDevicesChangedTriggers with fresh lists.
void ZelAudio_use(void);
void ZelAudio_disuse(void);
/// Adds the two triggers, then calls them at once, on the calling thread,
/// with the current lists.
void ZelAudio_addDevicesChangedTriggers(void (*inputTrigger)(ZelList_ZelAudioInputDevice), void (*outputTrigger)(ZelList_ZelAudioOutputDevice));
void ZelAudio_removeDevicesChangedTriggers(void (*inputTrigger)(ZelList_ZelAudioInputDevice), void (*outputTrigger)(ZelList_ZelAudioOutputDevice));
}

namespace zel::audio {
/// Checks the device lists now (what the poll does); fires the triggers on a change.
void checkDevicesNow();
/// Returns once every send queued on `ao` so far has landed in its sender's queue.
void waitForPendingSends(ZelAudioOut ao);
/// Seconds between two polls of the device lists while anyone listens.
extern double devicePollSeconds;
/// How long sound sent now (ZelAudioOut_sendChannels) takes to be heard, on
/// the slowest opened output device: how long a sounding sender's lists
/// wait to be mixed (measured, over its last lists; the reserve while no
/// sender sounds), and what the sound server and the device hold; 0 when no
/// output device is open.
double soundLatency(void);
} // namespace zel::audio
