// The media and input area of the top level (composition/qoba.media): a
// wrong transcription of a figure it states is refused at its line, and the
// plan the generator derives gives what the area's events are documented to
// do but no record states (who schedules which chain, which chain runs
// inline, who gives a lock back).

#include "ZelGeneratorRun.h"
#include "ZelTopLevelGraphTest.h"
#include "ZelTopLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using zel::test::topFiles;
using Mutation = zel::test::GraphMutation;

using zel::test::GeneratorWorkspace;
using zel::test::lineOf;
using zel::test::projectFolders;
using zel::test::readFile;
using zel::test::runGenerator;

const std::string compositionFolder = std::string(QOBA_TOP_DESCRIPTION).substr(0, std::string(QOBA_TOP_DESCRIPTION).rfind('/'));

TEST(ZelTopLevelMediaTest, WrongFiguresAreRefusedAtTheirLine)
{
	const std::vector<Mutation> mutations = {
		{"a frame's lock set one short", "ConvertFrameToImage,QODateTimeConverterColon count=24",
		 "ConvertFrameToImage,QODateTimeConverterColon count=23",
		 "locks PlayMovie2:decodedVideo: count=23 but the lock set at the trigger has 24 nodes"},
		{"frames said to run four chains at once", "chains=5 parallel=3", "chains=5 parallel=4",
		 "trigger PlayMovie2:decodedVideo: parallel=4 but at most 3 chains of the event can run at once"},
		{"the clip clock of Space not waiting for the populated test", "nodes=MeasureTime by=0 waits=0,3,7,8",
		 "nodes=MeasureTime by=0 waits=0,7,8",
		 "chain ReceiveKeyboardButtons2:pressed 11: chain 11 waits for 0,7,8, but the graph gives 0,3,7,8"},
		{"the walk's item event not marked as reaching its node again", "trigger ProcessList:processItem reached-again ",
		 "trigger ProcessList:processItem ",
		 "trigger ProcessList:processItem: the event reaches the trigger node again; add \"reached-again\""},
		{"the answers' sum said to lock one node less", "locks ProcessList:processedList at=trigger count=12",
		 "locks ProcessList:processedList at=trigger count=11",
		 "locks ProcessList:processedList: count=11 but the lock set at the trigger has 12 nodes"},
		{"a drop still locking the name test that the folder test replaced", "locks ReceiveFileDrags2:dragCompleted at=trigger count=62",
		 "locks ReceiveFileDrags2:dragCompleted at=trigger count=63",
		 "locks ReceiveFileDrags2:dragCompleted: count=63 but the lock set at the trigger has 62 nodes"},
		{"a drop's node left out of its chain", "nodes=Switch14,SelectInput18 by=3", "nodes=Switch14 by=3",
		 "trigger ReceiveFileDrags:dragCompleted: node \"SelectInput18\" that the event reaches is in no chain",
		 "trigger ReceiveFileDrags:dragCompleted "},
		{"the listing's status cable lost", "cable ShareEvent2:sameEvent SelectLatest17:option4 event",
		 "# cable ShareEvent2:sameEvent SelectLatest17:option4 event",
		 "chain ReceiveFileDrags:dragCompleted 12: chain 12 waits for 1,3,5, but the graph gives 1,3",
		 "chain ReceiveFileDrags:dragCompleted 12 "},
		{"a control-window update with a chain too few", "threads=1..22 chains=22", "threads=1..22 chains=21",
		 "trigger RenderLayersToWindow2:updatedWindow: chains=21 but 22 chain records are given"},
	};
	const std::string original = readFile(compositionFolder + "/qoba.media");
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.name);
		GeneratorWorkspace workspace(topFiles());
		int line = lineOf(original, mutation.at ? mutation.at : mutation.find);
		ASSERT_GT(line, 0);
		ASSERT_TRUE(workspace.change("qoba.media", mutation.find, mutation.replace));
		zel::test::GeneratorRun run = workspace.run();
		EXPECT_NE(run.status, 0);
		std::string expected = workspace.path("qoba.media") + ":" + std::to_string(line) + ": error: " + mutation.message;
		EXPECT_NE(run.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot:\n" << run.output;
	}

	// A cable that two areas both give would carry its event twice: the second is refused, naming the first.
	GeneratorWorkspace workspace(topFiles());
	const char *cable = "cable PlayMovie2:decodedAudio AdjustLoudness2:samples data";
	const char *comment = "# Every block of sound is queued: the fade, then the volume, then the output.";
	ASSERT_TRUE(workspace.change("qoba.media", comment, cable));
	zel::test::GeneratorRun run = workspace.run();
	EXPECT_NE(run.status, 0);
	std::string expected = workspace.path("qoba.media") + ":" + std::to_string(lineOf(original, comment)) + ": error: " + cable +
						   ": the cable from \"PlayMovie2:decodedAudio\" to \"AdjustLoudness2:samples\" is already given at " +
						   workspace.path("qoba.media") + ":" + std::to_string(lineOf(original, cable));
	EXPECT_NE(run.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot:\n" << run.output;
}

