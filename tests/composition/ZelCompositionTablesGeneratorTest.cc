// The generator's checks of the top-level description and the signatures of
// its classes: the figures it states and its subcomposition classes. A
// mutated copy is rejected with a message naming the record and its line;
// the description as committed passes.

#include "ZelGeneratorRun.h"
#include "ZelTopLevelGraphTest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

using zel::test::GeneratorRun;
using zel::test::GeneratorWorkspace;
using zel::test::readFile;
using zel::test::lineStarting;

TEST(ZelCompositionTablesGeneratorTest, TheDescriptionPassesItsOwnChecks)
{
	GeneratorRun result =
		zel::test::runGenerator(std::string(QOBA_TOP_DESCRIPTION) + " " + QOBA_TOP_WITH + zel::test::projectFolders() + " --check");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_EQ(result.output, "");
}

TEST(ZelCompositionTablesGeneratorTest, MutatedDescriptionsAreRejectedAtTheRecord)
{
	struct Mutation
	{
		const char *what;
		const char *file;  // in the workspace
		const char *from;  // the start of the line that is replaced
		const char *to;    // its replacement (a whole line)
		const char *message;
		const char *at = nullptr;  // the start of the line the message names, when not the mutated one
	};
	const Mutation mutations[] = {
		{"a range's port figure", "qoba.composition", "range 24 46 ", "range 24 46 nodes=23 ports=174",
		 "error: range 24 46: ports=174 but nodes 24 to 46 give 175"},
		{"a range's blocking figure", "qoba.composition", "range 305 375 ", "range 305 375 door=14 wall=6",
		 "error: range 305 375: door=14 but nodes 305 to 375 give 15"},
		{"overlapping ranges", "qoba.composition", "range 47 79 ", "range 46 79 nodes=34", "error: range 46 79: overlaps the range 24 to 46"},
		{"a range past the last node", "qoba.composition", "range 305 375 ", "range 305 376 nodes=72",
		 "error: range 305 376: node 376 does not exist"},
		{"the trigger total", "qoba.composition", "totals ", "totals triggers=85 event-only=500",
		 "error: totals: triggers=85 but the graph gives 86"},
		// Every trigger port has its trigger record and every event its chains: a trigger left undescribed, or a
		// chain too many or too few anywhere in the graph, changes the whole graph's figures.
		{"the event total", "qoba.composition", "totals ", "totals triggers=86 events=85",
		 "error: totals: events=85 but the graph gives 86"},
		{"the chain total", "qoba.composition", "totals ", "totals triggers=86 chains=904",
		 "error: totals: chains=904 but the graph gives 903"},
		{"an unknown figure", "qoba.composition", "totals ", "totals loops=3", "error: totals: unknown figure \"loops\""},
		// The cursor's cable to the movie-info node, which the folder total's walk replaced, stays gone.
		{"the cable total", "qoba.composition", "totals ", "totals cables=727 triggers=86",
		 "error: totals: cables=727 but the graph gives 726"},
		{"a class that loses its instance data", "node/time/zel.time.schedule.signature", "class zel.time.schedule ",
		 "class zel.time.schedule entry=zel_time_schedule__nodeEvent",
		 "error: lifecycle zel.time.schedule: a heap instance datum needs \"instance=object\" on class \"zel.time.schedule\"",
		 "lifecycle zel.time.schedule "},
		{"a subcomposition without its output", "node/text/text.qOCreateTitleFromFile.signature", "subcomposition text.qOCreateTitleFromFile ",
		 "subcomposition text.qOCreateTitleFromFile registration=text_qOCreateTitleFromFile__compositionAddNodeMetadata outputs=2",
		 "error: subcomposition text.qOCreateTitleFromFile: outputs=2 but the class has 1 output port(s)"},
		{"a subcomposition record of another class", "node/text/text.qOCreateTitleFromFile.signature",
		 "subcomposition text.qOCreateTitleFromFile ",
		 "subcomposition text.qOCreateTitle registration=text_qOCreateTitleFromFile__compositionAddNodeMetadata outputs=1",
		 "error: subcomposition text.qOCreateTitle: names class \"text.qOCreateTitle\", but this is the signature of "
		 "\"text.qOCreateTitleFromFile\""},
	};
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.what);
		GeneratorWorkspace workspace(zel::test::topFiles());
		const std::string original = readFile(workspace.path(mutation.file));
		int line = lineStarting(original, mutation.from);
		ASSERT_GT(line, 0);
		size_t start = 0;
		for (int i = 1; i < line; ++i)
			start = original.find('\n', start) + 1;
		size_t end = original.find('\n', start);
		zel::test::writeFile(workspace.path(mutation.file), original.substr(0, start) + mutation.to + original.substr(end));
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		int named = mutation.at ? lineStarting(original, mutation.at) : line;
		std::string at = workspace.path(mutation.file) + ":" + std::to_string(named) + ": " + mutation.message;
		if (std::string(mutation.message).find("totals:") != std::string::npos)
			at = std::string(": ") + mutation.message;  // reported at the totals record, wherever the change was
		EXPECT_NE(result.output.find(at), std::string::npos) << "expected \"" << at << "\" in:\n" << result.output;
	}

	// A trigger whose records are all gone is caught by the whole graph's event total, at the totals record.
	GeneratorWorkspace workspace(zel::test::topFiles());
	ASSERT_TRUE(workspace.change("qoba.media",
								 "trigger ReceiveMouseButtons:pressureChanged value=ZelReal threads=1..1 chains=0\n"
								 "locks ReceiveMouseButtons:pressureChanged at=trigger nodes=ReceiveMouseButtons count=1\n",
								 ""));
	GeneratorRun result = workspace.run();
	EXPECT_EQ(result.status, 1);
	const std::string at = workspace.path("qoba.composition") + ":" +
						   std::to_string(lineStarting(readFile(QOBA_TOP_DESCRIPTION), "totals ")) +
						   ": error: totals: events=86 but the graph gives 85";
	EXPECT_NE(result.output.find(at), std::string::npos) << "expected \"" << at << "\" in:\n" << result.output;
}

