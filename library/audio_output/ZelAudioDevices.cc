// Audio devices: listing, realizing a device value, the shared-device pool
// and device-change listening (by polling the lists).

#include "ZelAudioInternal.h"

#include "ZelHeap.h"
#include "ZelKeyedPool.h"
#include "ZelModuleLog.h"
#include "ZelTextEditing.h"

#include <atomic>
#include <cstdlib>

// Read once, when ZelAudio_use sets the timer up: a new value takes effect with the next timer,
// not with one already running.
double zel::audio::devicePollSeconds = 2.0;

namespace {

// Both directions draw on this one pool, keyed by device index. If input and output both realize
// to index 3, they share one record, and it stays open until the uses of both sides have been
// given back.
ZelKeyedPool<unsigned int, _ZelAudio_internal *> &ZelAudio_internalPool()
{
	// Never destroyed: devices may be given back during exit.
	static auto *pool = new ZelKeyedPool<unsigned int, _ZelAudio_internal *>("ZelAudio_internal", ZelAudio_make);
	return *pool;
}

// Typed wrapper, so that a trigger set can hold the lists it passes on through a plain function
// pointer.
template <typename List>
void retainValue(List list)
{
	ZelRetain(list);
}

template <typename List>
void releaseValue(List list)
{
	ZelRelease(list);
}

ZelTriggerSet<ZelList_ZelAudioInputDevice> &ZelAudio_inputDeviceCallbacks()
{
	static ZelTriggerSet<ZelList_ZelAudioInputDevice> set(retainValue<ZelList_ZelAudioInputDevice>, releaseValue<ZelList_ZelAudioInputDevice>);
	return set;
}

ZelTriggerSet<ZelList_ZelAudioOutputDevice> &ZelAudio_outputDeviceCallbacks()
{
	static ZelTriggerSet<ZelList_ZelAudioOutputDevice> set(retainValue<ZelList_ZelAudioOutputDevice>, releaseValue<ZelList_ZelAudioOutputDevice>);
	return set;
}

/// What one direction's functions need, so that realizing is written once.
template <typename Device>
struct Direction;

// The input side of the traits that realize() works through. `output` tells the backend which
// default device to look up; the functions forward to the calls typed for this direction.
template <>
struct Direction<ZelAudioInputDevice>
{
	typedef ZelList_ZelAudioInputDevice List;
	static constexpr bool output = false;
	static List list() { return ZelAudio_getInputDevices(); }
	static uint64_t count(List l) { return ZelListGetCount_ZelAudioInputDevice(l); }
	static ZelAudioInputDevice get(List l, uint64_t i) { return ZelListGetValue_ZelAudioInputDevice(l, i); }
	static char *json(ZelAudioInputDevice d) { return ZelAudioInputDevice_getString(d); }
	static ZelAudioInputDevice make(int64_t id, ZelText m, ZelText n, int64_t c) { return ZelAudioInputDevice_make(id, m, n, c); }
};

template <>
struct Direction<ZelAudioOutputDevice>
{
	typedef ZelList_ZelAudioOutputDevice List;
	static constexpr bool output = true;
	static List list() { return ZelAudio_getOutputDevices(); }
	static uint64_t count(List l) { return ZelListGetCount_ZelAudioOutputDevice(l); }
	static ZelAudioOutputDevice get(List l, uint64_t i) { return ZelListGetValue_ZelAudioOutputDevice(l, i); }
	static char *json(ZelAudioOutputDevice d) { return ZelAudioOutputDevice_getString(d); }
	static ZelAudioOutputDevice make(int64_t id, ZelText m, ZelText n, int64_t c) { return ZelAudioOutputDevice_make(id, m, n, c); }
};

// Null and "" both mean that a selector field is unset. realize() tests this before matching a
// text, so an unset field never selects a device.
bool isEmpty(ZelText text)
{
	return !text || !*text;
}

/// `text` contains `part`, case-sensitive.
bool contains(ZelText text, ZelText part)
{
	if (!text)
		return false;
	return ZelText_compare(text, {ZelTextComparison_Contains, true}, part);
}

// The JSON text belongs to the caller, hence the free().
template <typename Device>
void logDevice(const char *label, Device device)
{
	char *json = Direction<Device>::json(device);
	ZEL_LOG("%s%s", label, json);
	free(json);
}

// Makes fresh texts, so the result does not depend on the list or the caller's value that `d` came
// from. Null texts become "".
template <typename Device>
Device copyOf(Device d)
{
	return Direction<Device>::make(d.id, ZelText_make(d.modelUid ? d.modelUid : ""), ZelText_make(d.name ? d.name : ""), d.channelCount);
}

// Narrows a selector down in passes, each run only while nothing has been found. For example, id
// -1, no model and name "USB" skips the first two passes and takes the first device whose name
// contains "USB". Id 7 with that name falls back to the name if 7 is absent; id 7 alone then
// fails, because the default is only for a selector with no field set.
template <typename Device>
bool realize(Device device, Device *realized)
{
	typedef Direction<Device> D;
	// A complete description skips the listing, so a device that has since gone is noticed only
	// when the pool tries to open it.
	if (device.channelCount >= 1)
	{
		*realized = copyOf(device);
		return true;
	}
	logDevice("Requested device:          ", device);

	typename D::List devices = D::list();
	ZelRetain(devices);
	uint64_t count = D::count(devices);
	// Takes the first match in list order and stores a copy of it, since the candidate's texts
	// come from a list that is released below. List indices start at 1.
	auto find = [&](const std::function<bool(Device)> &matches, const char *label) -> bool {
		for (uint64_t i = 1; i <= count; ++i)
		{
			Device candidate = D::get(devices, i);
			if (matches(candidate))
			{
				logDevice(label, candidate);
				*realized = copyOf(candidate);
				return true;
			}
		}
		return false;
	};

	bool found = false;
	if (device.id != -1)
		found = find([&](Device d) { return d.id == device.id; }, "Matched by ID:             ");
	if (!found && device.id == -1 && !isEmpty(device.modelUid) && !isEmpty(device.name))
		found = find([&](Device d) { return contains(d.modelUid, device.modelUid) && contains(d.name, device.name); },
			"Matched by model and name: ");
	if (!found)
		found = find([&](Device d) {
			return (!isEmpty(device.modelUid) && contains(d.modelUid, device.modelUid))
				|| (!isEmpty(device.name) && contains(d.name, device.name));
		}, "Matched by model or name:  ");
	if (!found && device.id == -1 && isEmpty(device.modelUid) && isEmpty(device.name))
	{
		uint32_t defaultId = 0;
		std::string error;
		// The default is looked up in this direction's list too, so it counts only if it has
		// channels here. A false return with an empty error is not logged as a failure.
		if (zel::audio::backend().defaultDevice(D::output, defaultId, error))
			found = find([&](Device d) { return d.id == int64_t(defaultId); }, "Using default device:      ");
		else if (!error.empty())
			ZEL_LOG("Error: Couldn't enumerate audio devices: %s", error.c_str());
	}
	ZelRelease(devices);
	if (!found)
		ZEL_LOG("No matching device found.");
	return found;
}

template <typename Device>
_ZelAudio_internal *useShared(Device device)
{
	Device realized{};
	if (!realize(device, &realized))
		return nullptr;
	// realize() hands out unretained texts. Only the id is needed here, so this retain and the
	// release after the pool call dispose of them.
	ZelRetain(realized.modelUid);
	ZelRetain(realized.name);
	_ZelAudio_internal *record = ZelAudio_internalPool().useSharedInstance(uint32_t(realized.id));
	ZelRelease(realized.modelUid);
	ZelRelease(realized.name);
	return record;
}

// Fills the empty `list` passed in and returns it. A device with both input and output channels
// shows up in the lists of both directions, with the channel count of the one asked for.
template <typename List, typename Make, typename Append>
List listDevices(bool output, Make make, Append append, List list)
{
	std::vector<zel::audio::DeviceInfo> devices;
	std::string error;
	if (!zel::audio::backend().listDevices(devices, error))
		ZEL_LOG("Error: Couldn't enumerate audio devices: %s", error.c_str());
	for (const zel::audio::DeviceInfo &d : devices)
	{
		uint32_t channels = output ? d.outputChannels : d.inputChannels;
		if (channels)
			append(list, make(d.id, ZelText_make(d.modelIdentifier.c_str()), ZelText_make(d.name.c_str()), channels));
	}
	return list;
}

// Device-change listening.
std::atomic<uint32_t> ZelAudio_useCount{0};
// Guards pollTimer and lastListing; the use count is atomic and changes outside it.
std::mutex pollMutex;
ZelDispatchTimer pollTimer = nullptr;
std::vector<zel::audio::DeviceInfo> lastListing;

// Compares position by position, so the same devices in another order count as a change.
bool sameDevices(const std::vector<zel::audio::DeviceInfo> &a, const std::vector<zel::audio::DeviceInfo> &b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); ++i)
		if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].outputChannels != b[i].outputChannels || a[i].inputChannels != b[i].inputChannels)
			return false;
	return true;
}

