// The display-refresh event of the top-level composition: the generator
// refuses a refresh graph that no longer gives its stated waits, schedulers
// and lock sets, and derives the second runs of the clip clock and the
// schedule; the generated event runs over the recording doubles (each class
// double passes an event on whenever a door or plain input got one, so one
// frame runs the whole clip change).

#include "ZelGeneratorRun.h"
#include "ZelTopLevelGraphTest.h"
#include "ZelTopLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using zel::test::topFiles;

using zel::test::GeneratorRun;
using zel::test::GeneratorWorkspace;
using zel::test::lineOf;
using zel::test::readFile;

const char *const frame = "FireOnDisplayRefresh2:requestedFrame";

struct Mutation
{
	const char *name;
	const char *file;  // in the workspace
	const char *find;
	const char *replace;
	const char *at;       // the record the message names, in qoba.refresh
	const char *message;  // after "<file>:<line>: error: "
};

TEST(ZelRefreshGraphTest, MutationsOfTheRefreshGraphAreRejectedAtTheRecord)
{
	const std::string chain = std::string("chain ") + frame + " ";
	const std::string locks = std::string("locks ") + frame;
	const Mutation mutations[] = {
		// Without the wall the clock's second run passes the restart on into
		// Schedule and Subtract3, which their own chains have long given back.
		{"the wall at MeasureTime:reset ignored", "node/time/zel.time.measureTime.signature", "port in reset event wall event",
		 "port in reset event door event", "nodes=Subtract3 by=0",
		 "chain FireOnDisplayRefresh2:requestedFrame 30: node \"Subtract3\" is run or written by chain 30, chain 65 "
		 "(the second run of \"MeasureTime\"), which do not all wait for one of them: no single worker can give its lock back"},
		{"a cable deleted", "qoba.refresh", "cable GetFileURLValues3:extension MakeList23:2 data", "# (deleted)",
		 "nodes=MakeList23,AppendTexts8", "chain FireOnDisplayRefresh2:requestedFrame 22: chain 22 waits for 3,5, but the graph gives 5"},
		{"a wait removed from the schedule's second run", "qoba.refresh", "nodes=Schedule by=0 waits=0,60,65",
		 "nodes=Schedule by=0 waits=0,60", "66 loop nodes=Schedule",
		 "chain FireOnDisplayRefresh2:requestedFrame 66 loop: chain 66 waits for 0,60, but the graph gives 0,60,65"},
		{"a chain scheduled by one that does not feed it", "qoba.refresh", "nodes=MakeList3,RenderLayersToWindow2 by=45",
		 "nodes=MakeList3,RenderLayersToWindow2 by=27", "nodes=MakeList3,RenderLayersToWindow2",
		 "chain FireOnDisplayRefresh2:requestedFrame 58: chain 58 is scheduled by chain 27, which is not among the chains it "
		 "waits for (34,45,51,52,53,54)"},
		// The clock's set holds itself (the restart comes back to it) but not
		// the 8 nodes behind the fader, which its path enters at a wall.
		{"the clock's downstream count", "qoba.refresh", "at=MeasureTime count=132", "at=MeasureTime count=140",
		 "at=MeasureTime count=", "locks FireOnDisplayRefresh2:requestedFrame: count=140 but the lock set at \"MeasureTime\" has 132 nodes"},
		{"a direct lock set missing a successor", "qoba.refresh", "at=CutText4 nodes=ConvertTextToInteger,SelectInput9 count=2",
		 "at=CutText4 nodes=ConvertTextToInteger count=1", "at=CutText4",
		 "locks FireOnDisplayRefresh2:requestedFrame: lock set at \"CutText4\" misses node \"SelectInput9\""},
		{"a chain count that does not match", "qoba.refresh", "mode=drop threads=1..31 chains=67", "mode=drop threads=1..31 chains=66",
		 "trigger FireOnDisplayRefresh2", "trigger FireOnDisplayRefresh2:requestedFrame: chains=66 but 67 chain records are given"},
	};
	const std::vector<std::string> files = topFiles();
	ASSERT_GE(files.size(), 4u);
	const auto refreshFile = std::find_if(files.begin(), files.end(), [](const std::string &f) { return f.ends_with("/qoba.refresh"); });
	ASSERT_NE(refreshFile, files.end());
	const std::string refresh = readFile(*refreshFile);
	ASSERT_FALSE(refresh.empty());
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.name);
		GeneratorWorkspace workspace(files);
		ASSERT_TRUE(workspace.change(mutation.file, mutation.find, mutation.replace));
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		std::string expected = workspace.path("qoba.refresh") + ":" + std::to_string(lineOf(refresh, mutation.at)) + ": error: " + mutation.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
	}
}