/// The lines --print-model gives for one trigger: its own line, then its chains and their nodes.
std::vector<std::string> triggerPlan(const std::string &model, const std::string &trigger)
{
	std::vector<std::string> lines;
	std::istringstream in(model);
	bool inside = false;
	for (std::string line; std::getline(in, line);)
	{
		if (line.rfind("trigger ", 0) == 0)
			inside = line.rfind("trigger " + trigger + " ", 0) == 0;
		if (inside)
			lines.push_back(line);
	}
	return lines;
}

bool hasLine(const std::vector<std::string> &lines, const std::string &start, const std::string &fragment = "")
{
	for (const std::string &line : lines)
		if (line.rfind(start, 0) == 0 && line.find(fragment) != std::string::npos)
			return true;
	return false;
}

TEST(ZelTopLevelMediaTest, DerivedPlanFollowsTheDocumentedOrder)
{
	zel::test::GeneratorRun run = runGenerator(std::string(QOBA_TOP_DESCRIPTION) + " " + QOBA_TOP_WITH + projectFolders() + " --print-model");
	ASSERT_EQ(run.status, 0) << run.output;

	struct Expectation
	{
		const char *trigger;
		const char *start;  // the start of the line, indentation included
		const char *fragment;
	};
	const std::vector<Expectation> expectations = {
		// A frame: the picture inline, the timestamp's chain scheduled first; the viewer after the overlay.
		{"PlayMovie2:decodedVideo", "trigger PlayMovie2:decodedVideo", "inline=3 roots=0"},
		{"PlayMovie2:decodedVideo", "  chain 0 ", "schedules=1,2"},
		{"PlayMovie2:decodedVideo", "  chain 2 ", "schedules=4"},
		{"PlayMovie2:decodedAudio", "trigger PlayMovie2:decodedAudio", "inline=0 roots="},
		// One item of the walk: the duration read inline, then the answer, which gives the processor back.
		{"ProcessList:processItem", "trigger ProcessList:processItem", "reached-again=1 inline=0 roots="},
		{"ProcessList:processItem", "  chain 0 ", "schedules=1"},
		{"ProcessList:processItem", "    ProcessList lock=- ", "unlock=ProcessList"},
		// The walk's end: the sum inline, the total shown after it and the shared event.
		{"ProcessList:processedList", "trigger ProcessList:processedList", "inline=1 roots=0"},
		{"ProcessList:processedList", "  chain 0 ", "schedules=2"},
		// Space: chain 0 inline, then the trigger worker's seven; the playlist's three after the reshuffle;
		// the pause state's two edge detectors after it.
		{"ReceiveKeyboardButtons3:pressed", "  chain 0 ", "schedules=1,2,4,5,6,11,14"},
		{"ReceiveKeyboardButtons3:pressed", "  chain 2 ", "schedules=3,9,10"},
		{"ReceiveKeyboardButtons3:pressed", "  chain 4 ", "schedules=7,8"},
		// A drop: chain 3 schedules its nine (the folder total's placeholder, 10, only for a listing with
		// movies), 12 schedules 17 and 17 schedules 20.
		{"ReceiveFileDrags2:dragCompleted", "trigger ReceiveFileDrags2:dragCompleted", "inline=0 roots="},
		{"ReceiveFileDrags2:dragCompleted", "  chain 0 ", "schedules=1,2"},
		{"ReceiveFileDrags2:dragCompleted", "  chain 3 ", "schedules=4,6,7,8,10,16,18,24,25"},
		{"ReceiveFileDrags2:dragCompleted", "  chain 12 ", "schedules=17"},
		{"ReceiveFileDrags2:dragCompleted", "  chain 13 ", "schedules=19,26,27"},
		{"ReceiveFileDrags2:dragCompleted", "  chain 17 ", "schedules=20"},
		{"ReceiveFileDrags2:dragCompleted", "    ShuffleList ", "lock=SelectInputList2 "},
		// Window updates: every chain but the last scheduled by the trigger worker, the last inline.
		{"RenderLayersToWindow:updatedWindow", "trigger RenderLayersToWindow:updatedWindow", "inline=4 roots=0,1,2,3"},
		{"RenderLayersToWindow2:updatedWindow", "trigger RenderLayersToWindow2:updatedWindow",
		 "inline=21 roots=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"},
	};
	for (const Expectation &e : expectations)
	{
		std::vector<std::string> plan = triggerPlan(run.output, e.trigger);
		ASSERT_FALSE(plan.empty()) << e.trigger;
		EXPECT_TRUE(hasLine(plan, e.start, e.fragment)) << e.trigger << ": no line \"" << e.start << "…" << e.fragment << "\"";
	}
	// Nothing reached by the mouse, the released keys or a drag crossing a window: each locks its own node only.
	for (const char *trigger : {"ReceiveMouseButtons:released", "ReceiveKeyboardButtons5:released", "ReceiveFileDrags:dragMovedTo"})
	{
		std::vector<std::string> plan = triggerPlan(run.output, trigger);
		ASSERT_EQ(plan.size(), 1u) << trigger;
		std::string node = std::string(trigger).substr(0, std::string(trigger).find(':'));
		EXPECT_NE(plan[0].find("locks=" + node + " "), std::string::npos) << plan[0];
	}
}


