// The application's start events: the generator's checks of their records
// (lock sets, chain plans, the nodes each palette, font and theme node locks)
// and the three events run through the generated code over the recording
// doubles of the node classes: what reaches the control window's read-outs,
// where the third event's palette, fonts, themes and defaults arrive, and the
// same end state whichever order the events take.

#include "ZelGeneratorRun.h"
#include "ZelTopLevelGraphTest.h"
#include "ZelTopLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using zel::test::topFiles;

using top_doubles::callsStartingWith;
using zel::test::GeneratorRun;
using zel::test::GeneratorWorkspace;
using zel::test::readFile;
using zel::test::lineStarting;

std::vector<std::string> startedInOrder(const std::vector<std::string> &records)
{
	std::vector<std::string> order;
	for (const std::string &line : records)
		if (line.rfind("started Top ", 0) == 0)
			order.push_back(line.substr(12));
	return order;
}

std::multiset<std::string> startedNodes(const std::vector<std::string> &records)
{
	std::vector<std::string> order = startedInOrder(records);
	return {order.begin(), order.end()};
}

int countPrefix(const std::vector<std::string> &records, const std::string &prefix)
{
	int n = 0;
	for (const std::string &line : records)
		n += line.rfind(prefix, 0) == 0 ? 1 : 0;
	return n;
}

int countOf(const std::string &text, const std::string &part)
{
	int n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		++n;
	return n;
}

/// The description and its continuations, as the build reads them.
/// Replaces the whole line of `file` that starts with `from` by `to`.
bool replaceLine(GeneratorWorkspace &workspace, const std::string &file, const std::string &from, const std::string &to)
{
	std::string text = readFile(workspace.path(file));
	int line = lineStarting(text, from);
	if (line == 0)
		return false;
	size_t start = 0;
	for (int i = 1; i < line; ++i)
		start = text.find('\n', start) + 1;
	size_t end = text.find('\n', start);
	zel::test::writeFile(workspace.path(file), text.substr(0, start) + to + text.substr(end));
	return true;
}

TEST(ZelTopLevelStartupTest, TheStartRecordsPassAndEveryStatedFigureIsDerived)
{
	GeneratorWorkspace workspace(topFiles());
	GeneratorRun result = workspace.run();
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_EQ(result.output, "");

	GeneratorRun model = workspace.run("--print-model");
	ASSERT_EQ(model.status, 0) << model.output;
	// FireOnStart2's plan as the chain table gives it: chain 8 inline, the four roots before it, and
	// chain 0 (the read-out font) schedules the read-outs that wait for it.
	EXPECT_NE(model.output.find("trigger FireOnStart2:started locks="), std::string::npos);
	EXPECT_NE(model.output.find("inline=8 roots=0,1,2,3\n  chain 0 waits=- schedules=4,5,6,7,10\n"), std::string::npos)
		<< model.output.substr(0, 4000);
	EXPECT_NE(model.output.find("trigger FireOnStart:started locks=RenderLayersToWindow2,MakeTextLayer2,MakeList2,"
								"ArrangeLayersInColumn,MakeList3,SelectLatest17,FireOnStart reached-again=0 inline=0 roots=\n"),
			  std::string::npos);
	// FireOnStart3's worker schedules the fifteen chains that wait for none and runs chain 124 itself;
	// the gates' chains schedule what lies behind them.
	EXPECT_NE(model.output.find("reached-again=0 inline=124 roots=0,1,8,20,21,34,55,66,68,69,86,100,101,110,111\n"),
			  std::string::npos);
	EXPECT_NE(model.output.find("  chain 1 waits=- schedules=4,29,30,32,33,40,43,46,75,76,77,93,94,95,106\n"), std::string::npos);
}

