// Opened audio devices: the stream, the output mixer, sends and triggers.

#include "ZelAudioInternal.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeEventLoop.h"

#include <algorithm>
#include <cstring>
#include <set>

ZEL_MODULE_DETAILS(ZelAudio,
	"{\"title\":\"ZelAudio\",\"dependencies\":[\"ZelAudioSamples\",\"ZelAudioInputDevice\",\"ZelAudioOutputDevice\","
	"\"ZelList_ZelAudioSamples\",\"ZelList_ZelAudioInputDevice\",\"ZelList_ZelAudioOutputDevice\",\"ZelOsStatus\",\"rtaudio\"]}")

const int ZelAudio_maximumPendingLists = 32;

namespace {

using zel::audio::SenderQueue;

constexpr size_t startThreshold = 8;
/// The most lists a sounding sender keeps queued: its reserve and four to
/// spare for a sender that sends a few at once. Lists that pile up beyond it
/// (the device stalled, or the sender got ahead) would be heard that much
/// later for as long as the sender sounds, out of step with what goes with
/// its sound, as the device takes one buffer's worth per buffer.
constexpr size_t soundingLimit = startThreshold + 4;
/// The lists over which a sounding sender's wait is averaged (an
/// exponential mean): about seven tenths of a second of 512-frame lists. A list's
/// wait swings as lists come in twos or threes and the device takes one
/// buffer at a time, and its level settles where the sender's start left it,
/// anywhere within a list or two of the reserve: so it is measured.
constexpr double waitAveraging = 64;

/// Seconds on the steady clock: when a list was sent, when it was mixed.
double clockSeconds()
{
	return double(ZelDispatch_now()) / 1e9;
}

void popList(SenderQueue &sender)
{
	ZelRelease(sender.lists.front());
	sender.lists.pop_front();
	if (!sender.sentAt.empty())
		sender.sentAt.pop_front();
	sender.position = 0;
}

void retainList(ZelList_ZelAudioSamples list)
{
	ZelRetain(list);
}

void releaseList(ZelList_ZelAudioSamples list)
{
	ZelRelease(list);
}

/// Frames a list carries: its longest channel buffer (0 for NULL or empty lists).
uint64_t listFrames(ZelList_ZelAudioSamples list)
{
	uint64_t frames = 0;
	uint64_t count = ZelListGetCount_ZelAudioSamples(list);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelAudioSamples s = ZelListGetValue_ZelAudioSamples(list, i);
		if (s.samples && s.sampleCount > 0)
			frames = std::max(frames, uint64_t(s.sampleCount));
	}
	return frames;
}

/// Where a source channel sits, for folding more channels than a device has into one or two.
enum class Place { left, right, centre, lfe, surroundLeft, surroundRight, backCentre };

/// The places of the channels the decoders deliver for each channel count (their default
/// layout: stereo, 2.1, 4.0, 5.0, 5.1, 6.1, 7.1); empty where no layout is known.
std::vector<Place> placesOf(uint64_t count)
{
	using enum Place;
	switch (count)
	{
	case 2: return {left, right};
	case 3: return {left, right, lfe};
	case 4: return {left, right, centre, backCentre};
	case 5: return {left, right, centre, surroundLeft, surroundRight};
	case 6: return {left, right, centre, lfe, surroundLeft, surroundRight};
	case 7: return {left, right, centre, lfe, backCentre, surroundLeft, surroundRight};
	case 8: return {left, right, centre, lfe, surroundLeft, surroundRight, surroundLeft, surroundRight};
	default: return {};
	}
}

