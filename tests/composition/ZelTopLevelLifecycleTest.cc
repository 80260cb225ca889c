// The top-level composition's node-instance initialisation, trigger start and
// stop and finalisation, run through its generated lifecycle code against the
// recording doubles of its node classes.

#include "ZelTopLevelTestSupport.h"
#include "ZelGeneratorRun.h"

#include "ZelDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace
{

using top_doubles::calls;
using top_doubles::callsStartingWith;

// The 118 stateful nodes in visiting order, by node index.
const uint64_t instanceOrder[] = {
	40, 249, 250, 347, 331, 4, 252, 257, 258, 259, 260, 10, 17, 18, 173, 193, 15, 177, 12, 30, 28, 16, 11, 121,
	288, 142, 184, 277, 42, 332, 143, 216, 323, 44, 43, 76, 46, 45, 334, 3, 2, 32, 14, 157, 338, 227, 241, 243,
	59, 246, 247, 248, 329, 253, 210, 181, 31, 6, 179, 340, 160, 153, 149, 204, 346, 325, 344, 351, 169, 155, 145, 124,
	342, 151, 349, 208, 34, 63, 254, 209, 120, 79, 80, 81, 82, 211, 361, 98, 99, 100, 202, 374, 375, 104, 147, 198,
	105, 106, 1, 333, 47, 0, 122, 125, 29, 13, 27, 7, 8, 24, 22, 26, 20, 110, 139, 112, 114, 75,
};

// The trigger-start order; the stop order leaves out ProcessList and the three fire-on-start nodes.
const uint64_t startOrder[] = {10, 17, 42, 332, 44, 43, 76, 46, 45, 334, 3, 2, 32, 14, 1, 333, 47, 0};
// The sequence is startOrder with 332, 333, 47 and 0 taken out; the rest keep their relative
// order, so nodes are stopped in the order they were started, not in reverse.
const uint64_t stopOrder[] = {10, 17, 42, 44, 43, 76, 46, 45, 334, 3, 2, 32, 14, 1};

// The classes whose initialisation takes inputs, in the order the class takes them.
const std::map<std::string, std::vector<std::string>> initParameters = {
	{"zel.audio.send2", {"device"}},
	{"zel.ui.make.slider", {"setValue", "range"}},
	{"zel.ui.make.toggle", {"setValue"}},
	{"zel.video.play", {"url", "loop", "playbackRate", "setTime", "optimization"}},
};

// What a node's instance slot holds, which decides how the doubles name it in a record: "#" and a
// serial for a heap datum, "id:" and a number for an identifier, "false" for a boolean. Only heap
// data are reference counted and freed by fini.
enum class Kind
{
	Heap,
	Identifier,
	Boolean
};

// A class named in neither set counts as Heap, so a new class with a scalar slot has to be added
// to one of the sets, or the tests will look for a datum and a serial that it does not have.
Kind kindOf(const std::string &className)
{
	static const std::set<std::string> identifiers = {"zel.layer.arrange.grid", "zel.layer.make.rect", "zel.layer.make.scaled",
													  "zel.layer.make.text2"};
	static const std::set<std::string> booleans = {"zel.data.becameGreaterThan.ZelReal", "zel.data.becameLessThan.ZelReal"};
	return identifiers.count(className) ? Kind::Identifier : booleans.count(className) ? Kind::Boolean : Kind::Heap;
}

// Splits a record at white space: word 0 is the call, word 1 the class, word 2 the datum. A
// parameter's JSON may itself contain spaces, so the tests use just these three words and compare
// parameters on the whole line.
std::vector<std::string> words(const std::string &line)
{
	std::istringstream in(line);
	std::vector<std::string> out;
	for (std::string word; in >> word;)
		out.push_back(word);
	return out;
}

// The description and its lifecycle continuation pass the generator's checks,
// including the figures the lifecycle states (118 instances, 18 starts, 14
// stops, 73 finished, 2 released, 43 left alone, 86 fire ports).
TEST(ZelTopLevelLifecycleTest, TheLifecycleRecordsPassTheirOwnChecks)
{
	zel::test::GeneratorRun run = zel::test::runGenerator(std::string(QOBA_TOP_DESCRIPTION) + " " + QOBA_TOP_WITH +
														  zel::test::projectFolders() + " --check");
	EXPECT_EQ(run.status, 0) << run.output;
	// Success has to be silent too: a message printed along with exit status 0 still fails the
	// test.
	EXPECT_EQ(run.output, "");
}

TEST(ZelTopLevelLifecycleTest, InitVisitsTheInstanceTableWithEachClasssParameters)
{
	TopLevelComposition c;
	// Distinct values in the player's numeric inputs, so that a swapped parameter shows.
	c.set("PlayMovie2:setTime", "2.5", 0, 0);
	c.set("PlayMovie2:playbackRate", "1.5", 0, 0);
	// Cleared after the inputs are set, because the log is later expected to hold init lines and
	// nothing else.
	top_doubles::clearCalls();
	// A baseline, so that the count below measures what init creates and not data that were alive
	// before it.
	int liveBefore = top_doubles::liveData();

	const zel::engine::Lifecycle &lifecycle = qoba_top::lifecycle;
	// Must stop the test on a mismatch, since the loop below uses the table's own count to index
	// instanceOrder.
	ASSERT_EQ(lifecycle.instanceCount, std::size(instanceOrder));
	EXPECT_EQ(lifecycle.composition, &qoba_top::composition);
	for (size_t k = 0; k < lifecycle.instanceCount; ++k)
		EXPECT_EQ(lifecycle.instances[k].node, instanceOrder[k]) << "step " << k + 1;

	EXPECT_EQ(QOBADt6FfGx86_64__nodeInstanceInit(c.state), nullptr);
	// Init must not leave the composition state set in the calling thread's storage.
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), nullptr);
	std::vector<std::string> inits = callsStartingWith("init ");
	ASSERT_EQ(inits.size(), std::size(instanceOrder));
	ASSERT_EQ(calls().size(), inits.size()) << "init calls nothing but the classes' initialisations";

	// Starting from zero also requires the first identifier drawn to be nonzero.
	uint64_t lastIdentifier = 0;
	// The heap count doubles as the expected serial: data are numbered from 1 in visiting order,
	// and a scalar instance between two heap ones leaves no gap.
	int heap = 0, identifiers = 0, booleans = 0;
	for (size_t k = 0; k < inits.size(); ++k)
	{
		uint64_t node = instanceOrder[k];
		std::string cls = TopLevelComposition::className(node);
		SCOPED_TRACE("step " + std::to_string(k + 1) + ": " + TopLevelComposition::identifier(node));
		std::vector<std::string> w = words(inits[k]);
		ASSERT_GE(w.size(), 3u);
		EXPECT_EQ(w[1], cls);
		// The datum the call made is the one in this node's slot.
		ASSERT_NE(c.slot(node), nullptr);
		switch (kindOf(cls))
		{
		case Kind::Heap:
			++heap;
			ASSERT_NE(c.datum(node), nullptr);
			EXPECT_EQ(w[2], "#" + std::to_string(heap));
			EXPECT_EQ(ZelHeap_getReferenceCount(c.datum(node)), 1) << "held once, by the slot";
			break;
		case Kind::Identifier:
			++identifiers;
			EXPECT_EQ(w[2], "id:" + std::to_string(c.word(node)));
			EXPECT_GT(c.word(node), lastIdentifier) << "identifiers are drawn in visiting order";
			lastIdentifier = c.word(node);
			break;
		case Kind::Boolean:
			++booleans;
			EXPECT_EQ(w[2], "false");
			EXPECT_EQ(*static_cast<unsigned char *>(c.slot(node)), 0);
			break;
		}
		// The whole line is compared, so a class missing from initParameters must report no
		// parameters, and one listed there must report them in the listed order. Word 2 can be
		// taken from the record itself because the switch has already checked it against the slot.
		std::string expected = "init " + cls + " " + w[2];
		auto parameters = initParameters.find(cls);
		if (parameters != initParameters.end())
			for (const std::string &port : parameters->second)
				expected += " " + port + "=" + c.json(TopLevelComposition::identifier(node) + ":" + port);
		EXPECT_EQ(inits[k], expected);
	}
	// The three kinds add up to the whole table: 75 + 40 + 3 = 118.
	EXPECT_EQ(heap, 75);
	EXPECT_EQ(identifiers, 40);
	EXPECT_EQ(booleans, 3);
	EXPECT_EQ(top_doubles::liveData() - liveBefore, 75);
	// Index 28 is node 42 in instanceOrder; an instance added before it shifts this index.
	EXPECT_NE(inits[28].find(" setTime=2.5"), std::string::npos) << inits[28];
	EXPECT_NE(inits[28].find(" playbackRate=1.5"), std::string::npos) << inits[28];

	// Nodes without instance data get no slot: a plain node, a maker, a subcomposition instance.
	for (uint64_t node : {qoba_top::MakeList15__node, qoba_top::QOCreateTitleFromFile__node, qoba_top::AppendTexts6__node})
		EXPECT_EQ(c.slot(node), nullptr) << TopLevelComposition::identifier(node);

	QOBADt6FfGx86_64__nodeInstanceFini(c.state);
}