// Fires both directions even if only one changed, each with a newly read list.
void ZelAudio_reconfigurationCallback()
{
	ZelList_ZelAudioInputDevice inputs = ZelAudio_getInputDevices();
	ZelAudio_inputDeviceCallbacks().fire(inputs);
	ZelList_ZelAudioOutputDevice outputs = ZelAudio_getOutputDevices();
	ZelAudio_outputDeviceCallbacks().fire(outputs);
}

} // namespace

void zel::audio::checkDevicesNow()
{
	std::vector<DeviceInfo> devices;
	std::string error;
	backend().listDevices(devices, error);
	{
		// The lock ends before the triggers fire, because a trigger that calls ZelAudio_disuse may
		// need this mutex itself. Storing the new listing under the lock means that of two checks
		// seeing the same change, only the first reports it.
		std::lock_guard<std::mutex> lock(pollMutex);
		if (sameDevices(devices, lastListing))
			return;
		lastListing = devices;
	}
	ZelAudio_reconfigurationCallback();
}

extern "C" ZelList_ZelAudioInputDevice ZelAudio_getInputDevices(void)
{
	return listDevices(false, ZelAudioInputDevice_make, ZelListAppendValue_ZelAudioInputDevice, ZelListCreate_ZelAudioInputDevice());
}

