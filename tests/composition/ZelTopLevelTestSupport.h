#pragma once
// The top-level composition on a runtime state of its own, set up as the
// runtime does it (registration from its tables, contexts with initial
// values, set-up data-only transmissions), with the recording trigger
// doubles installed on its 86 trigger ports in place of trigger entries.
// Node classes and unbuilt types are the generated recording doubles.

#include "qoba.h"
#include "qoba_toplevel_doubles.h"
#include "ZelTestRuntime.h"

#include "ZelHeap.h"
#include "ZelRuntimeContexts.h"
#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeState.h"
#include "ZelRuntimeTelemetry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class TopLevelComposition : public TestRuntime
{
public:
	TopLevelComposition()
	{
		top_doubles::clearCalls();
		top_doubles::resetNumbering();
		top_doubles::unmuteAll();
		QOBADt6FfGx86_64__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		QOBADt6FfGx86_64__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		QOBADt6FfGx86_64__compositionPerformDataOnlyTransmissions(state);
		for (size_t i = 0; i < top_doubles::triggerDoubleCount; ++i)
		{
			const top_doubles::TriggerDouble &trigger = top_doubles::triggerDoubles[i];
			NodeContext *node = zelGetNodeContext(state, trigger.node);
			zelSetPortContextTriggerFunction(zelGetNodeContextPortContext(node, trigger.port), trigger.function);
		}
	}
	~TopLevelComposition()
	{
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		QOBADt6FfGx86_64__bindRuntimeState(nullptr);
	}

	void *slot(uint64_t node) { return zelGetNodeContextInstanceData(zelGetNodeContext(state, node)); }
	uint64_t word(uint64_t node)
	{
		uint64_t value = 0;
		if (void *s = slot(node))
			memcpy(&value, s, sizeof value);
		return value;
	}
	TopDatum *datum(uint64_t node) { return reinterpret_cast<TopDatum *>(word(node)); }
	void *buffer(const std::string &port) { return zelGetDataForPort(state, port.c_str()); }
	void *handleIn(const std::string &port)
	{
		void *value = nullptr;
		memcpy(&value, buffer(port), sizeof value);
		return value;
	}
	/// Get-port-value as JSON text (serialisation 1), or "(NULL)".
	std::string json(const std::string &port, int serializationType = 1)
	{
		char *text = QOBADt6FfGx86_64__compositionGetPortValue(state, port.c_str(), serializationType, 0);
		std::string out = text ? text : "(NULL)";
		free(text);
		return out;
	}
	/// Set-port-value with the flags in the documented order.
	void set(const std::string &port, const char *json, int threadSafe, int update, int telemetry = 0, int hasOld = 1, int hasNew = 1)
	{
		QOBADt6FfGx86_64__compositionSetPortValue(state, port.c_str(), json, threadSafe, update, telemetry, hasOld, hasNew);
	}
	std::vector<uint64_t> heldNodes() { return heldNodesOf(state, qoba_top::nodeCount); }
	static std::string className(uint64_t node)
	{
		return qoba_top::composition.nodes[node].nodeClass->name;
	}
	static std::string identifier(uint64_t node) { return qoba_top::composition.nodes[node].identifier; }

	CompositionState *state = nullptr;
};
