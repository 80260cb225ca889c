/*
 * Test doubles that log how the runtime calls node classes and port types, so that tests can
 * compare the exact sequence. Node functions append lines to one shared log, and the lc functions
 * read it back, clear it or switch behaviour. Stateful classes put a heap-registered datum in
 * their instance slot at init; later calls reach it through that slot, and its deallocator logs
 * the end of its life. Port values are counted objects too, converted to and from JSON. The log,
 * counters and switches are process-wide, so compositions in one process share them.
 */
#include "ZelLifecycleTestClasses.h"

#include "ZelHeap.h"
#include "ZelRuntimeHandles.h"
#include "ZelRuntimeNodeLocks.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

struct TestListData
{
	std::vector<double> values;
};

struct TestHandleData
{
	int label;
};

// One type serves the player, cycle, ticker and start classes: only start uses fired, only the
// ticker uses running and thread. Destroying a joinable std::thread terminates the process, so a
// started ticker must be stopped before its datum is freed.
struct LcDatum
{
	std::string name;
	bool fired = false;
	std::atomic<bool> running{false};
	std::thread thread;
};

namespace
{
// Guards recorded alone; the values below it are atomics, read and written without the lock.
std::mutex callsMutex;
std::vector<std::string> recorded;
std::atomic<uint64_t> ticks{0};
std::atomic<bool> replaceOnUpdate{false};
std::atomic<bool> slowMakers{false};
std::atomic<int> live{0};
// Shared by all kinds and untouched by clearCalls, so a player made first and a cycle made next
// are player#1 and cycle#2, and numbers keep rising from test to test.
std::atomic<int> generation{0};
std::atomic<uint64_t> nextLayer{1000};

// Builds the whole line before taking the lock. "seen" becomes "seen @Top" under the state Top,
// and "seen @none" on a thread with no current state.
void record(const std::string &line)
{
	CompositionState *current = zelGetCurrentCompositionStateFromThreadLocalStorage();
	std::string withState = line + " @" + (current ? zelGetCompositionStateCompositionIdentifier(current) : "none");
	std::lock_guard<std::mutex> lock(callsMutex);
	recorded.push_back(withState);
}

// %g keeps six significant digits and drops trailing zeros: 10.0 gives "10", 4.25 gives "4.25",
// 1234567 gives "1.23457e+06".
std::string number(double value)
{
	char text[32];
	snprintf(text, sizeof text, "%g", value);
	return text;
}

// Pushes straight to the log, so a free line carries no "@" suffix.
void freeDatum(void *pointer)
{
	LcDatum *datum = static_cast<LcDatum *>(pointer);
	{
		std::lock_guard<std::mutex> lock(callsMutex);
		recorded.push_back("free:" + datum->name);
	}
	--live;
	delete datum;
}

LcDatum *makeDatum(const char *kind)
{
	LcDatum *datum = new LcDatum;
	datum->name = std::string(kind) + "#" + std::to_string(++generation);
	ZelRegisterF(datum, freeDatum, "ZelLifecycleTestClasses", __LINE__, __func__, "datum");
	++live;
	return datum;
}

/// The datum in a class's slot.
LcDatum *datumIn(void **instance)
{
	return static_cast<LcDatum *>(*instance);
}

void freeList(void *pointer)
{
	delete static_cast<TestListData *>(pointer);
}

// Revokes before deleting: the allocator may reuse the address, and an old pointer text must not
// then name a different object.
void freeHandle(void *pointer)
{
	ZelRuntimeHandles_revoke(pointer);
	delete static_cast<TestHandleData *>(pointer);
}

// A null list and an empty one both read "[]".
std::string listText(TestList list)
{
	std::string text = "[";
	if (list)
		for (size_t i = 0; i < list->values.size(); ++i)
			text += (i ? "," : "") + number(list->values[i]);
	return text + "]";
}
}

namespace lc
{
// Returns a copy, so a caller can walk it while other threads go on recording.
std::vector<std::string> calls()
{
	std::lock_guard<std::mutex> lock(callsMutex);
	return recorded;
}
std::vector<std::string> callsStartingWith(const std::string &prefix)
{
	std::vector<std::string> out;
	for (const std::string &line : calls())
		if (line.compare(0, prefix.size(), prefix) == 0)
			out.push_back(line);
	return out;
}
// Leaves the live count, both switches and the name and layer numbering as they are.
void clearCalls()
{
	std::lock_guard<std::mutex> lock(callsMutex);
	recorded.clear();
	ticks = 0;
}
uint64_t tickCount() { return ticks.load(); }
void setReplaceOnUpdate(bool replace) { replaceOnUpdate = replace; }
void setSlowMakers(bool slow) { slowMakers = slow; }
int liveData() { return live.load(); }
std::string datumName(const LcDatum *datum) { return datum ? datum->name : "(none)"; }
}

