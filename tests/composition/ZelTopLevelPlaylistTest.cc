// The playlist advance: the six triggers that move the cursor one item and
// the RightArrow release. The generator holds the description to every
// figure it states (a wrong transcription is refused at its line), and the
// generated workers, run over the recording doubles (each passes the event
// on), run every node of the event once, after the nodes that feed it, and
// give every lock back.

#include "ZelGeneratorRun.h"
#include "ZelTopLevelGraphTest.h"
#include "ZelTopLevelTestSupport.h"

#include "ZelRuntimeNodeLocks.h"
#include "ZelRuntimeWithdrawnEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using zel::test::topFiles;
using Mutation = zel::test::GraphMutation;

using zel::test::GeneratorRun;
using zel::test::GeneratorWorkspace;
using zel::test::lineOf;
using zel::test::readFile;

const zel::engine::Composition &tables = qoba_top::composition;

TEST(ZelTopLevelPlaylistTest, AWrongTranscriptionIsRefusedAtItsLine)
{
	const std::vector<Mutation> mutations = {
		{"a wait left out", "22 nodes=SelectInput10,MakeList25,AppendTexts3,SelectLatest15,RANDOM4 by=21 waits=17,18,21",
		 "22 nodes=SelectInput10,MakeList25,AppendTexts3,SelectLatest15,RANDOM4 by=21 waits=17,18",
		 "chain SpinOffEvent:spunOff 22: chain 22 waits for 17,18, but the graph gives 17,18,21"},
		{"the player's chain without the waits of the pause chains",
		 "chain MakeActionButton4:pressed 55 nodes=PlayMovie2 by=1 waits=0,1,39,44,52",
		 "chain MakeActionButton4:pressed 55 nodes=PlayMovie2 by=1 waits=0,1,52",
		 "chain MakeActionButton4:pressed 55: chain 55 waits for 0,1,52, but the graph gives 0,1,39,44,52"},
		{"a chain scheduled by a chain that does not feed it", "16 nodes=MakeList22,AppendTexts5 by=11 waits=11,12",
		 "16 nodes=MakeList22,AppendTexts5 by=3 waits=11,12",
		 "chain SpinOffEvent:spunOff 16: chain 16 is scheduled by chain 3, which is not among the chains it waits for (11,12)"},
		{"a chain out of node order", "nodes=SplitText,GetLastItemInList2,ReplaceText", "nodes=GetLastItemInList2,SplitText,ReplaceText",
		 "chain SpinOffEvent:spunOff 4: the cable from \"SplitText\" back to \"GetLastItemInList2\" is feedback, but "
		 "\"GetLastItemInList2\" has no loop chain"},
		{"a branching count", "locks PlayMovie2:finishedPlayback at=GetFileURLValues3 count=74",
		 "locks PlayMovie2:finishedPlayback at=GetFileURLValues3 count=75",
		 "locks PlayMovie2:finishedPlayback: count=75 but the lock set at \"GetFileURLValues3\" has 74 nodes"},
		{"a trigger's lock count", "locks MakeActionButton5:pressed at=trigger count=138", "locks MakeActionButton5:pressed at=trigger count=137",
		 "locks MakeActionButton5:pressed: count=137 but the lock set at the trigger has 138 nodes"},
		{"the short lock set of CutText4 without a node it feeds", "at=CutText4 nodes=ConvertTextToInteger,SelectInput9 count=2",
		 "at=CutText4 nodes=ConvertTextToInteger count=1",
		 "locks SpinOffEvent:spunOff: lock set at \"CutText4\" misses node \"SelectInput9\", which the event reaches"},
		{"the inline chain of a manual trigger", "chains=58 inline=25", "chains=58 inline=0",
		 "trigger MakeActionButton4:pressed: inline=0, but the trigger worker runs chain 25 itself"},
		{"the player not said to be reached again", "trigger PlayMovie2:finishedPlayback reached-again", "trigger PlayMovie2:finishedPlayback",
		 "trigger PlayMovie2:finishedPlayback: the event reaches the trigger node again; add \"reached-again\""},
		{"a cable of the pause chains deleted", "cable Switch8:value BecameTrue:value data\n", "",
		 "chain MakeActionButton4:pressed 39: node \"BecameTrue\" is not reached by the event", "chain MakeActionButton4:pressed 39 "},
		{"a key's cable to the pause switch deleted", "cable ReceiveKeyboardButtons5:pressed Switch8:turnOff event\n", "",
		 "chain ReceiveKeyboardButtons5:pressed 25: node \"Switch8\" is not reached by the event", "chain ReceiveKeyboardButtons5:pressed 25 "},
	};
	const std::vector<std::string> files = topFiles();
	const std::string original = readFile(files[4]);
	ASSERT_NE(original.find("trigger SpinOffEvent:spunOff"), std::string::npos);
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.name);
		GeneratorWorkspace workspace(files);
		ASSERT_TRUE(workspace.change("qoba.playlist", mutation.find, mutation.replace));
		// The line of the record named, in the changed file (a deleted line moves the ones after it).
		int line = mutation.at ? lineOf(readFile(workspace.path("qoba.playlist")), mutation.at) : lineOf(original, mutation.find);
		ASSERT_GT(line, 0);
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		std::string expected = workspace.path("qoba.playlist") + ":" + std::to_string(line) + ": error: " + mutation.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
	}
}