/// One chain of a trigger as the area's tables give it: its nodes in order, and the chains it waits for.
struct ChainRow
{
	std::vector<std::string> nodes;
	std::vector<int> waits;
};

std::vector<std::string> split(const std::string &text)
{
	std::vector<std::string> parts;
	std::istringstream in(text);
	for (std::string part; std::getline(in, part, ',');)
		parts.push_back(part);
	return parts;
}

struct EventCase
{
	const char *name;
	std::function<void()> fire;
	std::vector<ChainRow> chains;
	std::map<std::string, int> extraRuns;  // nodes run more than once (loop runs)
};

const std::vector<ChainRow> spaceChains = {
	{split("ShareEvent4"), {}},
	{split("Switch12,SelectInput15,Round,SelectInput16,Round2,ShareValue20,ConvertIntegerToRealNumber2,QODateTimeConverter,"
		   "TIMELEFT2,MakeList14,ArrangeLayersInRow4,MakeList3,RenderLayersToWindow2"),
	 {0}},
	{split("BlockEmptyList3,ShuffleList,SelectInputList2,BlockEmptyList2"), {0}},
	{split("IsListPopulated2,MakeList9,AreAllTrue2,BecameTrue2"), {2}},
	{split("Switch8"), {0}},
	{split("SelectLatest14,MakeToggleButton4"), {0}},
	{split("SelectLatest10,MakeToggleButton5"), {0}},
	{split("BecameTrue"), {4}},
	{split("BecameFalse"), {4}},
	{split("CycleThroughList2"), {2}},
	{split("SpinOffEvent"), {2}},
	{split("MeasureTime"), {0, 3, 7, 8}},
	{split("Switch9,SelectInput14,MakeActionButton3"), {7, 8}},
	{split("PlayMovie2"), {7, 8}},
	{split("MakeToggleButton"), {0}},
};