TEST(ZelTopLevelStartupTest, AWrongTranscriptionIsRejectedAtItsRecord)
{
	struct Mutation
	{
		const char *what;
		const char *from;  // the start of the line of qoba.startup that is replaced
		const char *to;    // its replacement (a whole line)
		const char *message;
		const char *at = nullptr;  // the start of the line the message names, when not the mutated one
	};
	const Mutation mutations[] = {
		{"a palette lock-set size", "locks FireOnStart3:started at=Medium22 ", "locks FireOnStart3:started at=Medium22 count=44",
		 "error: locks FireOnStart3:started: count=44 but the lock set at \"Medium22\" has 45 nodes"},
		{"a lost palette cable: the time-left font no longer waits for the palette",
		 "cable Medium22:sameValue MakeTitleFontA2:color ", "# (cable lost)",
		 "error: chain FireOnStart3:started 56: chain 56 waits for 2, but the graph gives nothing",
		 "chain FireOnStart3:started 56 "},
		{"a theme colour sent to the wrong theme: the arrow buttons' theme now waits for it too",
		 "cable Label2:sameValue MakeActionButtonTheme4:backgroundColor ", "cable Label2:sameValue MakeActionButtonTheme5:backgroundColor data",
		 "error: chain FireOnStart3:started 99: chain 99 waits for 2,3,5,6,7, but the graph gives 2,3,5,6,7,17",
		 "chain FireOnStart3:started 99 "},
		{"a caption font that locks a node it does not reach",
		 "locks FireOnStart3:started at=MakeSmallGreenFont2 ",
		 "locks FireOnStart3:started at=MakeSmallGreenFont2 nodes=RenderLayersToWindow2,MakeActionButton,CLIPLENGTH2 count=3",
		 "error: locks FireOnStart3:started: lock set at \"MakeSmallGreenFont2\" holds node \"MakeActionButton\", which the event "
		 "does not reach from there"},
		{"the third start event's lock-set size", "locks FireOnStart3:started at=trigger ",
		 "locks FireOnStart3:started at=trigger count=203",
		 "error: locks FireOnStart3:started: count=203 but the lock set at the trigger has 204 nodes"},
		{"the first gate's lock-set size", "locks FireOnStart3:started at=AllowFirstEvent4 ",
		 "locks FireOnStart3:started at=AllowFirstEvent4 count=79",
		 "error: locks FireOnStart3:started: count=79 but the lock set at \"AllowFirstEvent4\" has 80 nodes"},
		{"a chain too few", "trigger FireOnStart3:started ", "trigger FireOnStart3:started value=- threads=1..351 chains=147 inline=124",
		 "error: trigger FireOnStart3:started: chains=147 but 148 chain records are given"},
		{"another inline chain", "trigger FireOnStart3:started ", "trigger FireOnStart3:started value=- threads=1..351 chains=148 inline=110",
		 "error: trigger FireOnStart3:started: inline=110, but the trigger worker runs chain 124 itself"},
		{"a lost window-geometry cable: the viewer's height is no longer reached",
		 "cable ShareValue28:sameValue QOBACTRLHEIGHT2:value ", "# (cable lost)",
		 "error: chain FireOnStart3:started 82: node \"QOBACTRLHEIGHT2\" is not reached by the event", "chain FireOnStart3:started 82 "},
		{"the schedule's chain without one of its two inputs", "chain FireOnStart3:started 123 ",
		 "chain FireOnStart3:started 123 nodes=MakeList19,Schedule by=108 waits=108",
		 "error: chain FireOnStart3:started 123: chain 123 waits for 108, but the graph gives 107,108"},
		{"the drop hint's lock-set size", "locks FireOnStart:started ",
		 "locks FireOnStart:started at=trigger count=8", "error: locks FireOnStart:started: count=8 but the lock set at the trigger has 7 nodes"},
		{"a read-out's placeholder cable left out: the trigger set holds a node the event no longer reaches",
		 "cable FireOnStart2:started SelectLatest16:option2 ", "# (cable lost)",
		 "error: chain FireOnStart2:started 1: node \"SelectLatest16\" is not reached by the event", "chain FireOnStart2:started 1 "},
		{"a wait left out of the render chain", "chain FireOnStart2:started 12 ",
		 "chain FireOnStart2:started 12 nodes=MakeList3,RenderLayersToWindow2 by=9 waits=6,9",
		 "error: chain FireOnStart2:started 12: chain 12 waits for 6,9, but the graph gives 6,9,11"},
		{"the read-out font's lock set without the status column",
		 "locks FireOnStart2:started at=MakeSmallGreenFontRight2 ",
		 "locks FireOnStart2:started at=MakeSmallGreenFontRight2 count=15",
		 "error: locks FireOnStart2:started: count=15 but the lock set at \"MakeSmallGreenFontRight2\" has 19 nodes"},
		{"a cable given twice", "cable FireOnStart2:started MakeSmallGreenFontRight2:fontName ",
		 "cable FireOnStart2:started MakeSmallGreenFontRight2:fontName event\ncable FireOnStart2:started MakeSmallGreenFontRight2:fontName event",
		 "error: cable FireOnStart2:started MakeSmallGreenFontRight2:fontName event: the cable from \"FireOnStart2:started\" to "
		 "\"MakeSmallGreenFontRight2:fontName\" is already given at "},
	};
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.what);
		GeneratorWorkspace workspace(topFiles());
		const std::string original = readFile(workspace.path("qoba.startup"));
		int line = lineStarting(original, mutation.from);
		ASSERT_GT(line, 0);
		ASSERT_TRUE(replaceLine(workspace, "qoba.startup", mutation.from, mutation.to));
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		int named = mutation.at ? lineStarting(original, mutation.at) : line;
		if (std::string(mutation.what) == "a cable given twice")
			++named;  // the second copy is the one at fault
		std::string at = workspace.path("qoba.startup") + ":" + std::to_string(named) + ": " + mutation.message;
		EXPECT_NE(result.output.find(at), std::string::npos) << "expected \"" << at << "\" in:\n" << result.output;
	}
}