// Two graph areas describing one cable would pass its value twice: the
// second record is refused, naming the first.
TEST(ZelTopLevelPlaylistTest, ACableGivenTwiceIsRefusedNamingTheFirst)
{
	const std::vector<std::string> files = topFiles();
	GeneratorWorkspace workspace(files);
	const std::string cable = "cable SpinOffEvent:spunOff CycleThroughList2:goForward event\n";
	std::string text = readFile(files[4]);
	int first = lineOf(text, cable);
	ASSERT_GT(first, 0);
	int second = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
	zel::test::writeFile(workspace.path("qoba.playlist"), text + cable);
	GeneratorRun result = workspace.run();
	EXPECT_EQ(result.status, 1) << result.output;
	std::string path = workspace.path("qoba.playlist");
	std::string expected = path + ":" + std::to_string(second) + ": error: cable SpinOffEvent:spunOff CycleThroughList2:goForward event: "
						   "the cable from \"SpinOffEvent:spunOff\" to \"CycleThroughList2:goForward\" is already given at " + path + ":" +
						   std::to_string(first);
	EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
}

struct Advance
{
	const char *trigger;
	void (*fire)(void);
	size_t nodes;  // that the event runs (the trigger node aside, unless it is run again)
	const char *cursorPort;  // the input of CycleThroughList2 the trigger hits, or nullptr
};

const std::vector<Advance> advances = {
	{"SpinOffEvent:spunOff", Top__QOBADt6FfGx86_64__SpinOffEvent__spunOff, 131, "goForward"},
	{"PlayMovie2:finishedPlayback", Top__QOBADt6FfGx86_64__PlayMovie2__finishedPlayback, 131, "goForward"},
	{"MakeActionButton4:pressed", Top__QOBADt6FfGx86_64__MakeActionButton4__pressed, 137, "goForward"},
	{"MakeActionButton5:pressed", Top__QOBADt6FfGx86_64__MakeActionButton5__pressed, 137, "goBackward"},
	{"ReceiveKeyboardButtons5:pressed", Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons5__pressed, 137, "goBackward"},
	{"ReceiveKeyboardButtons6:pressed", Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons6__pressed, 137, "goForward"},
	{"ReceiveKeyboardButtons6:released", Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons6__released, 11, nullptr},
};

// One event of each trigger runs each of its nodes once, every node after
// every node that feeds it along the event's cables (the wait lists hold the
// data's order), and leaves no node locked.
TEST(ZelTopLevelPlaylistTest, EachEventRunsEveryNodeOnceAfterItsFeedersAndGivesEveryLockBack)
{
	for (const Advance &advance : advances)
	{
		SCOPED_TRACE(advance.trigger);
		TopLevelComposition c;
		advance.fire();
		ASSERT_TRUE(c.settle());
		std::vector<std::string> order = zel::test::startedNodes(c);
		std::map<std::string, size_t> position;
		for (size_t i = 0; i < order.size(); ++i)
		{
			EXPECT_EQ(position.count(order[i]), 0u) << order[i] << " ran twice";
			position[order[i]] = i;
		}
		EXPECT_EQ(position.size(), advance.nodes);
		EXPECT_EQ(order.size(), advance.nodes);
		// The pause chains run in the hand-worked events only; the clip change in all but the release.
		const size_t ends = advance.nodes != 131, changes = advance.cursorPort != nullptr;
		EXPECT_EQ(position.count("PlayMovie2"), 1u);
		for (const char *node : {"Switch8", "BecameTrue", "BecameFalse", "Switch9", "SelectInput14", "MakeActionButton3"})
			EXPECT_EQ(position.count(node), ends) << node;
		for (const char *node : {"CycleThroughList2", "QOCreateTitleFromFile", "RenderLayersToWindow", "RenderLayersToWindow2"})
			EXPECT_EQ(position.count(node), changes) << node;
		if (changes)
		{
			std::vector<std::string> records = c.sink->records();
			std::string input = std::string("input Top CycleThroughList2:") + advance.cursorPort + " event=1";
			EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const std::string &r) { return r.rfind(input, 0) == 0; }))
				<< input;
		}

		size_t checked = 0;
		for (const auto &[identifier, at] : position)
		{
			const zel::engine::Node &node = tables.nodes[zel::test::topNodeIndex(identifier)];
			// The clip clock and the schedule are reached here only at inputs that
			// block events (the clock's reset and start, the schedule's terms): they
			// take their new state, and what they feed runs in a later refresh.
			if (std::string(node.nodeClass->name) == "zel.time.schedule" || identifier == "MeasureTime")
				continue;
			for (size_t o = 0; o < node.outputCount; ++o)
				for (size_t k = 0; k < node.outputs[o].cableCount; ++k)
				{
					// A cable into an input that blocks events carries none of this event: no order.
				const zel::engine::Cable &cable = node.outputs[o].cables[k];
				if (tables.nodes[cable.node].nodeClass->ports[cable.port].blocking == 2)
					continue;
				auto target = position.find(tables.nodes[cable.node].identifier);
					if (target == position.end())
						continue;
					EXPECT_LT(at, target->second) << identifier << " feeds " << target->first << ", which ran before it";
					++checked;
				}
		}
		EXPECT_GT(checked, advance.nodes - 10);
		EXPECT_EQ(zel::test::finishedEventCount(c), 1u);
		EXPECT_TRUE(c.heldNodes().empty());
	}
}