TEST(ZelTopLevelLifecycleTest, StartEndsWithTheFireOnStartNodesAndASecondStartFiresNothing)
{
	TopLevelComposition c;
	QOBADt6FfGx86_64__nodeInstanceInit(c.state);
	ASSERT_EQ(qoba_top::lifecycle.startCount, std::size(startOrder));
	for (size_t k = 0; k < std::size(startOrder); ++k)
		EXPECT_EQ(qoba_top::lifecycle.starts[k].node, startOrder[k]) << "step " << k + 1;

	// Drops the init lines, so that the log holds what start alone causes.
	top_doubles::clearCalls();
	QOBADt6FfGx86_64__nodeInstanceTriggerStart(c.state);
	std::vector<std::string> lines = calls();
	std::vector<std::string> starts = callsStartingWith("start ");
	ASSERT_EQ(starts.size(), 18u);
	for (size_t k = 0; k < starts.size(); ++k)
	{
		uint64_t node = startOrder[k];
		std::string name = TopLevelComposition::identifier(node);
		SCOPED_TRACE(name);
		std::vector<std::string> w = words(starts[k]);
		EXPECT_EQ(w[1], TopLevelComposition::className(node));
		EXPECT_EQ(w[2], "#" + std::to_string(c.datum(node)->serial)) << "the node's own datum";
		// Every trigger handed over is one of this node's own trigger ports.
		size_t at = starts[k].find(" triggers=");
		// A record without the field is accepted here; ProcessList's is one.
		if (at != std::string::npos)
		{
			// The 10 skips " triggers=" itself, and the list is read to the end of the line, so it
			// has to be the record's last field.
			std::stringstream list(starts[k].substr(at + 10));
			// The colon belongs to the comparison: without it a port of MakeNumberField2 would
			// pass as one of MakeNumberField.
			for (std::string id; std::getline(list, id, ',');)
				EXPECT_EQ(id.rfind(name + ":", 0), 0u) << id;
		}
	}
	EXPECT_EQ(starts[0], "start zel.ui.make.number #" + std::to_string(c.datum(10)->serial) +
						 " renderedLayers=" + c.json("MakeNumberField:renderedLayers") +
						 " maximumDecimalPlaces=" + c.json("MakeNumberField:maximumDecimalPlaces") +
						 " triggers=MakeNumberField:updatedLayer,MakeNumberField:updatedValue");
	EXPECT_EQ(starts[3], "start zel.list.process.ZelText.ZelReal #" + std::to_string(c.datum(332)->serial))
		<< "ProcessList is started without triggers";

	// The three start events are fired during the last three steps, in order, and nothing else fires.
	std::vector<std::string> expectedTail = {
		starts[15], "fire FireOnStart:started", starts[16], "fire FireOnStart2:started", starts[17], "fire FireOnStart3:started"};
	ASSERT_GE(lines.size(), expectedTail.size());
	EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()), expectedTail);
	EXPECT_EQ(callsStartingWith("fire ").size(), 3u);
	EXPECT_TRUE(c.heldNodes().empty());

	top_doubles::clearCalls();
	QOBADt6FfGx86_64__nodeInstanceTriggerStart(c.state);
	// All 18 classes are called again; just the three fires are missing, so the second start is
	// not skipped as a whole.
	EXPECT_EQ(callsStartingWith("start ").size(), 18u);
	EXPECT_TRUE(callsStartingWith("fire ").empty()) << "each fire-on-start node fires once in the life of its datum";

	// Stop comes before fini because it waits for the trigger workers, which could otherwise still
	// be running when fini frees the data.
	QOBADt6FfGx86_64__nodeInstanceTriggerStop(c.state);
	QOBADt6FfGx86_64__nodeInstanceFini(c.state);
}