TEST(ZelTopLevelStartupTest, AReachFollowsTheEventRules)
{
	struct Case
	{
		const char *what;
		const char *record;
		const char *message;  // nullptr: accepted
	};
	// Over the flow fixture, with one more node N whose sum goes into H's wall input.
	const Case cases[] = {
		{"a trigger port starts events of its own", "reach S2 count=0", nullptr},
		{"a spin-off trigger likewise", "reach K count=0", nullptr},
		{"one node fed", "reach X nodes=Z count=1", nullptr},
		{"a wall input: reached, but nothing passes on", "reach N nodes=H count=1", nullptr},
		{"a loop reaches its own start", "reach MT nodes=MT,B,C count=3", nullptr},
		{"the wall's far side is not reached", "reach N nodes=H,P", "holds node \"P\", which an event from \"N\" does not reach"},
		{"a short count", "reach MT count=2", "count=2 but an event from \"MT\" reaches 3 nodes"},
		{"out of order", "reach MT nodes=C,B,MT", "the nodes must be in ascending index order, without repeats"},
		{"neither nodes nor count", "reach MT", "give nodes= or count= (or both)"},
		{"an unknown node", "reach Nobody count=1", "unknown node \"Nobody\""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		GeneratorWorkspace workspace({std::string(QOBA_COMPOSITION_FIXTURES) + "/flow.composition"});
		std::string path = workspace.path("flow.composition");
		ASSERT_TRUE(workspace.change("flow.composition", "totals nodes=29 ", "# totals nodes=29 "));
		zel::test::writeFile(path, readFile(path) + "node 29 N test.add\ncable N:sum H:value data\n" + c.record + "\n");
		GeneratorRun result = workspace.run();
		if (!c.message)
		{
			EXPECT_EQ(result.status, 0) << result.output;
			continue;
		}
		EXPECT_EQ(result.status, 1);
		std::string text = readFile(path);
		std::string record = c.record;
		std::string label = record.substr(0, record.find(' ', record.find(' ') + 1));  // the keyword and the node
		std::string expected = path + ":" + std::to_string(lineStarting(text, record)) + ": error: " + label + ": " + c.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n" << result.output;
	}
}

// The first two start events over the recording doubles: a selector double
// passes on the lowest option that has an event, a maker double lists its
// items, other doubles make labelled values from their inputs.

TEST(ZelTopLevelStartupTest, FireOnStartPutsTheDropHintIntoTheControlWindow)
{
	TopLevelComposition c;
	top_doubles::clearCalls();
	Top__QOBADt6FfGx86_64__FireOnStart__started();
	ASSERT_TRUE(c.settle());
	std::vector<std::string> records = c.sink->records();
	EXPECT_EQ(startedNodes(records), (std::multiset<std::string>{"SelectLatest17", "MakeTextLayer2", "MakeList2",
																	 "ArrangeLayersInColumn", "MakeList3", "RenderLayersToWindow2"}));
	EXPECT_EQ(countPrefix(records, "eventFinished Top "), 1);
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return c.heldNodes().empty(); }));

	const std::string hint = c.json("SelectLatest17:option1");
	EXPECT_NE(hint.find("Drag video folder here"), std::string::npos) << hint;
	EXPECT_EQ(c.json("MakeTextLayer2:text"), hint);
	std::vector<std::string> runs = callsStartingWith("run zel.select.latest.8.ZelText ");
	ASSERT_EQ(runs.size(), 1u);
	EXPECT_NE(runs[0].find(" option1=" + hint + "/1 "), std::string::npos) << runs[0];
	EXPECT_EQ(countOf(runs[0], "/1"), 1) << "the event arrives at option 1 only: " << runs[0];
	// The trigger node is given back before the chain runs; the rest of the lock set is held.
	EXPECT_NE(runs[0].find(" held=14,177,178,179,180,282"), std::string::npos) << runs[0];

	// The hint's layer is the status column's item 2, and the control window gets the column.
	EXPECT_EQ(c.handleIn("MakeList2:2"), c.handleIn("MakeTextLayer2:layer"));
	EXPECT_EQ(c.handleIn("RenderLayersToWindow2:layers"), c.handleIn("MakeList3:list"));
	EXPECT_NE(c.json("RenderLayersToWindow2:layers").find("Drag video folder here"), std::string::npos);
}