// A movie that cannot be opened: the player's unopened event gives the
// schedule the clip's end (here +infinity: a whole lap failed, and no refresh
// reaches it) and shows the status "no videos"; it steps no cursor and opens
// nothing.
TEST(ZelTopLevelPlaylistTest, AnUnopenedMovieGivesTheScheduleItsEndAndShowsTheStatus)
{
	TopLevelComposition c;
	Top__QOBADt6FfGx86_64__PlayMovie2__unopened(INFINITY);
	ASSERT_TRUE(c.settle());
	std::vector<std::string> order = zel::test::startedNodes(c);
	const std::vector<std::string> schedule = {"MakeList19", "Schedule"};
	const std::vector<std::string> status = {"SelectLatest17", "MakeTextLayer2", "MakeList2", "ArrangeLayersInColumn", "MakeList3",
											 "RenderLayersToWindow2"};
	std::vector<std::string> ran;
	for (const std::vector<std::string> *chain : {&schedule, &status})
	{
		std::vector<std::string> inOrder;
		std::copy_if(order.begin(), order.end(), std::back_inserter(inOrder),
					 [&](const std::string &node) { return std::find(chain->begin(), chain->end(), node) != chain->end(); });
		EXPECT_EQ(inOrder, *chain);
	}
	EXPECT_EQ(order.size(), schedule.size() + status.size());
	std::vector<std::string> records = c.sink->records();
	auto has = [&](const std::string &prefix) {
		return std::any_of(records.begin(), records.end(), [&](const std::string &r) { return r.rfind(prefix, 0) == 0; });
	};
	EXPECT_TRUE(has("input Top MakeList19:2 event=1"));
	const ZelReal *end = static_cast<const ZelReal *>(zelGetDataForPort(c.state, "MakeList19:2"));
	ASSERT_NE(end, nullptr);
	EXPECT_EQ(*end, INFINITY);
	EXPECT_TRUE(has("input Top SelectLatest17:option4 event=1"));
	EXPECT_FALSE(has("input Top SelectLatest17:option3 event=1"));
	EXPECT_EQ(zel::test::finishedEventCount(c), 1u);
	EXPECT_TRUE(c.heldNodes().empty());
}

// The end of a movie that was replaced while its event waited (the schedule's
// advance in the same refresh holds the player): the player withdraws it, and
// it moves no cursor, runs nothing and gives every lock back. An end fired
// after that runs as ever. Two hundred times, the end fired from its own
// thread while the advance holds the player.
TEST(ZelTopLevelPlaylistTest, AnEndWithdrawnWhileItWaitedNeverMovesTheCursor)
{
	TopLevelComposition c;
	const uint64_t player = zel::test::topNodeIndex("PlayMovie2");
	for (int round = 0; round < 200; ++round)
	{
		SCOPED_TRACE(round);
		c.sink->clear();
		const uint64_t advance = 1000000 + round;
		zelLockNode(c.state, player, advance);
		std::thread end([] { Top__QOBADt6FfGx86_64__PlayMovie2__finishedPlayback(); });
		end.join();
		zelWithdrawTriggerEvents(Top__QOBADt6FfGx86_64__PlayMovie2__finishedPlayback);
		zelUnlockNode(c.state, player);
		ASSERT_TRUE(c.settle());
		EXPECT_TRUE(zel::test::startedNodes(c).empty());
		EXPECT_EQ(zel::test::finishedEventCount(c), 1u);
		EXPECT_TRUE(c.heldNodes().empty());
	}
	c.sink->clear();
	Top__QOBADt6FfGx86_64__PlayMovie2__finishedPlayback();
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(zel::test::startedNodes(c).size(), 131u);
}

// An event fired while the composition is paused runs nothing and locks
// nothing, and is still reported finished; after the pause the next one runs.
TEST(ZelTopLevelPlaylistTest, AnAdvanceWhilePausedIsDroppedWhole)
{
	TopLevelComposition c;
	c.runtime.pause();
	Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons6__pressed();
	Top__QOBADt6FfGx86_64__PlayMovie2__finishedPlayback();
	ASSERT_TRUE(c.settle());
	EXPECT_TRUE(zel::test::startedNodes(c).empty());
	EXPECT_EQ(zel::test::finishedEventCount(c), 2u);
	EXPECT_TRUE(c.heldNodes().empty());

	c.runtime.unpause();
	Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons6__pressed();
	ASSERT_TRUE(c.settle());
	EXPECT_EQ(zel::test::startedNodes(c).size(), 137u);
}

}