const std::vector<ChainRow> dropChains = {
	{split("SelectLatest18,GetDragValues,GetFirstItemInList2,ShareValue"), {}},
	{split("IsFolder,SelectEventOutput"), {0}},
	{split("HoldValue2,ListFiles3"), {0, 1}},
	{split("BlockEmptyList"), {2}},
	{split("CountItemsInList,SummarizeValue2,MakeList6,AppendTexts2"), {3}},
	{split("ShareEvent2"), {2}},
	{split("BlockEmptyList3,ShuffleList"), {3}},
	{split("Switch8"), {3}},
	{split("SelectInputList2,BlockEmptyList2"), {3, 6}},
	{split("SelectLatest13,NOWPLAYING2,MakeList11,ArrangeLayersInRow5,MakeList24,ArrangeLayersInColumn3"), {4}},
	{split("SelectLatest2,FOLDER2,MakeList4,ArrangeLayersInRow2"), {3}},
	{split("DURATION2,MakeList7,ArrangeLayersInGrid2,SelectInput6"), {4}},
	{split("SelectLatest17,MakeTextLayer2"), {1, 3, 5}},
	{split("BecameTrue"), {7}},
	{split("IsListPopulated2,MakeList9,AreAllTrue2,BecameTrue2"), {8}},
	{split("BecameFalse"), {7}},
	{split("Switch14,SelectInput18"), {3}},
	{split("MakeList2,ArrangeLayersInColumn"), {10, 12}},
	{split("IsListPopulated3,MakeList21,AreAllTrue5"), {3}},
	{split("Switch9,SelectInput14,MakeActionButton3"), {13, 15}},
	{split("MakeList3,RenderLayersToWindow2"), {9, 17}},
	{split("MakeList,RenderLayersToWindow"), {11, 16}},
	{split("CycleThroughList2"), {8}},
	{split("SpinOffEvent"), {8}},
	{split("CycleThroughList"), {3}},
	{split("ProcessList"), {3}},
	{split("MeasureTime"), {13, 14}},
	{split("PlayMovie2"), {13, 15}},
};

std::vector<ChainRow> oneNodeChains(const char *nodes)
{
	std::vector<ChainRow> chains;
	for (const std::string &node : split(nodes))
		chains.push_back({{node}, {}});
	return chains;
}

