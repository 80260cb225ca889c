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

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

class RealTopLevel : public WindowSystemFixture
{
protected:
	/// Set-up, instance init and trigger start on the runtime's thread, from the resources folder.
	void launch()
	{
		const char *resources = ZelApp_getResourcesPath();
		ASSERT_TRUE(resources);
		ASSERT_EQ(chdir(resources), 0);
		onWorker([&] {
			runtime.emplace(false);
			QOBADt6FfGx86_64__bindRuntimeState(&runtime->runtime);
			state = zelCreateCompositionState(&runtime->runtime, "Top");
			QOBADt6FfGx86_64__compositionAddNodeMetadata(state);
			zelInitContextForTopLevelComposition(state, true, 0);
			QOBADt6FfGx86_64__compositionPerformDataOnlyTransmissions(state);
			QOBADt6FfGx86_64__installTriggerFunctions(state);
			QOBADt6FfGx86_64__nodeInstanceInit(state);
			QOBADt6FfGx86_64__nodeInstanceTriggerStart(state);
		});
	}
	/// Trigger stop (every lock given back), finalisation, the windows closed, the state freed.
	void end()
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
	}
	/// A port's value as JSON, read on the runtime's thread.
	std::string json(const char *port)
	{
		std::string out;
		onWorker([&] {
			char *text = QOBADt6FfGx86_64__compositionGetPortValue(state, port, 1, 0);
			out = text ? text : "(NULL)";
			free(text);
		});
		return out;
	}

	std::optional<TestRuntime> runtime;
	CompositionState *state = nullptr;
};

TEST_F(RealTopLevel, StartsAndStopsEveryStatefulNodeAndLeavesNothingBehind)
{
	// The composition's relative paths (its images) name files of the resources
	// folder, where the program starts; the shared meshes are made once per
	// process and kept, so they are made before counting.
	for (ZelMesh (*shared)(void) : {ZelMesh_makeQuad, ZelMesh_makeQuadWithoutNormals, ZelMesh_makeEquilateralTriangle, ZelMesh_makeCube})
		ASSERT_TRUE(shared());
	size_t registered = ZelHeap_getRegisteredCount();
	launch();
	// The start events, the windows' first reports and frames run while the main loop turns.
	pumpFor(1.0);
	screenshot();
	// Then everything the classes made is gone.
	end();
	EXPECT_TRUE(pumpUntil([&] { return ZelHeap_getRegisteredCount() == registered; }, 10))
		<< ZelHeap_getRegisteredCount() - registered << " values left";
}

// Before a folder is dropped nothing has been loaded: the launch's toggles
// report their first states (ending a pause that never was), and the display
// refreshes run on; the clip clock stays unstarted, so the end-of-clip
// schedule never steps the empty playlist, and the control window keeps the
// drop hint, the bare path mark and the position's placeholder.
TEST_F(RealTopLevel, BeforeADropTheControlWindowKeepsTheDropHint)
{
	launch();
	pumpFor(1.5);
	const std::string hint = json("SelectLatest17:option1");
	EXPECT_NE(hint.find("Drag video folder here"), std::string::npos) << hint;
	EXPECT_EQ(json("MakeTextLayer2:text"), hint);
	EXPECT_EQ(json("PLAYLIST2:text"), json("SelectLatest11:option1"));
	EXPECT_EQ(json("NOWPLAYING2:text"), "\"-------\"");
	EXPECT_EQ(json("CycleThroughList2:position"), "0");
	EXPECT_EQ(json("Schedule:time"), "0.0") << "the clip clock never ran";
	end();
}

}  // namespace
