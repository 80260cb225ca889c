#pragma once
// What every test composition needs around it: a runtime state of its own
// with a recording telemetry sink, a wait for its events to settle, a poll,
// and the nodes some event still holds.

#include "ZelDispatch.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TestRuntime
{
public:
	explicit TestRuntime(bool record = true)
	{
		if (record)
		{
			sink = std::make_shared<ZelRuntimeRecordingSink>();
			runtime.setTelemetrySink(sink);
		}
	}

	/// Waits until no event is in flight and no trigger worker is left.
	bool settle(double seconds = 20)
	{
		ZelDispatchTime deadline = ZelDispatch_timeAfterSeconds(seconds);
		if (!runtime.getScheduler().waitUntilNoEventsInFlight(deadline))
			return false;
		return ZelDispatchGroup_wait(runtime.getTriggerWorkersGroup(), deadline) == 0;
	}

	/// Polls `condition` until it holds or `seconds` pass.
	static bool eventually(const std::function<bool()> &condition, double seconds = 20)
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

	/// The nodes of `compositionState`'s first `nodeCount` that some event still holds.
	static std::vector<uint64_t> heldNodesOf(CompositionState *compositionState, uint64_t nodeCount)
	{
		std::vector<uint64_t> held;
		for (uint64_t n = 0; n < nodeCount; ++n)
			if (zelGetNodeLockOwner(compositionState, n) != 0)
				held.push_back(n);
		return held;
	}

	ZelRuntimeState runtime;
	std::shared_ptr<ZelRuntimeRecordingSink> sink;
};