TEST(ZelTopLevelStartupTest, FireOnStart2GivesTheReadOutsTheirFontAndPlaceholders)
{
	TopLevelComposition c;
	const std::string initialFont = c.json("FOLDER2:font");
	const std::string initialFolderText = c.json("FOLDER2:text");
	Top__QOBADt6FfGx86_64__FireOnStart2__started();
	ASSERT_TRUE(c.settle());
	std::vector<std::string> records = c.sink->records();

	// Every node of the event but the trigger node runs, once: 24 of the 25 it locks.
	std::multiset<std::string> started = startedNodes(records);
	EXPECT_EQ(started.size(), 24u);
	EXPECT_EQ(std::set<std::string>(started.begin(), started.end()).size(), 24u);
	for (const char *node : {"MakeSmallGreenFontRight2", "FOLDER2", "RANDOM3", "RANDOM4", "NOWPLAYING2", "PLAYLIST2",
							 "ArrangeLayersInGrid3", "ArrangeLayersInColumn3", "ArrangeLayersInRow2", "RenderLayersToWindow2"})
		EXPECT_EQ(started.count(node), 1u) << node;
	EXPECT_EQ(countPrefix(records, "eventFinished Top "), 1);
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return c.heldNodes().empty(); }));

	// Placeholders: "-------" for the playlist position, the file name and the duration; "❏  " for the path.
	const std::string dashes = c.json("SelectLatest13:option2");
	EXPECT_EQ(dashes, "\"-------\"");
	for (const char *port : {"NOWPLAYING2:text", "RANDOM4:text", "RANDOM3:text"})
		EXPECT_EQ(c.json(port), dashes) << port;
	EXPECT_EQ(c.json("PLAYLIST2:text"), c.json("SelectLatest11:option1"));
	EXPECT_NE(c.json("PLAYLIST2:text").find("❏"), std::string::npos);
	// FOLDER2 gets only its font here; its text comes with the third start event.
	EXPECT_EQ(c.json("FOLDER2:text"), initialFolderText);

	// One font, made once, reaches the five read-outs in place of their stored font.
	ASSERT_EQ(callsStartingWith("run zel.font.make ").size(), 1u);
	const std::string font = c.json("MakeSmallGreenFontRight2:font");
	EXPECT_NE(font, initialFont);
	for (const char *port : {"FOLDER2:font", "NOWPLAYING2:font", "PLAYLIST2:font", "RANDOM3:font", "RANDOM4:font"})
		EXPECT_EQ(c.json(port), font) << port;
	// The font arrives before any read-out runs: none is drawn in its stored font.
	std::vector<std::string> layers = callsStartingWith("run zel.layer.make.text2 ");
	EXPECT_EQ(layers.size(), 5u);
	for (const std::string &run : layers)
		EXPECT_NE(run.find(" font=" + font + " "), std::string::npos) << run;

	// The read-outs arrive in their rows and columns of the control window.
	EXPECT_EQ(c.handleIn("MakeList29:1"), c.handleIn("RANDOM4:layer"));
	EXPECT_EQ(c.handleIn("MakeList29:2"), c.handleIn("RANDOM3:layer"));
	EXPECT_EQ(c.handleIn("MakeList11:2"), c.handleIn("NOWPLAYING2:layer"));
	EXPECT_EQ(c.handleIn("MakeList4:2"), c.handleIn("FOLDER2:layer"));
	EXPECT_EQ(c.handleIn("MakeList2:1"), c.handleIn("ArrangeLayersInRow2:griddedLayer"));
	EXPECT_EQ(c.handleIn("MakeList2:3"), c.handleIn("PLAYLIST2:layer"));
	EXPECT_EQ(c.handleIn("MakeList3:12"), c.handleIn("ArrangeLayersInColumn3:arrangedLayer"));
	EXPECT_EQ(c.handleIn("MakeList3:13"), c.handleIn("ArrangeLayersInGrid3:arrangedLayer"));
	EXPECT_EQ(c.handleIn("MakeList3:10"), c.handleIn("ArrangeLayersInColumn:arrangedLayer"));
}