extern "C" {

// The new list starts with no reference; whoever keeps it must retain it.
TestList TestList_make(const std::vector<double> &values)
{
	TestListData *list = new TestListData{values};
	ZelRegisterF(list, freeList, "ZelLifecycleTestClasses", __LINE__, __func__, "list");
	return list;
}
void TestList_retain(TestList list) { ZelRetain(list); }
void TestList_release(TestList list) { ZelRelease(list); }
// The text comes from strdup, as in the other summary and string functions, so the caller releases
// it with free.
char *TestList_getSummary(TestList list) { return strdup(("list" + listText(list)).c_str()); }
char *TestList_getString(TestList list) { return strdup(listText(list).c_str()); }
// Null or anything but an array gives an empty list, not a null one.
TestList TestList_makeFromJson(json_object *json)
{
	std::vector<double> values;
	if (json && json_object_is_type(json, json_type_array))
		for (size_t i = 0; i < json_object_array_length(json); ++i)
			values.push_back(json_object_get_double(json_object_array_get_idx(json, i)));
	return TestList_make(values);
}

void TestPair_retain(TestPair pair)
{
	ZelRetain(pair.keys);
	ZelRetain(pair.values);
}
void TestPair_release(TestPair pair)
{
	ZelRelease(pair.keys);
	ZelRelease(pair.values);
}
char *TestPair_getSummary(TestPair pair) { return strdup(("pair" + listText(pair.keys) + listText(pair.values)).c_str()); }
char *TestPair_getString(TestPair pair)
{
	return strdup(("{\"keys\":" + listText(pair.keys) + ",\"values\":" + listText(pair.values) + "}").c_str());
}
// A missing member stays null and becomes an empty list: {"keys":[1]} gives pair[1][].
TestPair TestPair_makeFromJson(json_object *json)
{
	json_object *keys = nullptr, *values = nullptr;
	if (json)
	{
		json_object_object_get_ex(json, "keys", &keys);
		json_object_object_get_ex(json, "values", &values);
	}
	return TestPair{TestList_makeFromJson(keys), TestList_makeFromJson(values)};
}

TestHandle TestHandle_make(int label)
{
	TestHandleData *handle = new TestHandleData{label};
	ZelRegisterF(handle, freeHandle, "ZelLifecycleTestClasses", __LINE__, __func__, "handle");
	return handle;
}
void TestHandle_retain(TestHandle handle) { ZelRetain(handle); }
void TestHandle_release(TestHandle handle) { ZelRelease(handle); }
char *TestHandle_getSummary(TestHandle handle) { return strdup(handle ? ("handle " + std::to_string(handle->label)).c_str() : "none"); }
char *TestHandle_getString(TestHandle handle)
{
	if (!handle)
		return strdup("null");
	// Issuing here is what lets makeFromJson accept this address later; getSummary issues nothing.
	ZelRuntimeHandles_issue(handle, "TestHandle");
	return strdup(("{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}").c_str());
}
// "pointer" wins over "label": when the pointer is refused the result is null, even if a label is
// present.
TestHandle TestHandle_makeFromJson(json_object *json)
{
	json_object *field = nullptr;
	if (json && json_object_object_get_ex(json, "pointer", &field))
	{
		// Honoured only for a handle this process issued to a live object; the
		// value made here carries no reference of its own.
		void *object = ZelRuntimeHandles_retainIssued(static_cast<uint64_t>(json_object_get_int64(field)), "TestHandle");
		if (!object)
			return nullptr;
		ZelRelease(object);
		return static_cast<TestHandle>(object);
	}
	if (json && json_object_object_get_ex(json, "label", &field))
		return TestHandle_make(json_object_get_int(field));
	return nullptr;
}

// The result is the number of keys, so keys [100,200] give 2 and null keys give 0.
void lc_calc__nodeEvent(TestPair values, TestReal *result)
{
	*result = values.keys ? static_cast<double>(values.keys->values.size()) : 0;
	record("calc " + listText(values.keys) + listText(values.values));
}
void lc_sum__nodeEvent(TestList values, TestReal *sum)
{
	*sum = 0;
	if (values)
		for (double v : values->values)
			*sum += v;
	record("sum");
}
// Passes on the very same lists without retaining them; the counts are left to the caller.
void lc_dict_make__nodeEvent(TestList keys, TestList values, TestPair *dictionary)
{
	*dictionary = TestPair{keys, values};
	record("dict " + listText(keys) + listText(values));
}
// Reads *listEvent without setting it, so the caller must initialise it; "out=" shows its value on
// entry. A run for 100 and 7 with nodes 0, 2 and 15 locked logs "make 100,7 flags=11 out=0
// held=0,2,15".
void lc_list_make_2__nodeEvent(TestReal item1, bool item1Event, TestReal item2, bool item2Event, TestList *list, bool *listEvent)
{
	// Sleeps before the locks are sampled, so "held=" shows them as they stand after the delay.
	if (slowMakers)
		std::this_thread::sleep_for(std::chrono::microseconds(50));
	// The nodes some event holds while the maker runs (the fixture has 19).
	std::string held;
	if (CompositionState *current = zelGetCurrentCompositionStateFromThreadLocalStorage())
		for (uint64_t node = 0; node < 19; ++node)
			if (zelGetNodeLockOwner(current, node))
				held += (held.empty() ? "" : ",") + std::to_string(node);
	record("make " + number(item1) + "," + number(item2) + " flags=" + std::to_string(item1Event) + std::to_string(item2Event) +
		   " out=" + std::to_string(*listEvent) + " held=" + (held.empty() ? "-" : held));
	*list = TestList_make({item1, item2});
}
// Only counts, which keeps a running ticker from filling the log.
void lc_count__nodeEvent(void) { ++ticks; }
void lc_seen__nodeEvent(void) { record("seen"); }
void lc_record__nodeEvent(TestReal value) { record("decoded " + number(value)); }

void *lc_player__nodeInstanceInit(TestText url, TestReal loop, TestReal rate, TestReal setTime)
{
	record(std::string("player.init url=") + (url ? url : "(null)") + " loop=" + number(loop) + " rate=" + number(rate) +
		   " setTime=" + number(setTime));
	return makeDatum("player");
}
void lc_player__nodeInstanceTriggerStart(void **instance, void (*decoded)(TestReal))
{
	record("player.start " + datumIn(instance)->name + (decoded ? " decoded" : " (no trigger)"));
}
void lc_player__nodeInstanceTriggerUpdate(void **instance, TestReal setTime, TestText url, TestReal loop, TestReal rate,
										  void (*decoded)(TestReal))
{
	record("player.update " + datumIn(instance)->name + " setTime=" + number(setTime) + " url=" + (url ? url : "(null)") +
		   " loop=" + number(loop) + " rate=" + number(rate) + (decoded ? " decoded" : " (no trigger)"));
	// The line above already carries the old datum's name. The old datum is not released here, so
	// the caller has to notice that the slot changed.
	if (replaceOnUpdate)
		*instance = makeDatum("player");
}
void lc_player__nodeInstanceTriggerStop(void **instance) { record("player.stop " + datumIn(instance)->name); }
void lc_player__nodeInstanceFini(void **instance) { record("player.fini " + datumIn(instance)->name); }

// The instance data is a plain number, 1000 for the first layer and 1001 for the next, so it has
// no datum and no free line.
uint64_t lc_layer__nodeInstanceInit(void)
{
	uint64_t id = nextLayer++;
	record("layer.init " + std::to_string(id));
	return id;
}
bool lc_compare__nodeInstanceInit(void)
{
	record("compare.init");
	return false;
}
void *lc_cycle__nodeInstanceInit(void)
{
	record("cycle.init");
	return makeDatum("cycle");
}

void *lc_ticker__nodeInstanceInit(void)
{
	record("ticker.init");
	return makeDatum("ticker");
}
void lc_ticker__nodeInstanceTriggerStart(void **instance, void (*tick)(void))
{
	record("ticker.start");
	LcDatum *datum = datumIn(instance);
	// A second start without a stop returns here; assigning over a thread that is still joinable
	// would terminate the process.
	if (datum->running.exchange(true))
		return;
	// Captures the datum itself, not the slot, so the datum must stay alive until the stop has
	// joined the thread.
	datum->thread = std::thread([datum, tick] {
		while (datum->running.load())
		{
			tick();
			std::this_thread::sleep_for(std::chrono::microseconds(100));
		}
	});
}
void lc_ticker__nodeInstanceTriggerStop(void **instance)
{
	record("ticker.stop");
	LcDatum *datum = datumIn(instance);
	// Cleared before the join, or the loop would not end. The join waits for a tick in progress,
	// so no tick runs once stop has returned; a ticker that was not started has nothing to join.
	datum->running = false;
	if (datum->thread.joinable())
		datum->thread.join();
}
void lc_ticker__nodeInstanceFini(void **instance) { record("ticker.fini " + datumIn(instance)->name); }

void *lc_start__nodeInstanceInit(void)
{
	record("start.init");
	return makeDatum("start");
}
void lc_start__nodeInstanceTriggerStart(void **instance, void (*started)(void))
{
	LcDatum *datum = datumIn(instance);
	record("start.start " + datum->name);
	// Fires once in the life of its datum.
	if (!datum->fired)
	{
		// Set before the call, so a start that comes back in from started() does not fire again.
		// Later starts are still logged.
		datum->fired = true;
		started();
	}
}
void lc_start__nodeInstanceFini(void **instance) { record("start.fini " + datumIn(instance)->name); }

void lc_sub__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, const char *valueAsJson,
												   int isThreadSafe)
{
	// Names the state passed in rather than the thread's current one, so the line has no "@"
	// suffix. Calling record with this lock held would deadlock, as the mutex is not recursive.
	std::lock_guard<std::mutex> lock(callsMutex);
	recorded.push_back(std::string("sub.set ") + zelGetCompositionStateCompositionIdentifier(compositionState) + " " + portName + "=" +
					   valueAsJson + " flag=" + std::to_string(isThreadSafe));
}
void lc_sub__compositionPerformDataOnlyTransmissions(CompositionState *compositionState)
{
	std::lock_guard<std::mutex> lock(callsMutex);
	recorded.push_back(std::string("sub.perform ") + zelGetCompositionStateCompositionIdentifier(compositionState));
}

}