TEST(ZelTopLevelLifecycleTest, StopSwitchesOffFourteenNodesAndWaitsForEventsUnderWay)
{
	TopLevelComposition c;
	QOBADt6FfGx86_64__nodeInstanceInit(c.state);
	QOBADt6FfGx86_64__nodeInstanceTriggerStart(c.state);

	// An event under way: its trigger worker is in the group and holds a node;
	// it calls a class (a fire double) once stop has begun, then leaves.
	ZelDispatchGroup workers = c.runtime.getTriggerWorkersGroup();
	// Entered before the thread exists, so that stop finds the group occupied however the threads
	// are scheduled. The thread leaves it as its last step.
	ZelDispatchGroup_enter(workers);
	// A two-way handshake: holding tells the test that the node is locked, stopCalled tells the
	// event that stop is about to be called.
	std::atomic<bool> holding{false}, stopCalled{false};
	std::thread event([&] {
		zelLockNode(c.state, 332, zelGetNextEventId(c.state));
		holding = true;
		while (!stopCalled)
			std::this_thread::yield();
		// stopCalled is set just before the call, not inside it. The pause gives stop time to get
		// under way, so that a stop that did not wait would return first and its snapshot would
		// lack the fire line.
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		reinterpret_cast<void (*)(void)>(const_cast<void *>(top_doubles::triggerDoubles[0].function))();
		// Unlocked before leaving the group: once the group is empty stop may return, and by then
		// no node should be held.
		zelUnlockNode(c.state, 332);
		ZelDispatchGroup_leave(workers);
	});
	while (!holding)
		std::this_thread::yield();

	top_doubles::clearCalls();
	std::vector<std::string> atReturn;
	std::thread stopper([&] {
		stopCalled = true;
		QOBADt6FfGx86_64__nodeInstanceTriggerStop(c.state);
		// Taken as soon as stop returns, to be compared with the log after both threads have
		// ended; a later call would make the two differ.
		atReturn = calls();
	});
	stopper.join();
	event.join();
	std::vector<std::string> lines = calls();
	EXPECT_EQ(lines, atReturn) << "nothing ran after stop returned";
	std::vector<std::string> stops = callsStartingWith("stop ");
	ASSERT_EQ(stops.size(), std::size(stopOrder));
	for (size_t k = 0; k < stops.size(); ++k)
	{
		EXPECT_EQ(words(stops[k])[1], TopLevelComposition::className(stopOrder[k]));
		EXPECT_EQ(words(stops[k])[2], "#" + std::to_string(c.datum(stopOrder[k])->serial));
	}
	// Start handed this node two triggers, updatedLayer and updatedValue; stop is given the first
	// alone.
	EXPECT_EQ(stops[0], "stop zel.ui.make.number #" + std::to_string(c.datum(10)->serial) + " triggers=MakeNumberField:updatedLayer");
	// The event's class call came before stop returned.
	EXPECT_EQ(lines.size(), 15u);
	// This one fire and the fourteen stops make up the fifteen lines.
	EXPECT_EQ(callsStartingWith("fire ").size(), 1u);
	EXPECT_TRUE(c.heldNodes().empty());
	QOBADt6FfGx86_64__nodeInstanceFini(c.state);
}

