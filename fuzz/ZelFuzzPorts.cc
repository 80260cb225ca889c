// Fuzz target for port values set from outside: JSON text set on a port by
// identifier (any identifier, any flags), the pointer form of a handle type
// (issued and alive, issued and gone, never issued, near misses), getting the
// value back in every serialisation, and firing trigger ports by identifier,
// on the small graph of fixtures/ports.composition. Each input ends with every
// port cleared, so that nothing it set may stay registered.

#include "ZelFuzzSupport.h"

#include "ZelFuzzPortClasses.h"
#include "ZelTestRuntime.h"
#include "ports.h"

#include "ZelRuntimeContexts.h"
#include "ZelRuntimeState.h"

namespace
{

using namespace zel::fuzz;

const char *const dataPorts[] = {
	"Real:value", "Text:value", "Reals:value", "Color:value", "Handle:value",
	"Dictionary:value", "Point:value", "Url:value", "Texts:value", "Time:value",
};

const char *const otherPorts[] = {"Pulse:fired", "Nobody:here", "Real:", ":value", "", "real:value", "Real:value:value"};

/// The graph on a runtime of its own, set up once as the runtime does it.
class PortsComposition : public TestRuntime
{
public:
	PortsComposition() : TestRuntime(false)
	{
		FuzzPorts__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		FuzzPorts__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		FuzzPorts__compositionPerformDataOnlyTransmissions(state);
		FuzzPorts__installTriggerFunctions(state);
		// A live handle, issued by serialising it, and the address of one issued and gone.
		live = TestHandle_make(1);
		TestHandle_retain(live);
		liveText = take(TestHandle_getString(live));
		TestHandle gone = TestHandle_make(2);
		TestHandle_retain(gone);
		goneText = take(TestHandle_getString(gone));
		TestHandle_release(gone);
		clear();
	}

	/// Drops every port's value (the old value released, none stored), the
	/// trigger's too: it keeps the last text set on it.
	void clear()
	{
		for (const char *port : dataPorts)
			clear(port);
		clear("Pulse:fired");
	}
	void clear(const char *port)
	{
		FuzzPorts__compositionSetPortValue(state, port, nullptr, 1, 0, 0, 1, 0);
	}

	std::string get(const char *port, int serializationType)
	{
		return take(FuzzPorts__compositionGetPortValue(state, port, serializationType, 1));
	}

	CompositionState *state = nullptr;
	TestHandle live = nullptr;
	std::string liveText;
	std::string goneText;
};

PortsComposition &composition()
{
	static PortsComposition *c = new PortsComposition;
	return *c;
}

/// A pointer form, usually near a handle this process issued.
std::string pointerForm(PortsComposition &c, FuzzedDataProvider &data)
{
	switch (data.ConsumeIntegralInRange<int>(0, 3))
	{
	case 0: return c.liveText;
	case 1: return c.goneText;
	case 2: return "{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(c.live) + data.ConsumeIntegralInRange<int64_t>(-64, 64)) + "}";
	default: return "{\"pointer\":" + data.ConsumeRandomLengthString(32) + "}";
	}
}

void setPorts(FuzzedDataProvider &data)
{
	static const bool trace = getenv("ZEL_FUZZ_TRACE") != nullptr;
	PortsComposition &c = composition();
	size_t start = registeredCount();
	// The ports this input may leave a value on: only those are cleared at its end.
	std::vector<const char *> touched;
	for (int step = 0; step < 4 && data.remaining_bytes() > 0; ++step)
	{
		const char *port = data.ConsumeIntegralInRange<int>(0, 7) == 0 ? data.PickValueInArray(otherPorts) : data.PickValueInArray(dataPorts);
		std::string json = data.ConsumeBool() ? pointerForm(c, data) : data.ConsumeRandomLengthString(512);
		bool update = data.ConsumeBool();
		// Without "has old value" the old value stays the caller's to release; a
		// runner always passes it, so it is always passed here.
		bool hasNew = data.ConsumeIntegralInRange<int>(0, 7) != 0;
		bool telemetry = data.ConsumeBool();
		touched.push_back(port);
		if (trace)
			fprintf(stderr, "set %s to %s update=%d telemetry=%d hasNew=%d (registered %zu)\n", port, json.c_str(), update, telemetry, hasNew, registeredCount());
		FuzzPorts__compositionSetPortValue(c.state, port, json.c_str(), 1, update, telemetry, 1, hasNew);
		if (update)
			c.settle();

		// A value's JSON text sets the same value again.
		c.get(port, 0);
		std::string text = c.get(port, 1);
		if (c.get(port, 2) != text)
			fail("the interprocess form is not the JSON form", port, text);
		if (text != "(NULL)" && text != "<NULL>")
		{
			FuzzPorts__compositionSetPortValue(c.state, port, text.c_str(), 1, 0, 0, 1, 1);
			std::string again = c.get(port, 1);
			if (again != text)
				fail("a port's JSON text does not set the same value", text, again);
		}
	}
	if (data.ConsumeBool())
	{
		FuzzPorts__compositionFireTriggerPortEvent(c.state, data.ConsumeBool() ? "Pulse:fired" : data.PickValueInArray(otherPorts));
		c.settle();
		// The trigger carries its text on to the text node.
		touched.push_back("Pulse:fired");
		touched.push_back("Text:value");
	}
	for (const char *port : touched)
		c.clear(port);
	// An event's last release may come just after the scheduler counts it done.
	auto waited = std::chrono::steady_clock::now();
	bool settled = TestRuntime::eventually([&] { return registeredCount() == start; }, 2);
	if (trace)
		fprintf(stderr, "cleared: %s after %.3f s (registered %zu, at start %zu)\n", settled ? "settled" : "NOT settled",
				std::chrono::duration<double>(std::chrono::steady_clock::now() - waited).count(), registeredCount(), start);
}

std::vector<Case> cases()
{
	return {{"set-ports", setPorts}};
}

}

ZEL_FUZZ_TARGET(cases)