/// Gain of a source channel at `place` on stereo output side `side` (0 left, 1 right): the
/// front pair at full level, the centre and the surrounds at -3 dB, the back centre at -6 dB
/// on both sides, the LFE left out.
double stereoGain(Place place, uint32_t side)
{
	constexpr double minus3dB = 0.70710678118654752;
	switch (place)
	{
	case Place::left: return side == 0 ? 1. : 0.;
	case Place::right: return side == 1 ? 1. : 0.;
	case Place::centre: return minus3dB;
	case Place::surroundLeft: return side == 0 ? minus3dB : 0.;
	case Place::surroundRight: return side == 1 ? minus3dB : 0.;
	case Place::backCentre: return 0.5;
	case Place::lfe: return 0.;
	}
	return 0.;
}

/// The weights with which each source channel of a list of `count` channels feeds output
/// channel `k` of a `channels`-channel device, or an empty vector when channel k takes
/// source channel k as it is (the list has no more channels than the device, or no
/// known layout, or the device has more than two channels).
std::vector<double> foldWeights(uint64_t count, uint32_t channels, uint32_t k)
{
	if (count <= channels || channels > 2)
		return {};
	std::vector<Place> places = placesOf(count);
	if (places.empty())
		return {};
	std::vector<double> weights(places.size());
	for (size_t c = 0; c < places.size(); ++c)
		weights[c] = channels == 2 ? stereoGain(places[c], k) : 0.5 * (stereoGain(places[c], 0) + stereoGain(places[c], 1));
	return weights;
}

const char *deviceName(_ZelAudio_internal *record)
{
	return record->outputDevice.name ? record->outputDevice.name : "";
}

/// Mixes one sender into `out` (channels × frames, non-interleaved), a
/// buffer the device asked for at `now` (clockSeconds) of `rate` frames a second.
void mixSender(SenderQueue &sender, double *out, uint32_t channels, uint32_t frames, double now, double rate)
{
	uint32_t written = 0;
	while (written < frames && !sender.lists.empty())
	{
		ZelList_ZelAudioSamples list = sender.lists.front();
		uint64_t length = listFrames(list);
		if (length <= sender.position)
		{
			// Empty, or used up: consumed without sound.
			popList(sender);
			continue;
		}
		uint32_t chunk = uint32_t(std::min<uint64_t>(frames - written, length - sender.position));
		uint64_t count = ZelListGetCount_ZelAudioSamples(list);
		for (uint32_t k = 0; k < channels; ++k)
		{
			const double *from = nullptr;
			uint32_t valid = 0;
			std::vector<double> weights = foldWeights(count, channels, k);
			if (weights.empty())
			{
				ZelAudioSamples s = ZelListGetValue_ZelAudioSamples(list, k + 1);
				if (!s.samples || s.sampleCount <= 0)
					continue;
				// Past the end of a short channel buffer: silence.
				uint64_t available = uint64_t(s.sampleCount) > sender.position ? uint64_t(s.sampleCount) - sender.position : 0;
				valid = uint32_t(std::min<uint64_t>(chunk, available));
				from = s.samples + sender.position;
			}
			else
			{
				// More channels than the device has: fold them down.
				sender.folded.assign(chunk, 0.);
				for (uint64_t c = 0; c < weights.size(); ++c)
				{
					ZelAudioSamples s = ZelListGetValue_ZelAudioSamples(list, c + 1);
					if (!s.samples || uint64_t(s.sampleCount) <= sender.position)
						continue;
					uint32_t length = uint32_t(std::min<uint64_t>(chunk, uint64_t(s.sampleCount) - sender.position));
					valid = std::max(valid, length);
					for (uint32_t j = 0; weights[c] != 0. && j < length; ++j)
						sender.folded[j] += weights[c] * s.samples[sender.position + j];
				}
				if (valid == 0)
					continue;
				from = sender.folded.data();
			}
			double *to = out + size_t(k) * frames + written;
			auto last = sender.lastSamples.find(k);
			if (last == sender.lastSamples.end())
			{
				// Not sounding on this channel yet: wait for the reserve.
				if (sender.lists.size() < startThreshold)
					return;
				float span = float(frames - written);
				for (uint32_t j = 0; j < valid; ++j)
					to[j] += double(float(j) / span) * from[j];
			}
			else
			{
				for (uint32_t j = 0; j < valid; ++j)
					to[j] += from[j];
			}
			sender.lastSamples[k] = valid ? from[valid - 1] : 0.;
		}
		if (sender.position == 0 && !sender.sentAt.empty() && rate > 0)
		{
			// The list's first frame goes out now: how long it waited.
			double wait = now + double(written) / rate - sender.sentAt.front();
			sender.meanWait = sender.meanWait < 0 ? wait : sender.meanWait + (wait - sender.meanWait) / waitAveraging;
		}
		sender.position += chunk;
		written += chunk;
		if (sender.position >= length)
			popList(sender);
	}
	if (written < frames && sender.lists.empty() && !sender.lastSamples.empty())
	{
		// Ran dry: hold each channel's last value and ramp it to silence.
		float span = float(frames - written);
		for (const auto &[k, v] : sender.lastSamples)
		{
			if (k < 0 || k >= int64_t(channels))
				continue;
			double *to = out + size_t(k) * frames + written;
			for (uint32_t j = 0; j < frames - written; ++j)
				to[j] += ZelReal_lerp(v, 0, float(j) / span);
		}
		sender.lastSamples.clear();
	}
}