/// The values of `ports` once `fire` has fired `events` events and they have all ended.
template <size_t N>
std::map<std::string, std::string> endStateAfter(const std::function<void(TopLevelComposition &)> &fire, int events,
												 const char *const (&ports)[N])
{
	TopLevelComposition c;
	fire(c);
	EXPECT_TRUE(c.settle());
	EXPECT_EQ(countPrefix(c.sink->records(), "eventFinished Top "), events);
	std::map<std::string, std::string> values;
	for (const char *port : ports)
		values[port] = c.json(port);
	return values;
}

TEST(ZelTopLevelStartupTest, TheFirstTwoStartEventsEndTheSameInEveryOrder)
{
	const char *const ports[] = {"RenderLayersToWindow2:layers", "MakeList2:list", "MakeList12:list", "MakeList24:list",
						   "MakeTextLayer2:text", "FOLDER2:font", "PLAYLIST2:text", "RANDOM3:text"};
	auto endState = [&](const std::function<void(TopLevelComposition &)> &fire) { return endStateAfter(fire, 2, ports); };
	std::map<std::string, std::string> hintFirst = endState([](TopLevelComposition &c) {
		Top__QOBADt6FfGx86_64__FireOnStart__started();
		ASSERT_TRUE(c.settle());
		Top__QOBADt6FfGx86_64__FireOnStart2__started();
	});
	std::map<std::string, std::string> placeholdersFirst = endState([](TopLevelComposition &c) {
		Top__QOBADt6FfGx86_64__FireOnStart2__started();
		ASSERT_TRUE(c.settle());
		Top__QOBADt6FfGx86_64__FireOnStart__started();
	});
	std::map<std::string, std::string> together = endState([](TopLevelComposition &) {
		std::thread other([] { Top__QOBADt6FfGx86_64__FireOnStart2__started(); });
		Top__QOBADt6FfGx86_64__FireOnStart__started();
		other.join();
	});
	EXPECT_EQ(hintFirst, placeholdersFirst);
	EXPECT_EQ(hintFirst, together);
	const std::string window = hintFirst["RenderLayersToWindow2:layers"];
	for (const char *shown : {"Drag video folder here", "❏", "-------"})
		EXPECT_NE(window.find(shown), std::string::npos) << shown << " in " << window;
}

// The third start event over the same doubles. They pass every event on (a
// gate double does not close), so what they show is the event's plan and
// what its cables carry: each value where the start-up graph sends it.

