#include "ZelAudioEntries.h"
#include "ZelNodeClass.h"

#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeScheduler.h"

ZEL_CLASS_DETAILS(zel_audio_send2, "Send Live Audio", "2.0.1",
				  ",\"dependencies\":[\"ZelAudio\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Send
{
	ZelAudioOutputDevice device;  ///< as last applied; its texts retained
	ZelAudioOut output;           ///< the use of the device's shared output, or none
	bool finished;                ///< after fini: no output is taken again, nothing is sent
};

/// Whether the composition running this event has begun to stop (or is
/// paused): an event still in flight then sends nothing more. False when no
/// composition runs the call.
bool compositionIsStopping()
{
	CompositionState *composition = zelGetCurrentCompositionStateFromThreadLocalStorage();
	return composition && composition->runtimeState && zelIsPaused(composition);
}

/// Gives up the use of the output, once: the block forgets it first.
void giveUpOutput(Send *state)
{
	ZelAudioOut old = state->output;
	state->output = nullptr;
	ZelAudioOut_disuseShared(old);
}

/// Applies `device`: keeps it, gives up the old output and takes the new device's.
void updateDevice(Send *state, ZelAudioOutputDevice device)
{
	ZelAudioOutputDevice_retain(device);
	ZelAudioOutputDevice_release(state->device);
	state->device = device;
	giveUpOutput(state);
	state->output = ZelAudioOut_useShared(device);
}
}

extern "C" void *zel_audio_send2__nodeInstanceInit(ZelAudioOutputDevice device)
{
	Send *state = zel::node::newInstanceBlock<Send>("zel.audio.send2", 48, "context");
	updateDevice(state, device);
	return state;
}

extern "C" void zel_audio_send2__nodeInstanceEvent(void **slot, ZelAudioOutputDevice device,
												   ZelList_ZelAudioSamples sendChannels, bool sendChannelsEvent)
{
	Send *state = zel::node::blockIn<Send>(slot);
	if (!state || state->finished)
		return;
	if (!ZelAudioOutputDevice_areEqual(device, state->device))
		updateDevice(state, device);
	// The slot's address is this node's own, the same on every call: the output keeps one queue per node.
	if (sendChannelsEvent && state->output && !compositionIsStopping())
		ZelAudioOut_sendChannels(state->output, sendChannels, slot);
}

extern "C" void zel_audio_send2__nodeInstanceFini(void **slot)
{
	Send *state = zel::node::blockIn<Send>(slot);
	if (!state || state->finished)
		return;
	state->finished = true;
	ZelAudioOutputDevice_release(state->device);
	state->device = ZelAudioOutputDevice{-1, nullptr, nullptr, 0};
	giveUpOutput(state);
}