void mixOutput(_ZelAudio_internal *record, double *out, uint32_t channels, uint32_t frames)
{
	if (!out)
	{
		bool discarded = false;
		for (auto &[sender, queue] : record->pendingOutput)
		{
			discarded = discarded || !queue.lists.empty();
			for (ZelList_ZelAudioSamples list : queue.lists)
				ZelRelease(list);
			queue.lists.clear();
			queue.sentAt.clear();
			queue.position = 0;
		}
		if (discarded)
			ZEL_LOG("This audio device (%s) doesn't support output.", deviceName(record));
		return;
	}
	double now = clockSeconds();
	double longest = -1;
	for (auto &[sender, queue] : record->pendingOutput)
	{
		mixSender(queue, out, channels, frames, now, record->streamRate);
		if (queue.lastSamples.empty())
			queue.meanWait = -1;
		else
			longest = std::max(longest, queue.meanWait);
	}
	record->longestWait.store(longest, std::memory_order_relaxed);
}

void ZelAudio_receivedEvent(_ZelAudio_internal *record, double *out, const double *in, uint32_t frames, double streamTime, uint32_t status)
{
	if (status)
		ZEL_LOG("Stream %s (%d) on %s.", status == zel::audio::StreamInputOverflow ? "overflow" : status == zel::audio::StreamOutputUnderflow ? "underflow" : "error",
			int(status), deviceName(record));

	record->outputTriggers->fire(streamTime);

	if (record->inputTriggers->size() != 0)
	{
		ZelList_ZelAudioSamples channels = ZelListCreate_ZelAudioSamples();
		ZelRetain(channels);
		int64_t inputChannels = in ? record->inputDevice.channelCount : 0;
		for (int64_t c = 0; c < inputChannels; ++c)
		{
			ZelAudioSamples s = ZelAudioSamples_alloc(frames);
			s.samplesPerSecond = record->streamRate;
			memcpy(s.samples, in + size_t(c) * frames, sizeof(double) * frames);
			ZelListAppendValue_ZelAudioSamples(channels, s);
		}
		record->inputTriggers->fire(channels);
		ZelRelease(channels);
	}

	uint32_t outputChannels = out ? uint32_t(record->outputDevice.channelCount) : 0;
	if (out)
		std::fill_n(out, size_t(outputChannels) * frames, 0.);
	ZelDispatch_sync(record->pendingOutputQueue, [&] { mixOutput(record, out, outputChannels, frames); });
}

