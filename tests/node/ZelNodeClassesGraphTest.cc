// Real node classes inside a generated composition on the runtime: the
// start-up event runs the classes through the generated calls.

#include "catalogue.h"
#include "classes.h"
#include "ZelTestRuntime.h"

#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

class ClassesGraph : public TestRuntime
{
public:
	ClassesGraph() : TestRuntime(false)
	{
		NodeClasses__bindRuntimeState(&runtime);
		state = zelCreateCompositionState(&runtime, "Top");
		NodeClasses__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		NodeClasses__compositionPerformDataOnlyTransmissions(state);
		NodeClasses__installTriggerFunctions(state);
	}
	~ClassesGraph()
	{
		settle();
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		NodeClasses__bindRuntimeState(nullptr);
	}
	template <class T>
	T value(const char *port)
	{
		T out{};
		memcpy(static_cast<void *>(&out), zelGetDataForPort(state, port), sizeof(T));
		return out;
	}

	CompositionState *state = nullptr;
};

TEST(NodeClassesGraph, StartEventRunsTheClasses)
{
	size_t registered = ZelHeap_getRegisteredCount();
	{
		ClassesGraph graph;
		NodeClasses__nodeInstanceInit(graph.state);
		NodeClasses__nodeInstanceTriggerStart(graph.state);
		ASSERT_TRUE(graph.settle());
		EXPECT_EQ(graph.value<ZelBoolean>("Switch:value"), 1u);
		EXPECT_EQ(std::string(graph.value<ZelText>("Pick:out")), "42 is on");
		EXPECT_EQ(graph.value<ZelText>("Share:sameValue"), graph.value<ZelText>("Pick:out"));
		EXPECT_EQ(graph.value<ZelInteger>("Text:integer"), 42);
		EXPECT_EQ(graph.value<ZelReal>("Real:real"), 42.0);
		// The boolean datum of Became Greater Than: 42 > 10 held at its run.
		void *slot = zelGetNodeContextInstanceData(zelGetNodeContext(graph.state, test_node_classes::Above__node));
		ASSERT_NE(slot, nullptr);
		EXPECT_TRUE(*static_cast<bool *>(slot));
		NodeClasses__nodeInstanceTriggerStop(graph.state);
		NodeClasses__nodeInstanceFini(graph.state);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);  // blocks, texts and stored values all freed
}

TEST(NodeClassesCatalogue, EveryClassLivesAndEndsBalanced)
{
	size_t registered = ZelHeap_getRegisteredCount();
	{
		TestRuntime runtime(false);
		NodeCatalogue__bindRuntimeState(&runtime.runtime);
		CompositionState *state = zelCreateCompositionState(&runtime.runtime, "Top");
		NodeCatalogue__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		NodeCatalogue__compositionPerformDataOnlyTransmissions(state);
		NodeCatalogue__installTriggerFunctions(state);
		NodeCatalogue__nodeInstanceInit(state);
		NodeCatalogue__nodeInstanceTriggerStart(state);
		ASSERT_TRUE(runtime.settle());
		NodeCatalogue__nodeInstanceTriggerStop(state);
		NodeCatalogue__nodeInstanceFini(state);
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		NodeCatalogue__bindRuntimeState(nullptr);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}

}
