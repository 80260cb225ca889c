// Generated graphs running on the runtime: values, events, telemetry,
// reference counts and locks, per case of the flow fixture.

#include "ZelCompositionTestSupport.h"
#include "ZelTestNodeClasses.h"

#include "LogCapture.h"
#include "ZelEngineGraph.h"
#include "ZelEngineNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

const auto startedNodes = TestRuntime::startedNodes;
const auto countPrefix = TestRuntime::countPrefix;

struct FlowCase
{
	const char *name;
	std::function<void()> fire;
	std::map<std::string, double> values;      // port values once the events have ended
	std::map<std::string, int> started;       // how often each node ran
	int events;                                // events finished
};

TEST(ZelCompositionEngineTest, GraphsRunToTheirValuesEventsAndTelemetry)
{
	const std::vector<FlowCase> cases = {
		{"chain", [] { Top__TestFlow__S1__fired(2); }, {{"A1:sum", 3}, {"L1:value", 3}}, {{"A1", 1}, {"L1", 1}}, 1},
		{"join runs the joining node once, after both branches",
		 [] { Top__TestFlow__S2__fired(1); }, {{"X:sum", 11}, {"Y:sum", 21}, {"Z:a", 11}, {"Z:b", 21}, {"Z:sum", 32}},
		 {{"X", 1}, {"Y", 1}, {"Z", 1}}, 1},
		{"wall: the node runs, nothing after it", [] { Top__TestFlow__S3__fired(4); },
		 {{"H:held", 4}, {"P:b", 0}, {"P:sum", 0}}, {{"H", 1}}, 1},
		{"door open", [] { Top__TestFlow__S4__fired(5); }, {{"G:passed", 5}, {"Q:a", 5}, {"Q:sum", 1005}}, {{"G", 1}, {"Q", 1}}, 1},
		{"door closed: the next node is skipped", [] { Top__TestFlow__S4__fired(-1); },
		 {{"G:passed", -1}, {"Q:a", 0}, {"Q:sum", 0}}, {{"G", 1}}, 1},
		{"trigger node reached again", [] { Top__TestFlow__S5__fired(3); }, {{"R:sum", 4}, {"S5:again", 4}}, {{"R", 1}, {"S5", 1}}, 1},
		{"spin-off event from inside a chain", [] { Top__TestFlow__S6__fired(2); }, {{"K:value", 2}, {"M:a", 102}, {"M:sum", 103}},
		 {{"K", 1}, {"M", 1}}, 2},
		{"loop run: the feedback node runs again and feeds its receiver", [] { Top__TestFlow__S7__fired(1); },
		 {{"MT:b", 3}, {"MT:sum", 4}, {"B:a", 4}, {"B:sum", 2}, {"C:sum", 3}}, {{"MT", 2}, {"B", 1}, {"C", 1}}, 1},
	};
	// With nobody listening, the reports are skipped and the same values must arrive.
	for (bool listening : {true, false})
	for (const FlowCase &c : cases)
	{
		SCOPED_TRACE(std::string(c.name) + (listening ? "" : " (nobody listening)"));
		size_t baseline = ZelHeap_getRegisteredCount();
		{
			FlowComposition flow(listening);
			size_t before = ZelHeap_getRegisteredCount();
			c.fire();
			ASSERT_TRUE(flow.settle());
			for (const auto &[port, value] : c.values)
				EXPECT_EQ(flow.real(port.c_str()), value) << port;
			if (listening)
			{
				std::vector<std::string> records = flow.sink->records();
				EXPECT_EQ(startedNodes(records), c.started);
				EXPECT_EQ(countPrefix(records, "eventFinished Top "), c.events);
			}
			EXPECT_TRUE(FlowComposition::eventually([&] { return flow.heldNodes().empty(); }));
			EXPECT_TRUE(FlowComposition::eventually([&] { return ZelHeap_getRegisteredCount() == before; }))
				<< ZelHeap_getRegisteredCount() << " values registered, " << before << " before the event";
		}
		EXPECT_EQ(ZelHeap_getRegisteredCount(), baseline);
	}
}

