#pragma once
// What every test composition needs around it: a runtime state of its own
// with a recording telemetry sink, a wait for its events to settle, a poll,
// the nodes some event still holds, and what the sink recorded.

#include "Eventually.h"
#include "ZelDispatch.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
		return ::eventually(condition, seconds);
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

	/// How often each node of the composition "Top" started, from the sink's records.
	static std::map<std::string, int> startedNodes(const std::vector<std::string> &records)
	{
		std::map<std::string, int> started;
		for (const std::string &line : records)
			if (line.rfind("started Top ", 0) == 0)
				++started[line.substr(12)];
		return started;
	}

	/// The records that begin with `prefix`.
	static int countPrefix(const std::vector<std::string> &records, const std::string &prefix)
	{
		return static_cast<int>(
			std::count_if(records.begin(), records.end(), [&](const std::string &line) { return line.rfind(prefix, 0) == 0; }));
	}

	ZelRuntimeState runtime;
	std::shared_ptr<ZelRuntimeRecordingSink> sink;
};
