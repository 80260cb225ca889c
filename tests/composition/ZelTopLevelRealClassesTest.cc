// The application's top level on its real node classes, on an X display:
// registration from its tables, contexts with their initial values, set-up,
// instance init of its 118 stateful nodes, trigger start (its windows open
// and its start events run), trigger stop, finalisation, and afterwards no
// value it registered left behind.

#include "qoba.h"

#include "ZelApp.h"
#include "ZelHeap.h"
#include "ZelMesh.h"
#include "ZelTestRuntime.h"
#include "WindowSystemFixture.h"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace {

class RealTopLevel : public WindowSystemFixture
{
protected:
	/// Set-up, instance init and trigger start on the runtime's thread; the start events, the
	/// windows' first reports and frames then run while the main loop turns for a second.
	/// With `record`, the runtime keeps the telemetry.
	void start(bool record = false)
	{
		// The composition's relative paths (its images) name files of the resources
		// folder, where the program starts; the shared meshes are made once per
		// process and kept, so they are made before counting.
		const char *resources = ZelApp_getResourcesPath();
		ASSERT_TRUE(resources);
		ASSERT_EQ(chdir(resources), 0);
		for (ZelMesh (*shared)(void) : {ZelMesh_makeQuad, ZelMesh_makeQuadWithoutNormals, ZelMesh_makeEquilateralTriangle, ZelMesh_makeCube})
			ASSERT_TRUE(shared());
		registered = ZelHeap_getRegisteredCount();
		onWorker([&] {
			runtime.emplace(record);
			QOBADt6FfGx86_64__bindRuntimeState(&runtime->runtime);
			state = zelCreateCompositionState(&runtime->runtime, "Top");
			QOBADt6FfGx86_64__compositionAddNodeMetadata(state);
			zelInitContextForTopLevelComposition(state, true, 0);
			QOBADt6FfGx86_64__compositionPerformDataOnlyTransmissions(state);
			QOBADt6FfGx86_64__installTriggerFunctions(state);
			QOBADt6FfGx86_64__nodeInstanceInit(state);
			QOBADt6FfGx86_64__nodeInstanceTriggerStart(state);
		});
		pumpFor(1.0);
	}
	/// Trigger stop, finalisation and the windows closed; afterwards nothing the classes made is left.
	void stop()
	{
		onWorker([&] {
			QOBADt6FfGx86_64__nodeInstanceTriggerStop(state);
			EXPECT_TRUE(runtime->settle());
			EXPECT_TRUE(TestRuntime::heldNodesOf(state, qoba_top::nodeCount).empty()) << "no node is left locked";
		});
		onWorker([&] { QOBADt6FfGx86_64__nodeInstanceFini(state); });
		pumpFor(0.5);
		onWorker([&] {
			zelFiniContextForTopLevelComposition(state);
			zelFreeCompositionState(state);
			QOBADt6FfGx86_64__bindRuntimeState(nullptr);
			runtime.reset();
		});
		EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 10))
			<< ZelHeap_getRegisteredCount() - registered << " values left";
	}
	/// A port's value as JSON, read under its node's lock.
	std::string json(const char *port)
	{
		char *text = QOBADt6FfGx86_64__compositionGetPortValue(state, port, 1, 1);
		std::string out = text ? text : "(NULL)";
		free(text);
		return out;
	}

	std::optional<TestRuntime> runtime;
	CompositionState *state = nullptr;
	size_t registered = 0;
};

TEST_F(RealTopLevel, StartsAndStopsEveryStatefulNodeAndLeavesNothingBehind)
{
	start();
	screenshot();
	stop();
}

// Every press that plays or pauses, in turn: the pause state and the PLAY/PAUSE button's label
// agree after each ("PLAY" while paused). The reshuffle button, Space in either window, the
// playlist's steps and the toggles that resume all end a pause; a speed leaves it. Each press is
// read once the last node it runs has run for it: the label; the pause state for a Space that
// finds no pause (nothing changes, so neither edge detector fires); the player for a speed.
TEST_F(RealTopLevel, EveryPressKeepsThePauseStateAndTheButtonsLabelInAgreement)
{
	start(true);
	const char *label = "SelectInput14";
	const struct
	{
		const char *press;
		bool paused;
		const char *last;
	} presses[] = {
		{"MakeActionButton3:pressed", true, label},       {"ReceiveKeyboardButtons3:pressed", false, label},
		{"MakeActionButton3:pressed", true, label},       {"MakeActionButton2:pressed", false, label},
		{"MakeActionButton3:pressed", true, label},       {"ReceiveKeyboardButtons2:pressed", false, label},
		{"ReceiveKeyboardButtons2:pressed", false, "Switch8"}, {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton3:pressed", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton4:pressed", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton5:pressed", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeToggleButton:turnedOn", false, label},      {"MakeActionButton3:pressed", true, label},
		{"MakeToggleButton5:turnedOn", false, label},     {"MakeActionButton3:pressed", true, label},
		{"MakeActionButton7:pressed", true, "PlayMovie2"}, {"MakeActionButton2:pressed", false, label},
	};
	auto agree = [&](bool paused) {
		return json("Switch8:value") == (paused ? "true" : "false") &&
			   json("SelectInput14:out") == (paused ? "\"PLAY\"" : "\"PAUSE\"");
	};
	auto runs = [&](const char *node) {
		std::vector<std::string> records = runtime->sink->records();
		return std::count(records.begin(), records.end(), std::string("finished Top ") + node);
	};
	// The launch's own runs of the label end first.
	for (auto seen = runs(label) - 1; seen != runs(label); pumpFor(0.3))
		seen = runs(label);
	EXPECT_TRUE(agree(false)) << "launch";
	for (const auto &p : presses)
	{
		auto before = runs(p.last);
		QOBADt6FfGx86_64__compositionFireTriggerPortEvent(state, p.press);
		EXPECT_TRUE(pumpUntil([&] { return runs(p.last) > before; }, 5)) << p.press << " ran no " << p.last;
		EXPECT_TRUE(agree(p.paused)) << p.press << ": paused " << json("Switch8:value") << ", label "
									 << json("SelectInput14:out");
	}
	stop();
}

}  // namespace