/// Opens the record's stream: output when the device has outputs, capture
/// when asked for (or when the device has nothing else). Under streamMutex.
bool openStream(_ZelAudio_internal *record, bool capture, std::string &error)
{
	zel::audio::StreamRequest request;
	request.deviceId = record->deviceId;
	request.outputChannels = uint32_t(std::max<int64_t>(record->outputDevice.channelCount, 0));
	request.inputChannels = capture ? uint32_t(std::max<int64_t>(record->inputDevice.channelCount, 0)) : 0;
	request.sampleRate = uint32_t(ZelAudioSamples_sampleRate);
	request.bufferFrames = uint32_t(ZelAudioSamples_bufferSize);
	record->stream = zel::audio::backend().openStream(request, [record](double *out, const double *in, uint32_t frames, double time, uint32_t status) {
		ZelAudio_receivedEvent(record, out, in, frames, time, status);
	}, error);
	if (!record->stream)
		return false;
	record->capturing = request.inputChannels > 0;
	record->streamRate = record->stream->sampleRate();
	return true;
}

void freeRecord(_ZelAudio_internal *record)
{
	if (record->pendingOutputQueue)
		ZelDispatch_release(record->pendingOutputQueue);
	for (auto &[sender, queue] : record->pendingOutput)
		for (ZelList_ZelAudioSamples list : queue.lists)
			ZelRelease(list);
	ZelAudioInputDevice_release(record->inputDevice);
	ZelAudioOutputDevice_release(record->outputDevice);
	delete record;
}

/// The records whose stream plays sound, for soundLatency.
struct SoundingRecords
{
	std::mutex mutex;
	std::set<_ZelAudio_internal *> records;
};

SoundingRecords &soundingRecords()
{
	static auto *records = new SoundingRecords;
	return *records;
}

} // namespace

double zel::audio::soundLatency(void)
{
	SoundingRecords &sounding = soundingRecords();
	std::lock_guard<std::mutex> lock(sounding.mutex);
	if (sounding.records.empty())
		return 0;
	// A list waits behind what its sender has queued before it is mixed: the
	// sender's reserve before it sounds, what it keeps queued once it does.
	const double reserve = double(startThreshold) * double(ZelAudioSamples_bufferSize) / double(ZelAudioSamples_sampleRate);
	double longest = 0;
	for (_ZelAudio_internal *record : sounding.records)
	{
		double wait = record->longestWait.load(std::memory_order_relaxed);
		std::lock_guard<std::mutex> streamLock(record->streamMutex);
		longest = std::max(longest, (wait >= 0 ? wait : reserve) + (record->stream ? record->stream->outputLatency() : 0));
	}
	return longest;
}

void zel::audio::ensureCapture(_ZelAudio_internal *record)
{
	if (!record)
		return;
	std::lock_guard<std::mutex> lock(record->streamMutex);
	if (record->capturing || record->inputDevice.channelCount <= 0)
		return;
	// Reopen with the capture side; the output resumes on the new stream.
	record->stream.reset();
	std::string error;
	if (!openStream(record, true, error))
	{
		ZEL_LOG("Failed to open the audio device (%d): %s", int(record->deviceId), error.c_str());
		// Keep the output going if the capture side is what failed.
		openStream(record, false, error);
	}
}

void zel::audio::waitForPendingSends(ZelAudioOut ao)
{
	if (ao)
		ZelDispatch_sync(ao->pendingOutputQueue, [] {});
}

