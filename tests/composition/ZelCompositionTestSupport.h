#pragma once
// A generated test composition running on a runtime state of its own:
// registered, given its contexts and trigger entries, with a recording
// telemetry sink; and waits for its events to settle.

#include "flow.h"
#include "ZelTestRuntime.h"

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

class FlowComposition : public TestRuntime
{
public:
	explicit FlowComposition(bool record = true) : TestRuntime(record)
	{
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

	/// The nodes some event still holds.
	std::vector<uint64_t> heldNodes() { return heldNodesOf(state, test_flow::composition.nodeCount); }

	double real(const char *port) { return *static_cast<double *>(zelGetDataForPort(state, port)); }
	const char *text(const char *port) { return *static_cast<const char **>(zelGetDataForPort(state, port)); }

	CompositionState *state = nullptr;
};
