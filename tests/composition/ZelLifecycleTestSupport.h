#pragma once
// The lifecycle fixture composition on a runtime state of its own, set up as
// the runtime does it (registration, contexts with initial values, set-up
// data-only transmissions, trigger entries), with a recording telemetry sink.

#include "lifecycle.h"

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

class LifecycleComposition
{
public:
	LifecycleComposition()
	{
		lc::clearCalls();
		sink = std::make_shared<ZelRuntimeRecordingSink>();
		runtime.setTelemetrySink(sink);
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

	bool settle(double seconds = 10)
	{
		ZelDispatchTime deadline = ZelDispatch_timeAfterSeconds(seconds);
		if (!runtime.getScheduler().waitUntilNoEventsInFlight(deadline))
			return false;
		return ZelDispatchGroup_wait(runtime.getTriggerWorkersGroup(), deadline) == 0;
	}

	static bool eventually(const std::function<bool()> &condition, double seconds = 10)
	{
		auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		while (!condition())
		{
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}

	std::vector<uint64_t> heldNodes()
	{
		std::vector<uint64_t> held;
		for (uint64_t n = 0; n < test_lifecycle::composition.nodeCount; ++n)
			if (zelGetNodeLockOwner(state, n) != 0)
				held.push_back(n);
		return held;
	}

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

	ZelRuntimeState runtime;
	std::shared_ptr<ZelRuntimeRecordingSink> sink;
	CompositionState *state = nullptr;
};