extern "C" _ZelAudio_internal *ZelAudio_make(unsigned int deviceId)
{
	std::vector<zel::audio::DeviceInfo> devices;
	std::string error;
	zel::audio::backend().listDevices(devices, error);
	auto info = std::find_if(devices.begin(), devices.end(), [&](const zel::audio::DeviceInfo &d) { return d.id == deviceId; });
	if (info == devices.end())
	{
		ZEL_LOG("Failed to open the audio device (%d): %s", int(deviceId), error.empty() ? "no such device" : error.c_str());
		return nullptr;
	}

	auto *record = new _ZelAudio_internal;
	record->deviceId = deviceId;
	record->inputTriggers = std::make_unique<ZelTriggerSet<ZelList_ZelAudioSamples>>(retainList, releaseList);
	record->outputTriggers = std::make_unique<ZelTriggerSet<double>>();
	record->pendingOutputQueue = ZelDispatch_createSerialQueue("ZelAudio pending output", ZelEventLoop_getDispatchInteractiveAttribute());
	record->inputDevice = ZelAudioInputDevice_make(deviceId, ZelText_make(info->modelIdentifier.c_str()), ZelText_make(info->name.c_str()), info->inputChannels);
	ZelAudioInputDevice_retain(record->inputDevice);
	record->outputDevice = ZelAudioOutputDevice_make(deviceId, ZelText_make(info->modelIdentifier.c_str()), ZelText_make(info->name.c_str()), info->outputChannels);
	ZelAudioOutputDevice_retain(record->outputDevice);

	bool opened;
	{
		std::lock_guard<std::mutex> lock(record->streamMutex);
		// The capture side only for a device that has nothing else.
		opened = openStream(record, info->outputChannels == 0, error);
	}
	if (!opened)
	{
		ZEL_LOG("Failed to open the audio device (%d): %s", int(deviceId), error.c_str());
		freeRecord(record);
		return nullptr;
	}
	ZelRegister(record, ZelAudio_destroy);
	if (info->outputChannels > 0)
	{
		std::lock_guard<std::mutex> lock(soundingRecords().mutex);
		soundingRecords().records.insert(record);
	}
	return record;
}

extern "C" void ZelAudio_destroy(void *pointer)
{
	auto *record = static_cast<_ZelAudio_internal *>(pointer);
	{
		std::lock_guard<std::mutex> lock(soundingRecords().mutex);
		soundingRecords().records.erase(record);
	}
	{
		// Returns once the callback no longer runs.
		std::lock_guard<std::mutex> lock(record->streamMutex);
		record->stream.reset();
	}
	// Sends queued before the last user left run against the record now.
	ZelDispatch_sync(record->pendingOutputQueue, [] {});
	freeRecord(record);
}

extern "C" void ZelAudioOut_sendChannels(ZelAudioOut ao, ZelList_ZelAudioSamples channels, void *sender)
{
	if (!ao)
		return;
	ZelRetain(channels);
	double sentAt = clockSeconds();
	// On the caller's thread: the queue is free but while a mixer runs (a few
	// microseconds each buffer), and an append queued instead would wake a
	// thread for it at every buffer of every sender.
	ZelDispatch_sync(ao->pendingOutputQueue, [ao, channels, sender, sentAt] {
		SenderQueue &queue = ao->pendingOutput[sender];
		size_t limit = queue.lastSamples.empty() ? size_t(ZelAudio_maximumPendingLists) : soundingLimit;
		while (queue.lists.size() >= limit)
		{
			ZEL_LOG_DEBUG("Dropping the oldest audio of sender %p on %s.", sender, deviceName(ao));
			popList(queue);
		}
		queue.lists.push_back(channels);
		queue.sentAt.push_back(sentAt);
	});
}

extern "C" void ZelAudioOut_addTrigger(ZelAudioOut ao, void (*trigger)(double))
{
	if (ao)
		ao->outputTriggers->addTrigger(trigger);
}

extern "C" void ZelAudioOut_removeTrigger(ZelAudioOut ao, void (*trigger)(double))
{
	if (ao)
		ao->outputTriggers->removeTrigger(trigger);
}

extern "C" void ZelAudioIn_addTrigger(ZelAudioIn ai, void (*trigger)(ZelList_ZelAudioSamples))
{
	if (ai)
		ai->inputTriggers->addTrigger(trigger);
}

extern "C" void ZelAudioIn_removeTrigger(ZelAudioIn ai, void (*trigger)(ZelList_ZelAudioSamples))
{
	if (ai)
		ai->inputTriggers->removeTrigger(trigger);
}