TEST(ZelTopLevelStartupTest, FireOnStart3RunsEachNodeOnceAfterItsFeedersAndGivesEveryLockBack)
{
	const zel::engine::Composition &tables = qoba_top::composition;
	TopLevelComposition c;
	Top__QOBADt6FfGx86_64__FireOnStart3__started();
	ASSERT_TRUE(c.settle());
	std::vector<std::string> order = startedInOrder(c.sink->records());
	std::map<std::string, size_t> position;
	for (size_t i = 0; i < order.size(); ++i)
	{
		EXPECT_EQ(position.count(order[i]), 0u) << order[i] << " ran twice";
		position[order[i]] = i;
	}
	// The 204 nodes it locks but the trigger node, each once.
	EXPECT_EQ(order.size(), 203u);
	EXPECT_EQ(position.size(), 203u);
	EXPECT_EQ(position.count("FireOnStart3"), 0u);
	for (const char *node : {"AllowFirstEvent4", "AllowFirstEvent2", "GetScreenValues2", "ChangeWindowTitle", "ChangeWindowTitle2",
							 "MakeFolderFontGreen2", "BlockEmptyList2", "Schedule", "SmoothWithDuration2", "PlayMovie2"})
		EXPECT_EQ(position.count(node), 1u) << node;

	// Along every cable that carried this event between two of its nodes, the feeder ran first: the
	// chains' waits hold the data's order. A node the event reaches only at inputs that block events
	// (the fader's duration, the clock's reset and start, the schedule's terms, the playlist cursor's
	// goToFirst) sets no output event, so nothing travels its cables and what they feed runs on its own.
	std::set<std::string> fired;
	for (const std::string &line : c.sink->records())
		if (line.rfind("output Top ", 0) == 0 && line.find(" event=1") != std::string::npos)
			fired.insert(line.substr(11, line.find(' ', 11) - 11));
	size_t checked = 0;
	for (const auto &[identifier, at] : position)
	{
		const zel::engine::Node *node = nullptr;
		for (size_t i = 0; i < qoba_top::nodeCount && !node; ++i)
			if (identifier == tables.nodes[i].identifier)
				node = &tables.nodes[i];
		ASSERT_NE(node, nullptr) << identifier;
		for (size_t o = 0; o < node->outputCount; ++o)
			for (size_t k = 0; k < node->outputs[o].cableCount; ++k)
			{
				const char *portName = node->nodeClass->ports[node->outputs[o].port].name;
				if (!fired.count(identifier + ":" + portName))
					continue;
				// A cable into an input that blocks events carries none of this event: no order.
				const zel::engine::Cable &cable = node->outputs[o].cables[k];
				if (tables.nodes[cable.node].nodeClass->ports[cable.port].blocking == 2)
					continue;
				auto target = position.find(tables.nodes[cable.node].identifier);
				if (target == position.end())
					continue;
				EXPECT_LT(at, target->second) << identifier << " feeds " << target->first << ", which ran before it";
				++checked;
			}
	}
	EXPECT_GT(checked, 250u);
	// The trigger's own output, and the inline chain's font, whose output has no cable, are still reported.
	EXPECT_EQ(countPrefix(c.sink->records(), "output Top FireOnStart3:started event=1 data=0"), 1);
	EXPECT_EQ(countPrefix(c.sink->records(), "output Top MakeFolderFontGreen2:font event=1"), 1);
	EXPECT_EQ(countPrefix(c.sink->records(), "eventFinished Top "), 1);
	EXPECT_TRUE(TopLevelComposition::eventually([&] { return c.heldNodes().empty(); }));
}