// Each event of the area, run by its generated trigger and chain workers over the recording doubles (whose
// classes pass every event on): every node of its chains runs once (a loop run twice), after every node of the
// chains it waits for has finished; the event ends once, and no node stays locked.
TEST(ZelTopLevelMediaTest, EventsRunTheirChainsInOrderAndGiveEveryLockBack)
{
	const std::vector<EventCase> cases = {
		{"a decoded frame", [] { Top__QOBADt6FfGx86_64__PlayMovie2__decodedVideo(ZelVideoFrame{}); },
		 {{split("GetFrameValues"), {}},
		  {split("Subtract6,SelectInput16,Round2,ShareValue20,ConvertIntegerToRealNumber2,QODateTimeConverter,TIMELEFT2,"
				 "MakeList14,ArrangeLayersInRow4,MakeList3,RenderLayersToWindow2"),
		   {0}},
		  {split("QODateTimeConverterColon,MakeList20,AppendTexts,YEAR2,MakeList7,ArrangeLayersInGrid2,SelectInput6"), {0}},
		  {split("ConvertFrameToImage,MakeImageLayer3"), {}},
		  {split("MakeList,RenderLayersToWindow"), {2, 3}}},
		 {}},
		{"a decoded block of sound", [] { Top__QOBADt6FfGx86_64__PlayMovie2__decodedAudio(nullptr); },
		 {{split("AdjustLoudness2,AdjustLoudness3,SendLiveAudio"), {}}}, {}},
		{"one item of the walk", [] { Top__QOBADt6FfGx86_64__ProcessList__processItem(nullptr); },
		 {{split("GetMovieInfo3"), {}}, {split("ProcessList"), {0}}},
		 {}},
		{"the walk's end", [] { Top__QOBADt6FfGx86_64__ProcessList__processedList(nullptr); },
		 {{split("ShareEvent3"), {}},
		  {split("Add2,QODateTimeConverter4"), {}},
		  {split("SelectLatest2,FOLDER2,MakeList4,ArrangeLayersInRow2,MakeList2,ArrangeLayersInColumn,MakeList3,RenderLayersToWindow2"),
		   {0, 1}}},
		 {}},
		{"Space in the viewer", [] { Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons2__pressed(); }, spaceChains, {}},
		{"Space in the control window", [] { Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons3__pressed(); }, spaceChains, {}},
		{"E", [] { Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons4__pressed(); },
		 {{split("Switch15,SelectInput19,MakeList,RenderLayersToWindow"), {}}}, {}},
		{"a drop on the control window", [] { Top__QOBADt6FfGx86_64__ReceiveFileDrags__dragCompleted(ZelDragEvent{}); }, dropChains, {}},
		{"a drop on the viewer", [] { Top__QOBADt6FfGx86_64__ReceiveFileDrags2__dragCompleted(ZelDragEvent{}); }, dropChains, {}},
		{"a drag crossing the viewer", [] { Top__QOBADt6FfGx86_64__ReceiveFileDrags2__dragMovedTo(ZelDragEvent{}); }, {}, {}},
		{"a key let go", [] { Top__QOBADt6FfGx86_64__ReceiveKeyboardButtons5__released(); }, {}, {}},
		{"a mouse button let go", [] { Top__QOBADt6FfGx86_64__ReceiveMouseButtons__released(ZelPoint2d{}); }, {}, {}},
		{"the viewer's update",
		 [] { Top__QOBADt6FfGx86_64__RenderLayersToWindow__updatedWindow(nullptr); },
		 oneNodeChains("ReceiveKeyboardButtons6,ReceiveKeyboardButtons5,ReceiveKeyboardButtons4,ReceiveKeyboardButtons2,ReceiveFileDrags2"),
		 {}},
		{"the control window's update",
		 [] { Top__QOBADt6FfGx86_64__RenderLayersToWindow2__updatedWindow(nullptr); },
		 oneNodeChains("MakeLONGTIMELINESlider2,MakeActionButton9,MakeActionButton8,MakeActionButton7,MakeActionButton6,"
					   "MakeActionButton5,MakeActionButton4,MakeActionButton3,MakeActionButton2,MakeActionButton,"
					   "ReceiveKeyboardButtons3,ReceiveMouseButtons,ReceiveFileDrags,MakeToggleButton5,MakeToggleButton4,"
					   "MakeToggleButton3,MakeToggleButton2,MakeToggleButton,MakeSlider2,MakeSlider,MakeNumberField2,MakeNumberField"),
		 {}},
	};
	for (const EventCase &c : cases)
	{
		SCOPED_TRACE(c.name);
		TopLevelComposition top;
		c.fire();
		ASSERT_TRUE(top.settle());
		const std::vector<std::string> records = top.sink->records();
		std::map<std::string, int> expected;
		for (const ChainRow &chain : c.chains)
			for (const std::string &node : chain.nodes)
				expected[node] = 1;
		for (const auto &[node, runs] : c.extraRuns)
			expected[node] = runs;
		EXPECT_EQ(TopLevelComposition::startedNodes(records), expected);

		auto first = [&](const std::string &line) {
			return std::find(records.begin(), records.end(), line) - records.begin();
		};
		for (const ChainRow &chain : c.chains)
			for (int wait : chain.waits)
				EXPECT_LT(first("finished Top " + c.chains[static_cast<size_t>(wait)].nodes.back()), first("started Top " + chain.nodes.front()))
					<< chain.nodes.front() << " started before chain " << wait << " had finished";
		EXPECT_EQ(TopLevelComposition::countPrefix(records, "eventFinished Top "), 1);
		EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.heldNodes().empty(); }));
	}
}