// The first runs of the clock and the schedule keep their nodes; the second
// runs, reached only at walls, lock nothing and give back only their own node;
// the time-left chain beside them gives back Subtract3 itself.
TEST(ZelRefreshGraphTest, SecondRunsLockNothingAndGiveBackOnlyTheirNode)
{
	GeneratorWorkspace workspace(topFiles());
	GeneratorRun result = workspace.run("--print-model");
	ASSERT_EQ(result.status, 0) << result.output;
	for (const char *fragment : {
			 "  chain 0 waits=- schedules=1,30,66\n    MeasureTime lock=",
			 "  chain 65 loop passes-nothing waits=2 schedules=-\n    MeasureTime lock=- unlock=MeasureTime\n",
			 "  chain 66 loop passes-nothing waits=0,60,65 schedules=-\n    Schedule lock=- unlock=Schedule\n",
			 "    Subtract3 lock=SelectInput16 unlock=Subtract3\n",
			 "    CycleThroughList2 lock=",
		 })
		EXPECT_NE(result.output.find(fragment), std::string::npos) << fragment;
	// Neither first run gives its node back (in this event: other events run these nodes too).
	size_t event = result.output.find("trigger FireOnDisplayRefresh2:requestedFrame");
	ASSERT_NE(event, std::string::npos);
	for (const char *first : {"    MeasureTime lock=", "    Schedule lock="})
	{
		size_t at = result.output.find(first, event);
		ASSERT_NE(at, std::string::npos);
		std::string line = result.output.substr(at, result.output.find('\n', at) - at);
		EXPECT_NE(line.find(" unlock=-"), std::string::npos) << line;
	}
}

const auto startedNodes = TestRuntime::startedNodes;
const auto countOf = TestRuntime::countPrefix;

extern "C" void Top__QOBADt6FfGx86_64__FireOnDisplayRefresh2__requestedFrame(ZelReal frameTime);

void fireFrame(double seconds)
{
	Top__QOBADt6FfGx86_64__FireOnDisplayRefresh2__requestedFrame(seconds);
}

// A frame in which the schedule ends the clip: every chain node runs once,
// the clock and the schedule twice, the second runs see only the events that
// came back at their walls, and afterwards no node is held.
TEST(ZelRefreshGraphTest, AClipChangeFrameRunsEveryChainNodeAndBothSecondRuns)
{
	TopLevelComposition top;
	fireFrame(0.25);
	ASSERT_TRUE(top.settle());
	std::map<std::string, int> started = startedNodes(top.sink->records());
	EXPECT_EQ(started.size(), 140u);
	for (const auto &[node, runs] : started)
		EXPECT_EQ(runs, node == "MeasureTime" || node == "Schedule" ? 2 : 1) << node;
	EXPECT_EQ(started.count("FireOnDisplayRefresh2"), 0u);
	EXPECT_EQ(started.count("AdjustLoudness3"), 0u) << "AdjustLoudness2 stores the loudness at a wall";
	EXPECT_EQ(top.json("MeasureTime:time"), "0.25");
	EXPECT_EQ(top.json("SmoothWithDuration2:time"), "0.25");

	std::vector<std::string> clock = top_doubles::callsStartingWith("run zel.time.measureTime ");
	std::vector<std::string> schedule = top_doubles::callsStartingWith("run zel.time.schedule ");
	ASSERT_EQ(clock.size(), 2u);
	ASSERT_EQ(schedule.size(), 2u);
	EXPECT_NE(clock[0].find(" events=time"), std::string::npos) << clock[0];
	EXPECT_NE(clock[1].find(" events=start,reset"), std::string::npos) << clock[1];
	EXPECT_NE(schedule[0].find(" events=time"), std::string::npos) << schedule[0];
	EXPECT_NE(schedule[1].find(" events=schedule"), std::string::npos) << schedule[1];
	EXPECT_EQ(countOf(top.sink->records(), "eventFinished Top "), 1);
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.heldNodes().empty(); }));

	// The next frame is accepted and runs the same way.
	fireFrame(0.5);
	ASSERT_TRUE(top.settle());
	EXPECT_EQ(startedNodes(top.sink->records())["MeasureTime"], 4);
	EXPECT_EQ(top.json("MeasureTime:time"), "0.5");
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.heldNodes().empty(); }));
}

// The new item equals the previous one (a one-item playlist, a re-drop, a
// reshuffle), so Changed reports nothing: the cursor's step itself restarts
// the clock, starts the player and turns the fade on.
TEST(ZelRefreshGraphTest, AnEqualItemStillRestartsTheClockPlaysAndFadesIn)
{
	TopLevelComposition top;
	top_doubles::muteOutput("zel.event.changed2.ZelText:changed");
	fireFrame(0.25);
	ASSERT_TRUE(top.settle());
	std::vector<std::string> clock = top_doubles::callsStartingWith("run zel.time.measureTime ");
	std::vector<std::string> player = top_doubles::callsStartingWith("run zel.video.play ");
	std::vector<std::string> fade = top_doubles::callsStartingWith("run zel.logic.switch ");
	ASSERT_EQ(clock.size(), 2u);
	ASSERT_EQ(player.size(), 1u);
	ASSERT_EQ(fade.size(), 1u);
	EXPECT_NE(clock[1].find(" events=start,reset"), std::string::npos) << clock[1];
	EXPECT_NE(player[0].find(" events=play,setTime,url"), std::string::npos) << player[0];
	EXPECT_NE(fade[0].find(" events=turnOn,turnOff"), std::string::npos) << fade[0];
	EXPECT_EQ(top_doubles::callsStartingWith("run zel.event.changed2.ZelText ").size(), 1u);
}