// The top level's exported details are checked against its graph: their keys
// in the documented order, every class the nodes use once and in byte order,
// and an empty "node" object.
TEST(ZelCompositionTablesGeneratorTest, TheTopLevelDetailsAreCheckedAgainstTheGraph)
{
	struct Change
	{
		const char *what;
		const char *find;
		const char *replace;
		const char *message;
	};
	const Change changes[] = {
		{"a class left out", ",\"zel.window.title2\"]", "]", "\"dependencies\" must name the 123 classes the nodes use"},
		{"two classes out of order", "\"dateTime.qODateTimeConverter\",\"dateTime.qODateTimeConverterColon2\"",
		 "\"dateTime.qODateTimeConverterColon2\",\"dateTime.qODateTimeConverter\"", "in ascending byte order"},
		{"a class twice", "\"zel.window.title2\"]", "\"zel.window.title2\",\"zel.window.title2\"]", "each once"},
		{"the keys out of order", "\"keywords\":[],\"version\":\"0.2 RC2 0210\"", "\"version\":\"0.2 RC2 0210\",\"keywords\":[]",
		 "hold the keys title, description, keywords, version, dependencies, compatibility, node, in this order"},
		{"nodes described", "\"node\":{}}", "\"node\":{\"nodes\":{}}}", "\"node\" of a top-level composition's details is an empty object"},
		{"an array for the node object", "\"node\":{}}", "\"node\":[]}", "is an empty object"},
	};
	const std::string description = readFile(QOBA_TOP_DESCRIPTION);
	const int line = lineStarting(description, "details ");
	ASSERT_GT(line, 0);
	for (const Change &change : changes)
	{
		SCOPED_TRACE(change.what);
		GeneratorWorkspace workspace(zel::test::topFiles());
		ASSERT_TRUE(workspace.change("qoba.composition", change.find, change.replace));
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		const std::string at = workspace.path("qoba.composition") + ":" + std::to_string(line) + ": error: details: ";
		EXPECT_NE(result.output.find(at), std::string::npos) << "expected \"" << at << "\" in:\n" << result.output;
		EXPECT_NE(result.output.find(change.message), std::string::npos) << result.output;
	}
}

}