TEST(ZelTopLevelLifecycleTest, FiniFinishesSeventyThreeReleasesTwoAndLeavesTheScalarsAlone)
{
	TopLevelComposition c;
	QOBADt6FfGx86_64__nodeInstanceInit(c.state);
	// Serials are noted before fini, which empties the slots they are read from.
	std::map<uint64_t, int> serialOf;
	for (uint64_t node : instanceOrder)
		if (kindOf(TopLevelComposition::className(node)) == Kind::Heap)
			serialOf[node] = c.datum(node)->serial;
	uint64_t layerIdentifier = c.word(qoba_top::TITLE2__node);
	int liveBefore = top_doubles::liveData();

	top_doubles::clearCalls();
	QOBADt6FfGx86_64__nodeInstanceFini(c.state);
	std::vector<std::string> finis = callsStartingWith("fini ");
	std::vector<std::string> frees = callsStartingWith("free ");
	ASSERT_EQ(finis.size(), 73u);
	EXPECT_EQ(frees.size(), 75u);
	EXPECT_EQ(liveBefore - top_doubles::liveData(), 75);

	// Visiting order; each finished datum is freed right after its class finished it.
	std::vector<std::string> lines = calls();
	// A cursor into the log, moved on as the loop visits the instances. A finished datum takes two
	// lines and a released one takes one, so it should end at 73 * 2 + 2 = 148.
	size_t at = 0;
	for (uint64_t node : instanceOrder)
	{
		std::string cls = TopLevelComposition::className(node);
		// Scalar instances leave no line in the log, so the cursor stays where it is.
		if (kindOf(cls) != Kind::Heap)
			continue;
		std::string serial = "#" + std::to_string(serialOf[node]);
		// Data of this class are freed without a fini call; they are the two that make 75 frees
		// out of 73 finishes.
		bool released = cls == "zel.list.cycle2.ZelText";
		SCOPED_TRACE(TopLevelComposition::identifier(node));
		if (!released)
		{
			ASSERT_LT(at, lines.size());
			EXPECT_EQ(lines[at++], "fini " + cls + " " + serial);
		}
		ASSERT_LT(at, lines.size());
		EXPECT_EQ(lines[at++], "free " + serial);
		EXPECT_EQ(c.word(node), 0u) << "the slot no longer holds the datum";
	}
	// Nothing may follow the last instance's free, nor may a scalar have caused a call.
	EXPECT_EQ(at, lines.size());
	EXPECT_EQ(c.word(qoba_top::TITLE2__node), layerIdentifier) << "identifier slots are left alone";
}

}
