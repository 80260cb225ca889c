#pragma once
// A generated test composition running on a runtime state of its own:
// registered, given its contexts and trigger entries, with a recording
// telemetry sink; and waits for its events to settle.

#include "flow.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class FlowComposition
{
public:
	explicit FlowComposition(bool record = true)
	{
		if (record)
		{
			sink = std::make_shared<ZelRuntimeRecordingSink>();
			runtime.setTelemetrySink(sink);
		}
		TestFlow__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		TestFlow__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		TestFlow__installTriggerFunctions(state);
	}
	~FlowComposition()
	{
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		TestFlow__bindRuntimeState(nullptr);
	}

	/// Waits until no event is in flight and the workers have let go of their references.
	bool settle(double seconds = 10)
	{
		ZelDispatchTime deadline = ZelDispatch_timeAfterSeconds(seconds);
		if (!runtime.getScheduler().waitUntilNoEventsInFlight(deadline))
			return false;
		return ZelDispatchGroup_wait(runtime.getTriggerWorkersGroup(), deadline) == 0;
	}

	/// Polls `condition` until it holds or `seconds` pass.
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

	/// The nodes some event still holds.
	std::vector<uint64_t> heldNodes()
	{
		std::vector<uint64_t> held;
		for (uint64_t n = 0; n < test_flow::composition.nodeCount; ++n)
			if (zelGetNodeLockOwner(state, n) != 0)
				held.push_back(n);
		return held;
	}

	double real(const char *port) { return *static_cast<double *>(zelGetDataForPort(state, port)); }
	const char *text(const char *port) { return *static_cast<const char **>(zelGetDataForPort(state, port)); }

	ZelRuntimeState runtime;
	std::shared_ptr<ZelRuntimeRecordingSink> sink;
	CompositionState *state = nullptr;
};