TEST(ZelTopLevelStartupTest, FireOnStart3CarriesThePaletteFontsThemesAndDefaultsToTheirNodes)
{
	struct Fan
	{
		const char *from;
		std::vector<const char *> to;
	};
	// Each palette value, in the ports it is sent to (a cable left out keeps the port's own initial value).
	const Fan fans[] = {
		{"Medium22:value", {"MakeSmallGreenFont2:color", "MakeTitleFontA2:color", "MakeToggleButtonTheme:labelColor"}},
		{"ShareValue9:value", {"SPEEDButtonTheme2:labelColor", "MakeSliderTheme:activeTrackColor", "MakeTextFieldTheme:borderColorActive"}},
		{"Inactive2:value", {"SPEEDButtonTheme2:backgroundColorHovered", "MakeTextFieldTheme:backgroundColor"}},
		{"ShareValue7:value", {"SPEEDButtonTheme2:borderColorPressed", "MakeSliderTheme:handleBorderColor"}},
		{"Background2:value", {"MakeActionButtonTheme3:labelColor", "MakeSliderTheme:handleColor"}},
		{"ShareValue2:value", {"MakeFont6:color", "MakeSliderTheme:labelColor"}},
		{"ShareValue8:value", {"MakeActionButtonTheme3:borderThickness", "MakeSliderTheme:trackBorderThickness"}},
		{"Label2:value", {"MakeActionButtonTheme4:backgroundColor", "MakeToggleButtonTheme:checkboxBackgroundColor"}},
	};
	TopLevelComposition c;
	std::map<std::string, std::string> before;
	for (const Fan &fan : fans)
		for (const char *port : fan.to)
			before[port] = c.json(port);
	Top__QOBADt6FfGx86_64__FireOnStart3__started();
	ASSERT_TRUE(c.settle());

	for (const Fan &fan : fans)
	{
		const std::string value = c.json(fan.from);
		for (const char *port : fan.to)
		{
			EXPECT_NE(before[port], value) << port << " held the palette value already";
			EXPECT_EQ(c.json(port), value) << fan.from << " -> " << port;
		}
	}

	// Fonts: one object from each font node in every port it feeds.
	const Fan fonts[] = {
		{"MakeFont5:font", {"MakeActionButtonTheme4:labelFont", "MakeToggleButtonTheme:labelFont", "MakeSliderTheme:labelFont", "MakeSliderTheme3:labelFont"}},
		{"MakeFont4:font", {"Items2:font", "NowPlaying2:font"}},
		{"MakeFont7:font", {"TITLE4:font", "YEAR2:font", "DURATION2:font"}},
		{"MakeFont:font", {"TITLE2:font"}},
		{"MakeFont3:font", {"TITLE3:font"}},
		{"MakeFont2:font", {"MakeActionButtonTheme3:labelFont"}},
		{"MakeTitleFontA3:font", {"MakeTextLayer2:font"}},
		{"MakeSmallGreenFont2:font", {"CLIPSTART2:font", "DURATION3:font", "NOWPLAYING3:font"}},
	};
	for (const Fan &fan : fonts)
	{
		ASSERT_NE(c.handleIn(fan.from), nullptr) << fan.from;
		for (const char *port : fan.to)
			EXPECT_EQ(c.handleIn(port), c.handleIn(fan.from)) << fan.from << " -> " << port;
	}

	// The theme group, in its order, and the widgets that take it.
	const std::pair<const char *, const char *> group[] = {{"MakeList5:2", "MakeToggleButtonTheme:theme"},
														   {"MakeList5:3", "MakeSliderTheme:theme"},
														   {"MakeList5:4", "MakeTextFieldTheme:theme"},
														   {"MakeList5:5", "MakeActionButtonTheme3:theme"}};
	for (const auto &[item, theme] : group)
		EXPECT_EQ(c.handleIn(item), c.handleIn(theme)) << item;
	for (const char *widget : {"MakeActionButton2:theme", "MakeNumberField:theme", "MakeNumberField2:theme", "MakeSlider:theme",
							   "MakeToggleButton:theme", "MakeToggleButton5:theme"})
		EXPECT_EQ(c.handleIn(widget), c.handleIn("CombineWidgetThemes:theme")) << widget;
	// Both themes reach the four selectors in one event, so each takes its first option: "1x" shows the
	// selected look, the other speed buttons the normal one.
	EXPECT_EQ(c.handleIn("MakeActionButton7:theme"), c.handleIn("SPEEDButtonTheme2:theme"));
	for (const char *button : {"MakeActionButton6:theme", "MakeActionButton8:theme", "MakeActionButton9:theme"})
		EXPECT_EQ(c.handleIn(button), c.handleIn("MakeActionButtonTheme6:theme")) << button;
	EXPECT_NE(c.handleIn("SPEEDButtonTheme2:theme"), c.handleIn("MakeActionButtonTheme6:theme"));

	// Playback defaults, each arriving with the event: speed 1.0, clip length 15.0 offered to its field,
	// the shuffle toggle off, the play/pause label "PAUSE", the volume 0.4.
	const std::pair<const char *, const char *> defaults[] = {{"PlayMovie2:playbackRate", "1.0"},
															  {"MakeNumberField:setValue", "15.0"},
															  {"MakeToggleButton4:setValue", "false"},
															  {"MakeActionButton3:label", "\"PAUSE\""},
															  {"MakeSlider2:setValue", "0.40000000000000002"}};
	const std::vector<std::string> records = c.sink->records();
	for (const auto &[port, value] : defaults)
	{
		EXPECT_EQ(c.json(port), value) << port;
		const std::string input = std::string("input Top ") + port + " event=1";
		EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const std::string &r) { return r.rfind(input, 0) == 0; }))
			<< input;
	}
	// The folder total's placeholder and the "PLAYLIST" label, side by side in the status column.
	EXPECT_EQ(c.json("FOLDER2:text"), "\"-------\"");
	EXPECT_EQ(c.handleIn("MakeList4:1"), c.handleIn("NowPlaying2:layer"));
	EXPECT_EQ(c.handleIn("MakeList4:2"), c.handleIn("FOLDER2:layer"));
	// The viewer's layer list: the start image, the movie frame, and the blank text standing in for the overlay.
	EXPECT_EQ(c.handleIn("MakeList:1"), c.handleIn("SelectInput18:out"));
	EXPECT_EQ(c.handleIn("SelectInput18:trueOption"), c.handleIn("MakeImageLayer4:layer"));
	EXPECT_EQ(c.handleIn("MakeList:2"), c.handleIn("MakeImageLayer3:layer"));
	EXPECT_EQ(c.handleIn("SelectInput6:falseOption"), c.handleIn("EMPTY2:layer"));
	// Each window gets the description its four property nodes end with, and its layer list.
	EXPECT_EQ(c.handleIn("RenderLayersToWindow2:setWindowDescription"), c.handleIn("ChangeWindowTitle:changedWindowDescription"));
	EXPECT_EQ(c.handleIn("RenderLayersToWindow:setWindowDescription"), c.handleIn("ChangeWindowTitle2:changedWindowDescription"));
	EXPECT_EQ(c.handleIn("RenderLayersToWindow:layers"), c.handleIn("MakeList:list"));
	EXPECT_EQ(c.handleIn("RenderLayersToWindow2:layers"), c.handleIn("MakeList3:list"));
}

