/*
 * Supplies the operations of value types by type index, and records each subcomposition
 * registration while giving the child a minimal node. Type operations are instantiated from one
 * template and kept in a constant table that testType searches. registerChild looks up how much of
 * "Top" is registered so far, appends that to the shared recorder, then adds one node whose port
 * callbacks do nothing. A test that counts registrations has to call resetTopLevelRecorder first,
 * since the recorder otherwise keeps entries from earlier runs.
 */
#include "ZelTopLevelTestDoubles.h"

#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelCoordinateUnit.h"
#include "ZelCurve.h"
#include "ZelCurveEasing.h"
#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelDurationType.h"
#include "ZelFileType.h"
#include "ZelHeap.h"
#include "ZelInteger.h"
#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelLoopType.h"
#include "ZelMathExpressionList.h"
#include "ZelPoint2d.h"
#include "ZelRange.h"
#include "ZelReal.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeRegistry.h"
#include "ZelText.h"
#include "ZelWrapMode.h"

#include <cstdlib>
#include <cstring>

namespace zel::test
{

namespace
{

template <class T, T (*Make)(json_object *), void (*Retain)(T), void (*Release)(T), char *(*GetString)(T)>
constexpr TestType makeTestType(const char *name)
{
	// The type's functions are template arguments, so the lambdas capture nothing and convert to
	// the plain function pointers that TestType holds.
	return TestType{
		name,
		sizeof(T),
		[](void *buffer, json_object *json) {
			T value = Make(json);
			// The buffer owns this reference; the release operation below gives it back, so each
			// store needs one matching release.
			Retain(value);
			memcpy(buffer, &value, sizeof(T));
		},
		[](void *buffer) {
			T value;
			memcpy(&value, buffer, sizeof(T));
			Release(value);
		},
		[](const void *buffer) {
			T value;
			memcpy(&value, buffer, sizeof(T));
			return GetString(value);
		},
	};
}

#define ZEL_TEST_TYPE(T) makeTestType<T, T##_makeFromJson, T##_retain, T##_release, T##_getString>(#T)

const std::map<uint64_t, TestType> &testTypes()
{
	// Built on the first call and constant afterwards, so pointers to its entries stay valid until
	// the program exits.
	static const std::map<uint64_t, TestType> types = {
		{0, ZEL_TEST_TYPE(ZelBoolean)},
		{1, ZEL_TEST_TYPE(ZelText)},
		{4, ZEL_TEST_TYPE(ZelPoint2d)},
		{5, ZEL_TEST_TYPE(ZelReal)},
		{8, ZEL_TEST_TYPE(ZelList_ZelText)},
		{9, ZEL_TEST_TYPE(ZelList_ZelReal)},
		{10, ZEL_TEST_TYPE(ZelList_ZelBoolean)},
		{14, ZEL_TEST_TYPE(ZelInteger)},
		{15, ZEL_TEST_TYPE(ZelRange)},
		{16, ZEL_TEST_TYPE(ZelColor)},
		{19, ZEL_TEST_TYPE(ZelLoopType)},
		{29, ZEL_TEST_TYPE(ZelDurationType)},
		{31, ZEL_TEST_TYPE(ZelCurve)},
		{32, ZEL_TEST_TYPE(ZelCurveEasing)},
		{34, ZEL_TEST_TYPE(ZelMathExpressionList)},
		{35, ZEL_TEST_TYPE(ZelDictionary_ZelText_ZelReal)},
		{36, ZEL_TEST_TYPE(ZelCoordinateUnit)},
		{38, ZEL_TEST_TYPE(ZelWrapMode)},
		{39, ZEL_TEST_TYPE(ZelList_ZelInteger)},
		{41, ZEL_TEST_TYPE(ZelFileType)},
	};
	return types;
}

// A subcomposition of one node, "PublishedInputsTrigger", with "refresh" and
// the trigger "spunOff" (both event only, type index 0 of the child).
NodeContext *createChildContext(uint64_t nodeIndex)
{
	// The child has a single node, so index 0 is the one valid index.
	if (nodeIndex != 0)
		return nullptr;
	NodeContext *context = zelCreateNodeContext(false, false, 0);
	PortContext **ports = static_cast<PortContext **>(malloc(2 * sizeof(PortContext *)));
	ports[0] = zelCreatePortContext(nullptr, false, "");
	ports[1] = zelCreatePortContext(nullptr, true, "org.qoba.composition.PublishedInputsTrigger:spunOff");
	zelSetPortContextEventBlocking(ports[0], ZelPortEventBlocking_None);
	zelSetNodeContextPortContexts(context, ports, 2);
	return context;
}

void childSetPortValue(CompositionState *, const char *, const char *, int, int, int, int, int)
{
}

char *childGetPortValue(CompositionState *, const char *, int, int)
{
	return nullptr;
}

void childFireTriggerPortEvent(CompositionState *, const char *)
{
}

void childReleasePortData(void *, uint64_t)
{
}

}

void registerChild(const char *function, CompositionState *childState)
{
	// Both counts stay 0 when no record is found for "Top".
	ChildRegistration call{function, zelGetCompositionStateCompositionIdentifier(childState), 0, 0};
	// A temporary state on the child's runtime state serves as the key for the lookup; the counts
	// are copied out before it is freed.
	CompositionState *top = zelCreateCompositionState(zelGetCompositionStateRuntimeState(childState), "Top");
	if (ZelCompositionRecord *record = ZelRuntime_findRecord(top, __func__))
	{
		call.topNodeCount = record->nodes.size();
		// Calling back() on an empty vector is undefined, hence the check. With three nodes, the
		// last having four ports, the counts become 3 and 4.
		call.lastNodePortCount = record->nodes.empty() ? 0 : record->nodes.back().ports.size();
	}
	zelFreeCompositionState(top);
	topLevelRecorder().childRegistrations.push_back(call);

	zelAddNodeMetadata(childState, "PublishedInputsTrigger", createChildContext, childSetPortValue, childGetPortValue,
					   childFireTriggerPortEvent, childReleasePortData);
	// Type index 0 follows the child's own numbering, not the table above, where 0 is ZelBoolean.
	zelAddPortMetadata(childState, "PublishedInputsTrigger:refresh", "refresh", 0, "");
	zelAddPortMetadata(childState, "PublishedInputsTrigger:spunOff", "spunOff", 0, "");
}

const TestType *testType(uint64_t typeIndex)
{
	// Index 5 yields the ZelReal entry, while 2 has no entry and yields null.
	auto found = testTypes().find(typeIndex);
	return found == testTypes().end() ? nullptr : &found->second;
}

TopLevelRecorder &topLevelRecorder()
{
	static TopLevelRecorder recorder;
	return recorder;
}

void resetTopLevelRecorder()
{
	// Assigns in place: references to the recorder stay valid, but those to its earlier
	// registrations do not.
	topLevelRecorder() = TopLevelRecorder();
}

}
