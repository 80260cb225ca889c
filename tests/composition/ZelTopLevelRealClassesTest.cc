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

#include <optional>
#include <unistd.h>

namespace {

class RealTopLevel : public WindowSystemFixture
{
};

TEST_F(RealTopLevel, StartsAndStopsEveryStatefulNodeAndLeavesNothingBehind)
{
	// The composition's relative paths (its images) name files of the resources
	// folder, where the program starts; the shared meshes are made once per
	// process and kept, so they are made before counting.
	const char *resources = ZelApp_getResourcesPath();
	ASSERT_TRUE(resources);
	ASSERT_EQ(chdir(resources), 0);
	for (ZelMesh (*shared)(void) : {ZelMesh_makeQuad, ZelMesh_makeQuadWithoutNormals, ZelMesh_makeEquilateralTriangle, ZelMesh_makeCube})
		ASSERT_TRUE(shared());
	size_t registered = ZelHeap_getRegisteredCount();
	std::optional<TestRuntime> runtime;
	CompositionState *state = nullptr;
	// The runtime's thread: set-up, instance init and trigger start.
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
	// The start events, the windows' first reports and frames run while the main loop turns.
	pumpFor(1.0);
	screenshot();
	onWorker([&] {
		QOBADt6FfGx86_64__nodeInstanceTriggerStop(state);
		EXPECT_TRUE(runtime->settle());
		EXPECT_TRUE(TestRuntime::heldNodesOf(state, qoba_top::nodeCount).empty()) << "no node is left locked";
	});
	onWorker([&] { QOBADt6FfGx86_64__nodeInstanceFini(state); });
	// The windows close on the main thread; then everything the classes made is gone.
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

}  // namespace