TEST(ZelCompositionEngineTest, TelemetrySummariesFollowWhatIsWatched)
{
	FlowComposition flow;
	flow.sink->watchPort("A1:sum");
	flow.sink->watchPort("L1:value");
	flow.sink->watchPort("W:value");
	Top__TestFlow__S1__fired(2);
	ASSERT_TRUE(flow.settle());
	Top__TestFlow__S8__pulsed();
	ASSERT_TRUE(flow.settle());
	std::vector<std::string> r = flow.sink->records();
	auto has = [&](const std::string &line) { return std::find(r.begin(), r.end(), line) != r.end(); };
	// A data trigger nobody watches: event, no data.
	EXPECT_TRUE(has("output Top S1:fired event=1 data=0 summary=(null)"));
	EXPECT_TRUE(has("input Top A1:a event=1 data=0 summary=(null)"));
	// One summary shared by the output and its watched input.
	EXPECT_TRUE(has("output Top A1:sum event=1 data=1 summary=3"));
	EXPECT_TRUE(has("input Top L1:value event=1 data=1 summary=3"));
	// An event-only cable into a watched data input: the input's own value, data flag false.
	// (W:value's initial JSON is a string, so the number port holds its default 0.)
	EXPECT_TRUE(has("input Top W:value event=1 data=0 summary=0"));
	EXPECT_STREQ(flow.text("L1:text"), "v=3");
	EXPECT_STREQ(flow.text("W:text"), "v=0");
	// Execution reports come in pairs, started before finished.
	auto started = std::find(r.begin(), r.end(), "started Top A1");
	auto finished = std::find(r.begin(), r.end(), "finished Top A1");
	EXPECT_LT(started, finished);
	EXPECT_NE(finished, r.end());
}

TEST(ZelCompositionEngineTest, EventsQueuedBehindAHeldNodeApplyInFireOrder)
{
	FlowComposition flow(false);
	// A1 (node 1) is held by an event of the test's own, so every event fired at S1 waits.
	uint64_t holder = zelGetNextEventId(flow.state);
	zelLockNode(flow.state, 1, holder);
	for (int i = 1; i <= 50; ++i)
		Top__TestFlow__S1__fired(i);
	EXPECT_TRUE(FlowComposition::eventually([&] { return zelGetNodeLockWaitingCount(flow.state, 1) == 1; }));
	EXPECT_EQ(flow.real("L1:value"), 0.5);
	zelUnlockNode(flow.state, 1);
	ASSERT_TRUE(flow.settle());
	// The last event fired is the last to pass its value on.
	EXPECT_EQ(flow.real("A1:sum"), 51);
	EXPECT_EQ(flow.real("L1:value"), 51);
}

// The group of trigger workers stays entered while any event fired at a
// port has not yet passed its value on, also once the events ahead of it
// have (their workers leave their hand-overs to the one behind them), and
// is left once the last one has.
TEST(ZelCompositionEngineTest, TriggerWorkersGroupHoldsUntilTheLastQueuedEventHasPassedItsValueOn)
{
	FlowComposition flow(false);
	ZelDispatchGroup group = flow.runtime.getTriggerWorkersGroup();
	uint64_t holder = zelGetNextEventId(flow.state);
	zelLockNode(flow.state, 1, holder);
	for (int i = 1; i <= 3; ++i)
		Top__TestFlow__S1__fired(i);
	ASSERT_TRUE(FlowComposition::eventually([&] { return zelGetNodeLockWaitingCount(flow.state, 1) == 1; }));
	EXPECT_NE(ZelDispatchGroup_wait(group, ZelDispatchTimeNow), 0);
	// The first event gets A1, and the test takes it back from its chain
	// before the second event asks: two events wait, the first has passed on.
	// The test asks again before it lets go (a lock of another holder, on a
	// thread of its own), so that it is next in line whenever the events run.
	uint64_t taker = zelGetNextEventId(flow.state);
	std::thread takeBack([&] { zelLockNode(flow.state, 1, taker); });
	ASSERT_TRUE(FlowComposition::eventually([&] { return zelGetNodeLockWaitingCount(flow.state, 1) == 2; }));
	zelUnlockNode(flow.state, 1);
	takeBack.join();
	ASSERT_TRUE(FlowComposition::eventually([&] { return zelGetNodeLockWaitingCount(flow.state, 1) == 1; }));
	EXPECT_EQ(flow.real("L1:value"), 2);
	EXPECT_NE(ZelDispatchGroup_wait(group, ZelDispatchTimeNow), 0);
	zelUnlockNode(flow.state, 1);
	ASSERT_TRUE(flow.settle());
	EXPECT_EQ(ZelDispatchGroup_wait(group, ZelDispatchTimeNow), 0);
	EXPECT_EQ(flow.real("L1:value"), 4);
}

TEST(ZelCompositionEngineTest, PausedCompositionDropsEventsWithoutRunningNodes)
{
	FlowComposition flow;
	size_t before = ZelHeap_getRegisteredCount();
	flow.runtime.pause();
	Top__TestFlow__S1__fired(2);
	Top__TestFlow__S8__pulsed();
	ASSERT_TRUE(flow.settle());
	std::vector<std::string> records = flow.sink->records();
	EXPECT_TRUE(startedNodes(records).empty());
	EXPECT_EQ(countPrefix(records, "eventFinished Top "), 2);
	EXPECT_EQ(countPrefix(records, "output Top "), 0);
	EXPECT_EQ(flow.real("A1:sum"), 0);
	EXPECT_TRUE(FlowComposition::eventually([&] { return ZelHeap_getRegisteredCount() == before; }));
	EXPECT_TRUE(flow.heldNodes().empty());

	// Nothing was left behind: after unpausing, both triggers work (the
	// drop-throttled one got its semaphore back).
	flow.runtime.unpause();
	flow.sink->clear();
	Top__TestFlow__S1__fired(2);
	Top__TestFlow__S8__pulsed();
	ASSERT_TRUE(flow.settle());
	EXPECT_EQ(flow.real("A1:sum"), 3);
	EXPECT_EQ(startedNodes(flow.sink->records()), (std::map<std::string, int>{{"A1", 1}, {"L1", 1}, {"W", 1}}));
}