// Ordinary frames, told apart by what the clock, the schedule and the fader
// report (a muted output stands for a class with nothing to report): each
// reaches only its nodes, every node once, and the two second runs find
// nothing to run. The fade-out moment is the widest ordinary frame: 26 nodes
// in chains 0, 1, 14, 21, 30, 33, 37, 41, 52, 53, 55, 56, 58 and 63.
TEST(ZelRefreshGraphTest, OrdinaryFramesReachOnlyTheirNodes)
{
	const std::vector<std::string> timeLeft = {"Subtract3", "SelectInput16", "Round2", "ShareValue20", "ConvertIntegerToRealNumber2",
											   "QODateTimeConverter", "TIMELEFT2", "MakeList14", "ArrangeLayersInRow4",
											   "MakeList3", "RenderLayersToWindow2"};
	const std::vector<std::string> fades = {"Switch2", "SelectInput", "SelectInput7", "SelectInput8", "SelectInput13",
											"MakeRectangleLayer", "SelectInput3", "MakeRectangleLayer2", "MakeImageLayer3",
											"MakeList", "RenderLayersToWindow", "AdjustLoudness2"};
	struct Case
	{
		const char *name;
		std::vector<std::string> muted;
		std::vector<std::string> runs;
	};
	std::vector<std::string> fadeOut = {"MeasureTime", "Schedule", "SmoothWithDuration2"};
	fadeOut.insert(fadeOut.end(), timeLeft.begin(), timeLeft.end());
	fadeOut.insert(fadeOut.end(), fades.begin(), fades.end());
	std::vector<std::string> running = {"MeasureTime", "Schedule", "SmoothWithDuration2"};
	running.insert(running.end(), timeLeft.begin(), timeLeft.end());
	const Case cases[] = {
		{"clock stopped, no fade moving", {"zel.time.measureTime:elapsedTime", "zel.motion.smooth.duration.ZelReal:position"},
		 {"MeasureTime", "SmoothWithDuration2"}},
		{"clock running, no moment reached, no fade moving",
		 {"zel.time.schedule:elapsedTime1", "zel.time.schedule:elapsedTime2", "zel.motion.smooth.duration.ZelReal:position"}, running},
		{"the fade-out moment", {"zel.time.schedule:elapsedTime2"}, fadeOut},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		{
			TopLevelComposition top;
			for (const std::string &output : c.muted)
				top_doubles::muteOutput(output);
			fireFrame(0.5);
			ASSERT_TRUE(top.settle());
			std::map<std::string, int> expected;
			for (const std::string &node : c.runs)
				expected[node] = 1;
			EXPECT_EQ(startedNodes(top.sink->records()), expected);
			EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.heldNodes().empty(); }));
		}
	}
	top_doubles::unmuteAll();
	EXPECT_EQ(fadeOut.size(), 26u);
}

// While the trigger worker waits for a node that another event holds, the
// trigger's semaphore stays taken and a second frame is dropped under the
// port's identifier; the first frame then runs once the node is free.
TEST(ZelRefreshGraphTest, AFrameIsDroppedWhileThePreviousOneWaitsForItsLocks)
{
	TopLevelComposition top;
	const uint64_t measureTime = 121;
	ASSERT_EQ(TopLevelComposition::identifier(measureTime), "MeasureTime");
	const uint64_t foreign = 987654321;
	zelLockNode(top.state, measureTime, foreign);
	fireFrame(1.0);  // accepted: its worker now waits for MeasureTime
	fireFrame(2.0);
	EXPECT_TRUE(TopLevelComposition::eventually(
		[&] { return top.sink->countPrefix(std::string("eventDropped Top ") + frame) == 1; }));
	EXPECT_TRUE(startedNodes(top.sink->records()).empty()) << "nothing runs while the lock is held";
	zelUnlockNode(top.state, measureTime);
	ASSERT_TRUE(top.settle());
	EXPECT_EQ(startedNodes(top.sink->records())["MeasureTime"], 2);
	EXPECT_EQ(top.json("MeasureTime:time"), "1.0") << "the dropped frame's time never reaches the clock";
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return top.heldNodes().empty(); }));
}

TEST(ZelRefreshGraphTest, APausedCompositionRunsNoNodeAndAcceptsTheNextFrame)
{
	TopLevelComposition top;
	top.runtime.pause();
	fireFrame(3.0);
	ASSERT_TRUE(top.settle());
	EXPECT_TRUE(startedNodes(top.sink->records()).empty());
	EXPECT_EQ(top.json("MeasureTime:time"), "0.0");
	EXPECT_TRUE(top.heldNodes().empty());
	top.runtime.unpause();
	fireFrame(4.0);
	ASSERT_TRUE(top.settle());
	EXPECT_EQ(startedNodes(top.sink->records())["MeasureTime"], 2);
}

}
