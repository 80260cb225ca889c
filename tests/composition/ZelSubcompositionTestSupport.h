/*
 * Sets up one parent state and two instance states on a shared runtime, and tears them down again
 * once their events have settled. A test fires parent events or calls an instance directly, waits
 * with settle(), and then reads ports by name through the static helpers. Locks and reference
 * counts may lag behind settle(), so tests poll those with eventually().
 */
#pragma once
// The subparent test composition (two instances of the subclock
// subcomposition) on a runtime state of its own, with a recording telemetry
// sink; waits for its events to settle.

#include "subparent.h"
#include "subclock.h"
#include "ZelSubcompositionTestClasses.h"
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
#include <string>
#include <thread>
#include <vector>

class SubParentComposition : public TestRuntime
{
public:
	SubParentComposition()
	{
		TestSubParent__bindRuntimeState(&runtime);
		test_subclock__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		// The identifier prefixes the instance's telemetry records, which tests match as "started
		// Top/Clock1 Describe".
		clock1 = zelCreateCompositionState(&runtime, "Top/Clock1");
		clock2 = zelCreateCompositionState(&runtime, "Top/Clock2");
		TestSubParent__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		TestSubParent__installTriggerFunctions(state);  // with the instances' relays
		// The call log is global, so entries from an earlier test or from set-up must go before a
		// test compares the whole list.
		test_sub_classes::clearCalls();
	}
	~SubParentComposition()
	{
		// A test that stopped at a failed assertion may have left describe held; its run could
		// then not end and settle() would wait for it.
		test_sub_classes::holdDescribe(false);
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(clock2);
		zelFreeCompositionState(clock1);
		zelFreeCompositionState(state);
		test_subclock__bindRuntimeState(nullptr);
		TestSubParent__bindRuntimeState(nullptr);
	}

	/// Nodes that some event still holds, as "<composition>:<index>".
	std::vector<std::string> heldNodes()
	{
		// Owner 0 means unlocked. Nodes are read one after another, so the result is no single
		// snapshot while events run. Node 2 held in the first instance gives "Top/Clock1:2".
		std::vector<std::string> held;
		const std::pair<CompositionState *, size_t> compositions[] = {
			{state, test_subparent::composition.nodeCount}, {clock1, test_subclock::composition.nodeCount}, {clock2, test_subclock::composition.nodeCount}};
		for (const auto &[s, count] : compositions)
			for (uint64_t n = 0; n < count; ++n)
				if (zelGetNodeLockOwner(s, n) != 0)
					held.push_back(std::string(s->compositionIdentifier) + ":" + std::to_string(n));
		return held;
	}

	// The cast is unchecked, so the caller must pick the helper that fits the port's type.
	static double real(CompositionState *s, const char *port) { return *static_cast<double *>(zelGetDataForPort(s, port)); }
	static long long integer(CompositionState *s, const char *port) { return *static_cast<int64_t *>(zelGetDataForPort(s, port)); }
	static std::string text(CompositionState *s, const char *port)
	{
		const char *t = *static_cast<const char **>(zelGetDataForPort(s, port));
		// A port without a text reads as "(null)", which keeps it distinct from an empty text.
		return t ? t : "(null)";
	}
	// The instance's own context is read like a node's; the flag is set after a Seconds run and
	// clear after a refresh-only one.
	bool outputEvent(CompositionState *instance) { return zelGetNodeContextOutputEvent(zelGetCompositionContext(instance), 0); }
	/// The trigger function installed on port 2 of an instance's node.
	static const void *triggerFunction(CompositionState *instance, uint64_t node)
	{
		return zelGetPortContextTriggerFunction(zelGetNodeContextPortContext(zelGetNodeContext(instance, node), 2));
	}

	// Owned by this object: created in the constructor and freed in the destructor, so tests must
	// not keep them longer.
	CompositionState *state = nullptr;
	CompositionState *clock1 = nullptr;
	CompositionState *clock2 = nullptr;
};