extern "C" ZelList_ZelAudioOutputDevice ZelAudio_getOutputDevices(void)
{
	return listDevices(true, ZelAudioOutputDevice_make, ZelListAppendValue_ZelAudioOutputDevice, ZelListCreate_ZelAudioOutputDevice());
}

extern "C" bool ZelAudioInputDevice_realize(ZelAudioInputDevice device, ZelAudioInputDevice *realized)
{
	return realized && realize(device, realized);
}

extern "C" bool ZelAudioOutputDevice_realize(ZelAudioOutputDevice device, ZelAudioOutputDevice *realized)
{
	return realized && realize(device, realized);
}

extern "C" ZelAudioIn ZelAudioIn_useShared(ZelAudioInputDevice device)
{
	_ZelAudio_internal *record = useShared(device);
	// Runs on every input use, since the record may already be open for output without capturing.
	// `record` is null when no device could be had.
	zel::audio::ensureCapture(record);
	return record;
}

extern "C" ZelAudioOut ZelAudioOut_useShared(ZelAudioOutputDevice device)
{
	return useShared(device);
}

extern "C" void ZelAudioIn_disuseShared(ZelAudioIn ai)
{
	ZelAudio_internalPool().disuseSharedInstance(ai);
}

extern "C" void ZelAudioOut_disuseShared(ZelAudioOut ao)
{
	ZelAudio_internalPool().disuseSharedInstance(ao);
}

extern "C" void ZelAudio_use(void)
{
	// fetch_add returns the count before the addition, so only the step from 0 to 1 starts the
	// timer.
	if (ZelAudio_useCount.fetch_add(1) != 0)
		return;
	std::lock_guard<std::mutex> lock(pollMutex);
	lastListing.clear();
	std::string error;
	// The baseline for the first poll: devices already present now are not reported as a change.
	zel::audio::backend().listDevices(lastListing, error);
	pollTimer = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default));
	// In nanoseconds: 2.0 seconds gives 2,000,000,000. The first poll comes one interval from now.
	uint64_t interval = uint64_t(zel::audio::devicePollSeconds * 1e9);
	ZelDispatchTimer_setTimer(pollTimer, ZelDispatch_time(ZelDispatch_now(), int64_t(interval)), interval, interval / 10);
	ZelDispatchTimer_setEventHandler(pollTimer, [] { zel::audio::checkDevicesNow(); });
	ZelDispatchTimer_resume(pollTimer);
}

extern "C" void ZelAudio_disuse(void)
{
	uint32_t count = ZelAudio_useCount.load();
	// Tests for zero before each attempt, as a plain decrement would wrap 0 to 4,294,967,295 and
	// later uses would not start the timer. A failed exchange reloads `count`, so the test is
	// repeated on the current value.
	do
	{
		if (count == 0)
		{
			ZEL_LOG("Error: Unbalanced ZelAudio_use() / _disuse() calls.");
			return;
		}
	} while (!ZelAudio_useCount.compare_exchange_weak(count, count - 1));
	// `count` still holds the value before the decrement, so 1 means the last user has left.
	if (count != 1)
		return;
	std::lock_guard<std::mutex> lock(pollMutex);
	if (pollTimer)
	{
		ZelDispatchTimer_cancel(pollTimer);
		ZelDispatch_release(pollTimer);
		pollTimer = nullptr;
	}
}

extern "C" void ZelAudio_addDevicesChangedTriggers(void (*inputTrigger)(ZelList_ZelAudioInputDevice), void (*outputTrigger)(ZelList_ZelAudioOutputDevice))
{
	// Added before the lists are read, so a change reported in between still reaches the triggers.
	// This does not start the polling; that takes ZelAudio_use.
	ZelAudio_inputDeviceCallbacks().addTrigger(inputTrigger);
	ZelAudio_outputDeviceCallbacks().addTrigger(outputTrigger);
	if (inputTrigger)
	{
		ZelList_ZelAudioInputDevice inputs = ZelAudio_getInputDevices();
		// The list arrives unretained: this reference keeps it alive during the call, and the
		// release afterwards lets it go unless the trigger kept its own.
		ZelRetain(inputs);
		inputTrigger(inputs);
		ZelRelease(inputs);
	}
	if (outputTrigger)
	{
		ZelList_ZelAudioOutputDevice outputs = ZelAudio_getOutputDevices();
		ZelRetain(outputs);
		outputTrigger(outputs);
		ZelRelease(outputs);
	}
}

extern "C" void ZelAudio_removeDevicesChangedTriggers(void (*inputTrigger)(ZelList_ZelAudioInputDevice), void (*outputTrigger)(ZelList_ZelAudioOutputDevice))
{
	// Leaves the use count alone, so polling goes on until the matching ZelAudio_disuse.
	ZelAudio_inputDeviceCallbacks().removeTrigger(inputTrigger);
	ZelAudio_outputDeviceCallbacks().removeTrigger(outputTrigger);
}
