#pragma once
// The application's top level on its real node classes, started on an X
// display as the program starts it (set-up, instance init, trigger start),
// and stopped and finalised again; for the tests that drive it whole.

#include "ZelTopLevelStart.h"

#include "ZelApp.h"
#include "ZelMesh.h"
#include "ZelSceneText.h"
#include "ZelTestRuntime.h"
#include "WindowSystemFixture.h"

#include <functional>
#include <optional>
#include <unistd.h>

class RealTopLevelFixture : public WindowSystemFixture
{
protected:
	/// Goes to the resources folder, where the composition's relative paths
	/// (its images) point, and makes the shared meshes (texts' anchored quads
	/// included), which are made once per process and kept (so made before
	/// anything is counted).
	void prepare()
	{
		const char *resources = ZelApp_getResourcesPath();
		ASSERT_TRUE(resources);
		ASSERT_EQ(chdir(resources), 0);
		for (ZelMesh (*shared)(void) : {ZelMesh_makeQuad, ZelMesh_makeQuadWithoutNormals, ZelMesh_makeEquilateralTriangle, ZelMesh_makeCube})
			ASSERT_TRUE(shared());
		for (ZelHorizontalAlignment horizontal : {ZelHorizontalAlignment_Left, ZelHorizontalAlignment_Center, ZelHorizontalAlignment_Right})
			for (ZelVerticalAlignment vertical : {ZelVerticalAlignment_Top, ZelVerticalAlignment_Center, ZelVerticalAlignment_Bottom})
				ASSERT_TRUE(ZelSceneText_makeAnchoredQuad(ZelAnchor_make(horizontal, vertical)));
	}

	/// Starts the composition (after prepare); `record`: the runtime's telemetry is recorded.
	/// `beforeTriggers`, when given, runs on the main thread between instance init (the windows
	/// are made) and trigger start.
	void start(bool record, const std::function<void()> &beforeTriggers = {})
	{
		prepare();
		onWorker([&] {
			runtime.emplace(record);
			state = initTopLevel(&runtime->runtime);
		});
		if (beforeTriggers)
			beforeTriggers();
		onWorker([&] { QOBADt6FfGx86_64__nodeInstanceTriggerStart(state); });
	}

	/// Trigger stop (no node left locked), finalisation, the windows closed, the state freed.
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
			freeTopLevel(state);
			runtime.reset();
		});
		state = nullptr;
	}

	/// A test that ended early (a failed assertion) is stopped and finalised
	/// here: left running, its triggers would fire into the freed test.
	void TearDown() override
	{
		if (state)
			stop();
		WindowSystemFixture::TearDown();
	}

	std::optional<TestRuntime> runtime;
	CompositionState *state = nullptr;
};