TEST(ZelCompositionEngineTest, DropThrottledTriggerAdmitsOneEventUntilItsValueIsPassedOn)
{
	FlowComposition flow;
	// Hold W so that the first event's trigger worker waits in its lock call,
	// before it has passed the event on.
	uint64_t holder = zelGetNextEventId(flow.state);
	zelLockNode(flow.state, test_flow::W__node, holder);
	test_classes::clearCalls();
	Top__TestFlow__S8__pulsed();
	Top__TestFlow__S8__pulsed();
	Top__TestFlow__S8__pulsed();
	EXPECT_TRUE(FlowComposition::eventually([&] { return flow.sink->countPrefix("eventDropped Top S8:pulsed") == 2; }));
	zelUnlockNode(flow.state, test_flow::W__node);
	ASSERT_TRUE(flow.settle());
	EXPECT_EQ(test_classes::calls(), std::vector<std::string>{"label:0"});
	EXPECT_EQ(countPrefix(flow.sink->records(), "eventFinished Top "), 1);

	// Once passed on, the next event is admitted.
	Top__TestFlow__S8__pulsed();
	ASSERT_TRUE(flow.settle());
	EXPECT_EQ(test_classes::calls().size(), 2u);
	EXPECT_TRUE(flow.heldNodes().empty());
}

TEST(ZelCompositionEngineTest, InstanceDatumIsPassedFirstAndItsReferencesMove)
{
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		FlowComposition flow;
		// The slot is a heap cell the node's context owns; it starts empty.
		NodeContext *node = zelGetNodeContext(flow.state, test_flow::I__node);
		zelSetNodeContextInstanceData(node, calloc(1, sizeof(TestText)));
		Top__TestFlow__S9__fired(1);
		ASSERT_TRUE(flow.settle());
		TestText first = *static_cast<TestText *>(zelGetNodeContextInstanceData(node));
		ASSERT_NE(first, nullptr);
		EXPECT_STREQ(first, "1");
		EXPECT_EQ(ZelHeap_getReferenceCount(first), 1);

		Top__TestFlow__S9__fired(2);
		ASSERT_TRUE(flow.settle());
		TestText second = *static_cast<TestText *>(zelGetNodeContextInstanceData(node));
		EXPECT_STREQ(second, "1,2");
		EXPECT_EQ(ZelHeap_getReferenceCount(second), 1);  // the old datum was released (and freed)
		EXPECT_EQ(flow.real("I:count"), 2);
		TestText_release(second);  // what instance finalisation does
	}
	// The event's last references are dropped by its workers just after the
	// event counts as finished.
	EXPECT_TRUE(FlowComposition::eventually([&] { return ZelHeap_getRegisteredCount() == baseline; }));
}

// K10 passes its input text on as it is, into K11, which does the same: from
// the second event on, every output and input is given the value it holds.
// Each of the four ports keeps exactly one reference to the text.
TEST(ZelCompositionEngineTest, ATextPassedOnUnchangedKeepsOneReferencePerPort)
{
	size_t baseline = ZelHeap_getRegisteredCount();
	{
		FlowComposition flow;
		const char *text = flow.text("K10:text");
		ASSERT_STREQ(text, "same");
		EXPECT_EQ(ZelHeap_getReferenceCount(text), 1);
		for (int event = 1; event <= 3; ++event)
		{
			SCOPED_TRACE(event);
			Top__TestFlow__S10__pulsed();
			ASSERT_TRUE(flow.settle());
			for (const char *port : {"K10:kept", "K11:text", "K11:kept"})
				EXPECT_EQ(flow.text(port), text) << port;
			EXPECT_EQ(ZelHeap_getReferenceCount(text), 4);
		}
		// A new text at the start replaces the old one along the chain; the old one goes with its last port.
		TestFlow__compositionSetPortValue(flow.state, "K10:text", "\"other\"", 1, 0, 0, 1, 1);
		EXPECT_EQ(ZelHeap_getReferenceCount(text), 3);
		Top__TestFlow__S10__pulsed();
		ASSERT_TRUE(flow.settle());
		const char *other = flow.text("K11:kept");
		EXPECT_STREQ(other, "other");
		EXPECT_EQ(ZelHeap_getReferenceCount(other), 4);
	}
	EXPECT_TRUE(FlowComposition::eventually([&] { return ZelHeap_getRegisteredCount() == baseline; }));
}

