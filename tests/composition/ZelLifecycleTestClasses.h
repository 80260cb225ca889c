#pragma once
/**
 * Recording doubles of node classes and three port types for the lifecycle
 * and port-value tests (tests/composition/fixtures/lifecycle.composition).
 *
 * Types: TestList, a counted list of numbers; TestPair, two lists held by
 * value (16 bytes, like a dictionary); TestHandle, a counted object whose
 * JSON names it by address ({"pointer":n}), honoured only for handles this
 * process issued and that are still alive ({"label":k} makes a new one).
 *
 * Classes record every call as one line ("player.init url=... @Top") with
 * the composition state current on the thread. Stateful classes keep an
 * LcDatum registered with the heap; its deallocator records "free:<name>".
 * The ticker's trigger start runs a thread that fires its trigger until the
 * trigger stop. Any thread.
 */

#include "ZelRuntimeCompositionState.h"
#include "ZelTestNodeClasses.h"

#include <cstdint>
#include <string>
#include <vector>

struct TestListData;
typedef TestListData *TestList;
struct TestPair
{
	TestList keys;
	TestList values;
};
struct TestHandleData;
typedef TestHandleData *TestHandle;
struct LcDatum;

extern "C" {

TestList TestList_make(const std::vector<double> &values);
void TestList_retain(TestList list);
void TestList_release(TestList list);
char *TestList_getSummary(TestList list);
char *TestList_getString(TestList list);
TestList TestList_makeFromJson(json_object *json);

void TestPair_retain(TestPair pair);
void TestPair_release(TestPair pair);
char *TestPair_getSummary(TestPair pair);
char *TestPair_getString(TestPair pair);
TestPair TestPair_makeFromJson(json_object *json);

TestHandle TestHandle_make(int label);
void TestHandle_retain(TestHandle handle);
void TestHandle_release(TestHandle handle);
char *TestHandle_getSummary(TestHandle handle);
char *TestHandle_getString(TestHandle handle);
TestHandle TestHandle_makeFromJson(json_object *json);

void lc_calc__nodeEvent(TestPair values, TestReal *result);
void lc_sum__nodeEvent(TestList values, TestReal *sum);
void lc_dict_make__nodeEvent(TestList keys, TestList values, TestPair *dictionary);
void lc_list_make_2__nodeEvent(TestReal item1, bool item1Event, TestReal item2, bool item2Event, TestList *list, bool *listEvent);
void lc_count__nodeEvent(void);
void lc_seen__nodeEvent(void);
void lc_record__nodeEvent(TestReal value);

void *lc_player__nodeInstanceInit(TestText url, TestReal loop, TestReal rate, TestReal setTime);
void lc_player__nodeInstanceTriggerStart(void **instance, void (*decoded)(TestReal));
void lc_player__nodeInstanceTriggerUpdate(void **instance, TestReal setTime, TestText url, TestReal loop, TestReal rate,
										  void (*decoded)(TestReal));
void lc_player__nodeInstanceTriggerStop(void **instance);
void lc_player__nodeInstanceFini(void **instance);

uint64_t lc_layer__nodeInstanceInit(void);
bool lc_compare__nodeInstanceInit(void);
void *lc_cycle__nodeInstanceInit(void);

void *lc_ticker__nodeInstanceInit(void);
void lc_ticker__nodeInstanceTriggerStart(void **instance, void (*tick)(void));
void lc_ticker__nodeInstanceTriggerStop(void **instance);
void lc_ticker__nodeInstanceFini(void **instance);

void *lc_start__nodeInstanceInit(void);
void lc_start__nodeInstanceTriggerStart(void **instance, void (*started)(void));
void lc_start__nodeInstanceFini(void **instance);

void lc_sub__compositionSetPublishedInputPortValue(CompositionState *compositionState, const char *portName, const char *valueAsJson,
												   int isThreadSafe);
void lc_sub__compositionPerformDataOnlyTransmissions(CompositionState *compositionState);

}

namespace lc
{
/// Every recorded call since the last clear, in order.
std::vector<std::string> calls();
/// The recorded calls that start with `prefix`.
std::vector<std::string> callsStartingWith(const std::string &prefix);
void clearCalls();
/// Times the ticker's chain node ran since the last clear.
uint64_t tickCount();
/// While set, the player's trigger update puts a new datum in the slot.
void setReplaceOnUpdate(bool replace);
/// While set, the list maker sleeps a little (to widen races in concurrency tests).
void setSlowMakers(bool slow);
/// Live LcDatum objects.
int liveData();
/// The datum in a slot (for checks of the instance data).
std::string datumName(const LcDatum *datum);
}
