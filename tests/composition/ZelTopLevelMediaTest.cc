// The media and input area of the top level (composition/qoba.media): a
// wrong transcription of a figure it states is refused at its line, and the
// plan the generator derives gives what the area's events are documented to
// do but no record states (who schedules which chain, which chain runs
// inline, who gives a lock back).

#include "ZelGeneratorRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

using zel::test::GeneratorWorkspace;
using zel::test::lineOf;
using zel::test::projectFolders;
using zel::test::readFile;
using zel::test::runGenerator;

const std::string compositionFolder = std::string(QOBA_TOP_DESCRIPTION).substr(0, std::string(QOBA_TOP_DESCRIPTION).rfind('/'));

std::vector<std::string> topFiles()
{
	std::vector<std::string> files = {QOBA_TOP_DESCRIPTION};
	for (const char *part : {"lifecycle", "startup", "refresh", "playlist", "controls", "media"})
		files.push_back(compositionFolder + "/qoba." + part);
	return files;
}

struct Mutation
{
	const char *name;
	const char *find;
	const char *replace;
	const char *message;  // after "<file>:<line>: error: "
	const char *at = nullptr;  // the record the message names, when not the mutated one
};

TEST(ZelTopLevelMediaTest, WrongFiguresAreRefusedAtTheirLine)
{
	const std::vector<Mutation> mutations = {
		{"a frame's lock set one short", "ConvertFrameToImage,QODateTimeConverterColon count=24",
		 "ConvertFrameToImage,QODateTimeConverterColon count=23",
		 "locks PlayMovie2:decodedVideo: count=23 but the lock set at the trigger has 24 nodes"},
		{"frames said to run four chains at once", "chains=5 parallel=3", "chains=5 parallel=4",
		 "trigger PlayMovie2:decodedVideo: parallel=4 but at most 3 chains of the event can run at once"},
		{"the clip clock of Space not waiting for the populated test", "nodes=MeasureTime by=0 waits=0,3",
		 "nodes=MeasureTime by=0 waits=0",
		 "chain ReceiveKeyboardButtons2:pressed 8: chain 8 waits for 0, but the graph gives 0,3"},
		{"the walk's item event not marked as reaching its node again", "trigger ProcessList:processItem reached-again ",
		 "trigger ProcessList:processItem ",
		 "trigger ProcessList:processItem: the event reaches the trigger node again; add \"reached-again\""},
		{"Add2 locking less than it feeds", "at=Add2 nodes=HoldValue5,SelectLatest9 count=2", "at=Add2 nodes=HoldValue5 count=1",
		 "locks ProcessList:processItem: lock set at \"Add2\" misses node \"SelectLatest9\", which the event reaches"},
		{"a drop's node left out of its chain", "nodes=Switch14,SelectInput18 by=3", "nodes=Switch14 by=3",
		 "trigger ReceiveFileDrags:dragCompleted: node \"SelectInput18\" that the event reaches is in no chain",
		 "trigger ReceiveFileDrags:dragCompleted "},
		{"the listing's status cable lost", "cable ShareEvent2:sameEvent SelectLatest17:option4 event",
		 "# cable ShareEvent2:sameEvent SelectLatest17:option4 event",
		 "chain ReceiveFileDrags:dragCompleted 12: chain 12 waits for 1,5, but the graph gives 1",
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
		// One item of the walk: the running sum stays held from its first run to its second.
		{"ProcessList:processItem", "trigger ProcessList:processItem", "reached-again=1 inline=1 roots=0"},
		{"ProcessList:processItem", "  chain 0 ", "schedules=2,4"},
		{"ProcessList:processItem", "  chain 2 ", "schedules=3,5"},
		{"ProcessList:processItem", "    HoldValue6 lock=MakeList34 ", "unlock=-"},
		{"ProcessList:processItem", "  chain 6 loop ", "waits=3"},
		{"ProcessList:processItem", "    HoldValue6 lock=- ", "unlock=HoldValue6"},
		{"ProcessList:processedList", "  chain 0 ", "schedules=1,2,3"},
		// Space: chain 0 inline, then the trigger worker's six; the playlist's three after the reshuffle.
		{"ReceiveKeyboardButtons3:pressed", "  chain 0 ", "schedules=1,2,4,5,8,9"},
		{"ReceiveKeyboardButtons3:pressed", "  chain 2 ", "schedules=3,6,7"},
		// A drop: chain 3 schedules its eight, 12 schedules 17 and 17 schedules 20.
		{"ReceiveFileDrags2:dragCompleted", "trigger ReceiveFileDrags2:dragCompleted", "inline=0 roots="},
		{"ReceiveFileDrags2:dragCompleted", "  chain 0 ", "schedules=1,2"},
		{"ReceiveFileDrags2:dragCompleted", "  chain 3 ", "schedules=4,6,7,8,16,18,24,25"},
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

}