TEST(ZelCompositionEngineTest, PortValuesSetAndReadByIdentifier)
{
	FlowComposition flow;
	size_t before = ZelHeap_getRegisteredCount();
	TestFlow__compositionSetPortValue(flow.state, "L1:text", "\"hello\"", 1, 0, 0, 1, 1);
	EXPECT_STREQ(flow.text("L1:text"), "hello");
	char *json = TestFlow__compositionGetPortValue(flow.state, "L1:text", 1, 1);
	EXPECT_STREQ(json, "\"hello\"");
	free(json);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);

	// A release without a new value leaves no freed pointer behind.
	TestFlow__compositionSetPortValue(flow.state, "L1:text", nullptr, 1, 0, 0, 1, 0);
	EXPECT_EQ(flow.text("L1:text"), nullptr);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before - 1);

	LogCapture log;
	TestFlow__compositionSetPortValue(flow.state, "A1:b", "{not json", 1, 0, 0, 1, 1);
	EXPECT_EQ(flow.real("A1:b"), 0);
	EXPECT_TRUE(log.contains("unreadable JSON"));
	TestFlow__compositionSetPortValue(flow.state, "Nobody:here", "1", 1, 0, 0, 1, 1);
	EXPECT_TRUE(log.contains("no data port \"Nobody:here\""));
	EXPECT_EQ(TestFlow__compositionCreateContextForNode(99), nullptr);
	EXPECT_TRUE(flow.heldNodes().empty());
}

// Installing trigger entries: a row naming a port the node lacks is logged and
// skipped; the rows after it are still installed. An unbound composition's
// entry drops its event.
TEST(ZelCompositionEngineTest, TriggerInstallationAndAnUnboundEntryFailCleanly)
{
	FlowComposition flow;
	zel::engine::Trigger missing{};
	missing.composition = &test_flow::composition;
	missing.node = test_flow::S1__node;
	missing.port = 9;
	zel::engine::Trigger present = missing;
	present.port = 1;
	const zel::engine::Trigger *const triggers[] = {&missing, &present};
	const void *const entries[] = {reinterpret_cast<const void *>(&Top__TestFlow__S8__pulsed),
								   reinterpret_cast<const void *>(&Top__TestFlow__S8__pulsed)};
	LogCapture log;
	zel::engine::installTriggerFunctions(flow.state, triggers, entries, 2);
	EXPECT_TRUE(log.contains("no trigger port 9 of node 0"));
	PortContext *port = zelGetNodeContextPortContext(zelGetNodeContext(flow.state, test_flow::S1__node), 1);
	EXPECT_EQ(zelGetPortContextTriggerFunction(port), entries[1]);

	TestFlow__bindRuntimeState(nullptr);
	Top__TestFlow__S8__pulsed();
	EXPECT_TRUE(log.contains("no runtime state is bound; the event is dropped"));
	TestFlow__bindRuntimeState(&flow.runtime);
	EXPECT_TRUE(flow.heldNodes().empty());
}

}

// A second run that the generator found can pass nothing on takes no locks;
// if its class set an output event all the same, transmitting would write
// into receivers other events may hold. Debug builds stop; release builds log
// and drop the events.
TEST(ZelCompositionEngineTest, ASecondRunThatWouldWriteIntoNodesItDoesNotHoldIsStopped)
{
	FlowComposition flow;
	const uint64_t mt = test_flow::MT__node;
	PortContext *sum = zelGetNodeContextPortContext(zelGetNodeContext(flow.state, mt), 3);
	ASSERT_STREQ(zel::engine::portIdentifierOf(test_flow::composition, mt, 3), "MT:sum");

	// Nothing set: nothing passes, nothing is said.
	{
		LogCapture log;
		zel::engine::transmitUnlocked(flow.state, test_flow::composition, mt, true);
		EXPECT_FALSE(log.contains("second run"));
	}
	*static_cast<double *>(zelGetPortContextData(sum)) = 42;
	zelSetPortContextEvent(sum, true);
#ifndef NDEBUG
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(zel::engine::transmitUnlocked(flow.state, test_flow::composition, mt, true),
				 "The second run of \"MT\" set an event at \"MT:sum\"");
#else
	LogCapture log;
	zel::engine::transmitUnlocked(flow.state, test_flow::composition, mt, true);
	EXPECT_TRUE(log.contains("The second run of \"MT\" set an event at \"MT:sum\""));
	EXPECT_EQ(flow.real("B:a"), 0) << "the receiver is left alone";
	EXPECT_FALSE(zelGetPortContextEvent(sum));
#endif
}