// Frames come faster than the viewer takes them: while one frame waits for its locks every further frame is
// dropped and reported so; a frame that comes while the composition is paused is dropped and frees the way for
// the next.
TEST(ZelTopLevelMediaTest, FramesAreDroppedWhileOneWaitsOrWhilePaused)
{
	const std::string dropped = "eventDropped Top PlayMovie2:decodedVideo";
	TopLevelComposition top;
	const uint64_t frameValues = zel::test::topNodeIndex("GetFrameValues");
	const uint64_t foreign = 987654321;
	zelLockNode(top.state, frameValues, foreign);
	for (int i = 0; i < 3; ++i)
		Top__QOBADt6FfGx86_64__PlayMovie2__decodedVideo(ZelVideoFrame{});
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.sink->countPrefix(dropped) == 2; }));
	EXPECT_TRUE(zel::test::startedNodes(top).empty()) << "nothing runs while the lock is held";
	zelUnlockNode(top.state, frameValues);
	ASSERT_TRUE(top.settle());
	std::vector<std::string> started = zel::test::startedNodes(top);
	EXPECT_EQ(std::count(started.begin(), started.end(), "RenderLayersToWindow"), 1) << "the viewer renders the one frame";

	top.sink->clear();
	top.runtime.pause();
	Top__QOBADt6FfGx86_64__PlayMovie2__decodedVideo(ZelVideoFrame{});
	ASSERT_TRUE(top.settle());
	EXPECT_TRUE(zel::test::startedNodes(top).empty());
	top.runtime.unpause();
	Top__QOBADt6FfGx86_64__PlayMovie2__decodedVideo(ZelVideoFrame{});
	ASSERT_TRUE(top.settle());
	started = zel::test::startedNodes(top);
	EXPECT_EQ(std::count(started.begin(), started.end(), "RenderLayersToWindow"), 1) << "the frame after the pause is shown";
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.heldNodes().empty(); }));
}

// While the composition is paused a drop is dropped, but the walk's events wait for the pause to end: a walk
// never waits forever for an answer whose event was dropped.
TEST(ZelTopLevelMediaTest, TheWalksEventsWaitThroughAPause)
{
	TopLevelComposition top;
	top.runtime.pause();
	Top__QOBADt6FfGx86_64__ReceiveFileDrags2__dragCompleted(ZelDragEvent{});
	Top__QOBADt6FfGx86_64__ProcessList__processItem(ZelText_make("file:///movies/a.mov"));
	Top__QOBADt6FfGx86_64__ProcessList__processedList(nullptr);
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return zel::test::finishedEventCount(top) == 1; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(zel::test::finishedEventCount(top), 1u) << "the walk's events are held";
	EXPECT_TRUE(zel::test::startedNodes(top).empty());

	top.runtime.unpause();
	ASSERT_TRUE(top.settle());
	EXPECT_EQ(zel::test::finishedEventCount(top), 3u);
	const std::vector<std::string> started = zel::test::startedNodes(top);
	EXPECT_EQ(std::count(started.begin(), started.end(), "GetMovieInfo3"), 1);
	EXPECT_EQ(std::count(started.begin(), started.end(), "Add2"), 1);
	EXPECT_EQ(std::count(started.begin(), started.end(), "SelectLatest18"), 0) << "the drop stays dropped";
}

// The folder total reads the duration of the very item the walk asks for, whatever the second cycle over the last
// dropped list holds.
TEST(ZelTopLevelMediaTest, TheWalksItemIsTheMovieWhoseDurationIsRead)
{
	TopLevelComposition top;
	Top__QOBADt6FfGx86_64__ProcessList__processItem(ZelText_make("file:///movies/first%20cut.mov"));
	ASSERT_TRUE(top.settle());
	EXPECT_EQ(top.json("GetMovieInfo3:url"), R"("file:\/\/\/movies\/first%20cut.mov")");
	EXPECT_EQ(TopLevelComposition::startedNodes(top.sink->records()).count("CycleThroughList"), 0u);
}

}
