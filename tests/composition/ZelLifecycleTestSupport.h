#pragma once
// The lifecycle fixture composition on a runtime state of its own, set up as
// the runtime does it (registration, contexts with initial values, set-up
// data-only transmissions, trigger entries), with a recording telemetry sink.

#include "lifecycle.h"
#include "ZelTestRuntime.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelLifecycleTestClasses.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

class LifecycleComposition : public TestRuntime
{
public:
	LifecycleComposition()
	{
		lc::clearCalls();
		TestLifecycle__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		TestLifecycle__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		TestLifecycle__compositionPerformDataOnlyTransmissions(state);
		TestLifecycle__installTriggerFunctions(state);
	}
	~LifecycleComposition()
	{
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		TestLifecycle__bindRuntimeState(nullptr);
		lc::setReplaceOnUpdate(false);
		lc::setSlowMakers(false);
	}

	std::vector<uint64_t> heldNodes() { return heldNodesOf(state, test_lifecycle::composition.nodeCount); }

	void *slot(uint64_t node) { return zelGetNodeContextInstanceData(zelGetNodeContext(state, node)); }
	LcDatum *datum(uint64_t node)
	{
		LcDatum *datum = nullptr;
		if (void *s = slot(node))
			memcpy(&datum, s, sizeof datum);
		return datum;
	}
	template <class T>
	T value(const char *port)
	{
		T out{};
		memcpy(static_cast<void *>(&out), zelGetDataForPort(state, port), sizeof(T));
		return out;
	}
	/// set-port-value with the flags in the documented order.
	void set(const char *port, const char *json, int threadSafe, int update, int telemetry, int hasOld, int hasNew)
	{
		TestLifecycle__compositionSetPortValue(state, port, json, threadSafe, update, telemetry, hasOld, hasNew);
	}
	std::string get(const char *port, int serializationType)
	{
		char *text = TestLifecycle__compositionGetPortValue(state, port, serializationType, 1);
		std::string out = text ? text : "(NULL)";
		free(text);
		return out;
	}

	CompositionState *state = nullptr;
};
