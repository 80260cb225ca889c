#pragma once
/**
 * The audio classes: scale channel buffers by a loudness, and send channel
 * buffers to a shared output on an audio device.
 *
 * Entry points follow the node-class contract (ZelNodeClass.h); each class
 * keeps a counted heap block in its slot.
 *
 * zel.audio.loudness: on a samples event, writes new buffers (the inputs are
 * only read: other nodes may hold them) with every sample multiplied by the
 * gain g⁴, or 10 × g⁵ below g = 0.1. When the loudness differs from the one
 * last applied, g ramps linearly across each buffer from the old loudness
 * towards the new one, which is then stored; the next buffer uses it
 * throughout. A loudness below 0, not a number or infinite counts as 0.
 *
 * zel.audio.send2: holds one use of the shared output of its device
 * (ZelAudioOut_useShared) from init to fini. A device that differs from the
 * one last applied swaps the use: the old one is given up exactly once before
 * the new one is taken. A sendChannels event queues the buffers on the
 * output under this node's sender key (the address of its instance slot);
 * without an output (no device matches) nothing is sent, and nothing once the
 * composition running the event has begun to stop (so never after trigger
 * stop) or is paused. After fini the block neither sends nor takes an output
 * again.
 *
 * Neither logs. Any thread, one call of a node at a time.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelAudioEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelAudio.h"
#include "ZelReal.h"