TEST(ZelTopLevelStartupTest, TheThreeStartEventsEndTheSameInEveryOrder)
{
	using Fire = void (*)(void);
	const Fire events[] = {Top__QOBADt6FfGx86_64__FireOnStart__started, Top__QOBADt6FfGx86_64__FireOnStart2__started,
						   Top__QOBADt6FfGx86_64__FireOnStart3__started};
	const char *const ports[] = {"RenderLayersToWindow2:layers", "MakeList3:list", "MakeTextLayer2:text", "MakeTextLayer2:font",
						   "FOLDER2:text", "FOLDER2:font", "PLAYLIST2:text", "RANDOM3:text", "NOWPLAYING2:text"};
	std::vector<size_t> order = {0, 1, 2};
	std::map<std::string, std::string> first;
	int orders = 0;
	do
	{
		SCOPED_TRACE("order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
		std::map<std::string, std::string> values = endStateAfter(
			[&](TopLevelComposition &c) {
				for (size_t event : order)
				{
					events[event]();
					ASSERT_TRUE(c.settle());
				}
			},
			3, ports);
		if (orders++ == 0)
			first = values;
		else
			EXPECT_EQ(values, first);
	} while (std::next_permutation(order.begin(), order.end()));
	// And all three at once, from three threads.
	EXPECT_EQ(endStateAfter(
				  [&](TopLevelComposition &) {
					  std::thread second(events[1]), third(events[2]);
					  events[0]();
					  second.join();
					  third.join();
				  },
				  3, ports),
			  first);
	EXPECT_EQ(orders, 6);
	// The hint in the status line's start font, and every placeholder.
	EXPECT_EQ(first["FOLDER2:text"], "\"-------\"");
	EXPECT_NE(first["MakeTextLayer2:text"].find("Drag video folder here"), std::string::npos);
	const std::string window = first["RenderLayersToWindow2:layers"];
	for (const char *shown : {"Drag video folder here", "❏", "-------"})
		EXPECT_NE(window.find(shown), std::string::npos) << shown << " in " << window;
}

}
