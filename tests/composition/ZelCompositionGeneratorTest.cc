// The generator as a process: mutated descriptions are rejected with a
// message that names the record and its line; a good one generates the
// documented names, keeps initial JSON byte for byte, derives the lock and
// unlock plan, and rewrites nothing that did not change.

#include "ZelGeneratorRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using zel::test::GeneratorRun;
using zel::test::GeneratorWorkspace;
using zel::test::lineOf;
using zel::test::projectFolders;
using zel::test::readFile;
using zel::test::runGenerator;
using zel::test::writeFile;

// Runs the composition generator as a process and judges it by its exit status, its output and the
// files it writes. The tests of rejected input copy a fixture into a temporary workspace, replace
// one piece of text and expect status 1 with an error at a given file and line. The tests of
// accepted input run on the unchanged fixture and look for fragments in the generated source or
// the printed model. Search texts, node names and counts here mirror the fixture, so a change to
// flow.composition usually needs a matching change in these tables.
const std::string fixture = std::string(QOBA_COMPOSITION_FIXTURES) + "/flow.composition";

// One replacement in the fixture and the error it must cause. The searched text also locates the
// expected line, unless another record is named for that.
struct Mutation
{
	const char *name;
	const char *find;
	const char *replace;
	const char *message;  // after "<file>:<line>: error: "
	const char *at = nullptr;  // the record the message names, when not the mutated one
};

TEST(ZelCompositionGeneratorTest, MutatedDescriptionsAreRejectedNamingTheRecord)
{
	// Each row breaks one rule and leaves the rest of the description alone, so the message can be
	// tied to that rule. Where a count is wrong, the message gives both numbers: chains=4 is
	// refused because only three chain records follow. Some faults show at another record than the
	// changed one: dropping Q from chain 0 of S4 is reported at the trigger, since it is the
	// trigger's event that reaches Q.
	const std::vector<Mutation> mutations = {
		{"missing node in a chain", "chain S1:fired 0 nodes=A1,L1", "chain S1:fired 0 nodes=A1,L9",
		 "chain S1:fired 0: unknown node \"L9\""},
		{"cable to a node that does not exist", "cable S1:fired A1:a data", "cable S1:fired A9:a data",
		 "cable S1:fired A9:a data: unknown node \"A9\" in target \"A9:a\""},
		{"unknown port", "cable S1:fired A1:a data", "cable S1:fired A1:c data",
		 "cable S1:fired A1:c data: node \"A1\" (class test.add) has no port \"c\""},
		{"wrong wait", "nodes=Z by=0 waits=0,1", "nodes=Z by=0 waits=0",
		 "chain S2:fired 2: chain 2 waits for 0, but the graph gives 0,1"},
		{"scheduled by a worker it does not wait for", "nodes=Z by=0 waits=0,1", "nodes=Z by=trigger waits=0,1",
		 "chain S2:fired 2: chain 2 is scheduled by the trigger worker, which is not among the chains it waits for (0,1)"},
		{"too-small trigger lock set", "locks S2:fired at=trigger nodes=S2,X,Y,Z", "locks S2:fired at=trigger nodes=S2,X,Y",
		 "locks S2:fired: lock set at the trigger misses node \"Z\", which the event reaches"},
		{"lock set holding a node the event never reaches", "locks S2:fired at=trigger nodes=S2,X,Y,Z",
		 "locks S2:fired at=trigger nodes=S2,X,Y,Z,P", "locks S2:fired: lock set at the trigger holds node \"P\", which the event does not reach"},
		{"lock set of a node that does not exist", "locks S2:fired at=trigger nodes=S2,X,Y,Z",
		 "locks S2:fired at=trigger nodes=S2,X,Y,Q9", "locks S2:fired: unknown node \"Q9\""},
		{"lock count that does not match", "locks S7:fired at=C count=1", "locks S7:fired at=C count=2",
		 "locks S7:fired: count=2 but the lock set at \"C\" has 1 nodes"},
		{"node count that does not match", "totals nodes=29", "totals nodes=30", "totals: nodes=30 but the graph gives 29"},
		{"event count that does not match", "events=11", "events=10", "totals: events=10 but the graph gives 11", "totals nodes=29"},
		{"chain count that does not match", "trigger S2:fired value=TestReal threads=1..2 chains=3",
		 "trigger S2:fired value=TestReal threads=1..2 chains=4", "trigger S2:fired: chains=4 but 3 chain records are given"},
		{"trigger reached again but not said", "trigger S5:fired reached-again", "trigger S5:fired",
		 "trigger S5:fired: the event reaches the trigger node again; add \"reached-again\""},
		{"feedback without a loop chain", "chain S7:fired 1 loop nodes=MT by=0 waits=0", "chain S7:fired 1 nodes=MT by=0 waits=0",
		 "chain S7:fired 1: node \"MT\" is already in chain 0"},
		{"a node the event reaches left out", "chain S4:fired 0 nodes=G,Q", "chain S4:fired 0 nodes=G",
		 "trigger S4:fired: node \"Q\" that the event reaches is in no chain", "trigger S4:fired"},
		{"value on an output", "value A1:b 1", "value A1:sum 1", "value A1:sum: port \"A1:sum\" is not an input that takes a value"},
		{"wrong value type", "trigger S1:fired value=TestReal", "trigger S1:fired value=TestText",
		 "trigger S1:fired: value=TestText but the port carries TestReal"},
	};
	const std::string original = readFile(fixture);
	ASSERT_FALSE(original.empty());
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.name);
		// A new workspace for each row, so that the changes do not add up.
		GeneratorWorkspace workspace({fixture});
		// The line is looked up in the unchanged text. That works because these replacements stay
		// within a line and neither add nor remove one; a row that does so has to be placed in the
		// next test's table, which searches after the change.
		int line = lineOf(original, mutation.at ? mutation.at : mutation.find);
		// If the change cannot be made the test ends, since running the generator on the unchanged
		// fixture would say nothing about the rule.
		ASSERT_TRUE(workspace.change("flow.composition", mutation.find, mutation.replace));
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		// Path, line and message are joined into one string, so the right message at the wrong
		// record fails as well.
		std::string expected = workspace.path("flow.composition") + ":" + std::to_string(line) + ": error: " + mutation.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
	}
}

// Classes are signed in their own files: a description that says more about
// a class, a signature at fault and a node beyond the engine's limits are
// refused at the record.
TEST(ZelCompositionGeneratorTest, SignaturesAndEngineLimitsAreCheckedAtTheRecord)
{
	// A class with the outputs o0 to o32, which is 33 and so one more than the 32 the engine saves
	// for a node.
	std::string wide = "include ZelTestNodeClasses.h\nclass test.wide entry=test_wide__nodeEvent\n";
	for (int k = 0; k < 33; ++k)
		wide += "\tport out o" + std::to_string(k) + " TestReal\n";
	// Unlike the rows above, these may change a signature file as well as the description, and the
	// error may appear in a file other than the changed one.
	struct Case
	{
		const char *name;
		const char *file;     // in the workspace
		const char *find;
		const char *replace;
		const char *message;  // after "<file>:<line>: error: "
		const char *at;       // the line the message names, in `file` unless `atFile` is given
		const char *atFile = nullptr;
	};
	// The fault is reported where it takes effect. With port b deleted from the signature of
	// test.add, the error is in flow.composition, at the value record that still sets A1:b. With
	// TestReal raised to 136 bytes, over the limit of 128, it is at node 0, whose class has a port
	// of that type, and not at the type row.
	const Case cases[] = {
		{"a class the description defines", "flow.composition", "node 0 S1 test.source\n",
		 "class test.other entry=f\nnode 0 S1 test.source\n",
		 "class test.other: a description names a node's class and nothing more", "class test.other"},
		{"a class without a signature", "flow.composition", "node 1 A1 test.add\n", "node 1 A1 test.addd\n",
		 "node 1 A1 test.addd: unknown class \"test.addd\": no test.addd.signature", "node 1 A1 test.addd"},
		{"a signature naming a type the description lacks", "classes/test.add.signature", "port in b TestReal none",
		 "port in b TestReel none", "port in b TestReel none: unknown type \"TestReel\"", "port in b TestReel none"},
		{"a signature of another class", "classes/test.add.signature", "class test.add ", "class test.plus ",
		 "class test.plus: the signature of \"test.add\" defines class \"test.plus\"", "class test.plus"},
		// "held" is a trigger port's word (its events wait through a pause), "event" an input's or an output's.
		{"an input said to be held", "classes/test.add.signature", "port in b TestReal none", "port in b TestReal none held",
		 "port in b TestReal none held: unexpected field(s) held", "port in b TestReal none held"},
		{"a trigger port given an event flag", "classes/test.source.signature", "port trigger fired TestReal",
		 "port trigger fired TestReal event", "port trigger fired TestReal event: unexpected field(s) event",
		 "port trigger fired TestReal event"},
		// A stateful class may take its instance slot last; a stateless one has none to place.
		{"a slot placed on a class without instance data", "classes/test.add.signature", "class test.add entry=test_add__nodeEvent",
		 "class test.add entry=test_add__nodeEvent slot=last", "class test.add: slot=last needs instance data",
		 "class test.add"},
		{"a slot placed nowhere", "classes/test.remember.signature", "instance=object", "instance=object slot=middle",
		 "class test.remember: slot \"middle\" is not one of first, last", "class test.remember"},
		{"a port deleted that a cable uses", "classes/test.add.signature", "\tport in b TestReal none\n", "",
		 "value A1:b: node \"A1\" (class test.add) has no port \"b\"", "value A1:b", "flow.composition"},
		{"a value wider than the engine holds", "flow.composition", "type 0 TestReal size=8", "type 0 TestReal size=136",
		 "node 0 S1 test.source: port \"again\" of class \"test.source\" carries TestReal of 136 bytes; the engine holds "
		 "values of at most 128 bytes", "node 0 S1 test.source"},
		{"a type given a word other than interprocess", "flow.composition", "type 0 TestReal size=8", "type 0 TestReal size=8 remote",
		 "type 0 TestReal remote: expects: type INDEX NAME [size=BYTES] [interprocess]", "type 0 TestReal"},
		{"more outputs than the engine saves", "flow.composition", "node 28 K11 test.keep\n",
		 "node 28 K11 test.keep\nnode 29 Wide test.wide\n",
		 "node 29 Wide test.wide: class \"test.wide\" has 33 data outputs; the engine saves at most 32 per node", "node 29 Wide"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		GeneratorWorkspace workspace({fixture});
		// Written for every row, though only the one that adds node 29 names this class; the
		// others must give their own error with it present.
		writeFile(workspace.path("classes/test.wide.signature"), wide);
		ASSERT_TRUE(workspace.change(c.file, c.find, c.replace));
		std::string at = c.atFile ? c.atFile : c.file;
		// Searched after the change, because some rows insert or delete lines and some of the
		// texts, such as "class test.other", exist only then.
		int line = lineOf(readFile(workspace.path(at)), c.at);
		// Lines count from 1, so a search text that is not found stops the row here and does not
		// end up as a puzzling mismatch of messages.
		ASSERT_GT(line, 0);
		GeneratorRun result = workspace.run();
		EXPECT_EQ(result.status, 1) << result.output;
		std::string expected = workspace.path(at) + ":" + std::to_string(line) + ": error: " + c.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
	}
}

TEST(ZelCompositionGeneratorTest, GeneratesDocumentedNamesAndRewritesOnlyOnChange)
{
	// Made without any description: only its temporary folder is used, as the output directory for
	// the fixture read from its own place.
	GeneratorWorkspace temporary({});
	ASSERT_FALSE(temporary.folder.empty());
	const std::string directory = temporary.folder;
	GeneratorRun result = runGenerator(fixture + projectFolders() + " --output-dir " + directory);
	ASSERT_EQ(result.status, 0) << result.output;
	std::string source = readFile(directory + "/flow.cc");
	std::string header = readFile(directory + "/flow.h");
	// The fragments fix the naming scheme that other code relies on. An entry joins the
	// composition's identifier, its prefix, the node and the port, as in Top__TestFlow__S1__fired,
	// and the trigger worker leaves out the identifier. The 1 passed to test_add__execute is the
	// index of node A1, which lets all nodes of a class share one adapter.
	for (const char *fragment : {
			 "void Top__TestFlow__S1__fired(TestReal value)",       // entry
			 "void TestFlow__S1__fired(void *triggerWorkerContext)",  // trigger worker
			 "void Top__TestFlow__S8__pulsed(void)",                 // event-only entry
			 "bool A1__execute(CompositionState *compositionState, uint64_t eventId, uint64_t chainIndex)",
			 // One execute adapter per class; the node's execute forwards to it.
			 "bool test_add__execute(CompositionState *compositionState, uint64_t nodeIndex, uint64_t, uint64_t)",
			 "\treturn test_add__execute(compositionState, 1, eventId, chainIndex);",
			 // The entry point as its signature gives it, declared for the calls.
			 "void test_add__nodeEvent(TestReal a, TestReal b, TestReal *sum);",
			 "void test_remember__nodeInstanceEvent(void **slot, TestReal value, TestReal *count);",
			 "void A1__transmit(CompositionState *compositionState, bool ran)",
			 "void S7__fired__MT__worker(void *chainWorkerContext)",
			 "void S7__fired__MT__loop__worker(void *chainWorkerContext)",
			 "void zelFreeChainWorkerContext(void *chainWorkerContext)",
			 "namespace test_flow",
			 // Initial JSON byte for byte: the escaped slash stays, UTF-8 as octal escapes.
			 "\"\\\"not a number \\\\/ \\303\\251\\\"\"",
		 })
		EXPECT_NE(source.find(fragment), std::string::npos) << fragment;
	EXPECT_NE(header.find("void TestFlow__compositionAddNodeMetadata(CompositionState *compositionState);"), std::string::npos);

	// A type whose module exists is included and its size checked against its row; the test types are not.
	ASSERT_EQ(runGenerator(std::string(QOBA_COMPOSITION_FIXTURES) + "/subclock.composition" + projectFolders() + " --output-dir " +
						   directory).status, 0);
	// The second description goes into the same folder; its files carry their own name, so flow.cc
	// stays in place for the time stamp check below.
	std::string child = readFile(directory + "/subclock.cc");
	EXPECT_NE(child.find("static_assert(sizeof(ZelReal) == 8, \"ZelReal is not 8 bytes, as its type row says\");"), std::string::npos);
	EXPECT_NE(readFile(directory + "/subclock.h").find("#include \"ZelReal.h\""), std::string::npos);
	// Looks at the text of flow.cc read earlier: TestReal has no module to include, so no size
	// check may be generated for it.
	EXPECT_EQ(source.find("static_assert(sizeof(TestReal)"), std::string::npos);

	struct stat first, second;
	ASSERT_EQ(stat((directory + "/flow.cc").c_str(), &first), 0);
	// Time stamps advance in coarse steps. Without the pause a file rewritten at once could carry
	// the same time as before, and the comparison would pass although the file had been written
	// again.
	usleep(20000);
	// Same description, project folders and output directory as in the first run, so the text to
	// be written is identical and the file must be left alone.
	ASSERT_EQ(runGenerator(fixture + projectFolders() + " --output-dir " + directory).status, 0);
	ASSERT_EQ(stat((directory + "/flow.cc").c_str(), &second), 0);
	EXPECT_EQ(first.st_mtim.tv_sec, second.st_mtim.tv_sec);
	// The nanoseconds matter here, since 20 ms seldom cross into another second.
	EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
}

TEST(ZelCompositionGeneratorTest, DerivesWaitsLocksAndWhoUnlocks)
{
	// Prints the derived plan as text, so waits and locks can be checked without reading generated
	// code.
	GeneratorRun result = runGenerator(fixture + projectFolders() + " --print-model");
	ASSERT_EQ(result.status, 0) << result.output;
	// Spaces and line breaks count: a fragment of several lines matches only if they follow each
	// other directly. In the loop, chain 0 locks B, C and MT but unlocks only C; chain 1 then
	// unlocks MT and B, so each of the three is released once. The last fragment ends in a space
	// so that a longer set, such as S3,H and one more node, would not match.
	for (const char *fragment : {
			 // Join: the highest root runs inline; chain 0 schedules the join, which waits for both.
			 "trigger S2:fired locks=S2,X,Y,Z reached-again=0 inline=1 roots=0",
			 "  chain 2 waits=0,1 schedules=-",
			 // Reached again: the trigger worker leaves S5 to the chain that runs it.
			 "trigger S5:fired locks=S5,R reached-again=1",
			 "    S5 lock=- unlock=S5",
			 // Loop: MT and its receiver B stay held until the loop run has transmitted.
			 "    MT lock=B unlock=-\n    B lock=C unlock=-\n    C lock=MT unlock=C",
			 "  chain 1 loop passes-on waits=0 schedules=-\n    MT lock=- unlock=MT,B",
			 // Wall: nothing after H is locked.
			 "trigger S3:fired locks=S3,H ",
		 })
		EXPECT_NE(result.output.find(fragment), std::string::npos) << fragment << "\n" << result.output;
}

TEST(ZelCompositionGeneratorTest, UnreadableDescriptionsFailCleanly)
{
	GeneratorWorkspace temporary({});
	ASSERT_FALSE(temporary.folder.empty());
	const std::string directory = temporary.folder;
	// A file that cannot be opened has no line to point at, so the message is expected with the
	// name alone.
	GeneratorRun missing = runGenerator(directory + "/absent.composition --check");
	EXPECT_EQ(missing.status, 1);
	EXPECT_NE(missing.output.find("absent.composition: error:"), std::string::npos) << missing.output;

	// The first line is well formed and the fault is on the second, so the 2 in the message shows
	// that lines are counted from 1.
	writeFile(directory + "/odd.composition", "composition prefix=P key=k identifier=Top\nfrobnicate now\n");
	GeneratorRun odd = runGenerator(directory + "/odd.composition --check");
	EXPECT_EQ(odd.status, 1);
	EXPECT_NE(odd.output.find("odd.composition:2: error: unknown record \"frobnicate\""), std::string::npos) << odd.output;

	// A stateful node whose class lost its lifecycle record is named, the rest still checked.
	{
		GeneratorWorkspace workspace({std::string(QOBA_COMPOSITION_FIXTURES) + "/lifecycle.composition"});
		// Only the lifecycle record is removed. The class keeps its instance data, which leaves
		// the node stateful but without a way to handle that data.
		ASSERT_TRUE(workspace.change("classes/lc.layer.signature", "lifecycle lc.layer kind=identifier\n", ""));
		GeneratorRun unclassed = workspace.run();
		EXPECT_EQ(unclassed.status, 1) << unclassed.output;
		EXPECT_NE(unclassed.output.find("node \"Layer2\" (class lc.layer) has no lifecycle class"), std::string::npos)
			<< unclassed.output;
		// "Traceback" heads the report Python prints for an uncaught exception. Status 1 alone
		// would not tell such a stop from a reported error, so the word must be absent.
		EXPECT_EQ(unclassed.output.find("Traceback"), std::string::npos) << unclassed.output;
	}

	// Descriptions that once made the generator stop with a traceback.
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{"composition prefix=P key=k identifier=Top\ntype 0 event\nnode \xF3\x28 x\n", ":3: error: the line is not UTF-8 text"},
		{"composition prefix=P key=k identifier=Top\ntype 0 event\nnode\x0b0 A x\n", ":3: error: "},
		{"composition prefix=P key=k identifier=Top\n", ":1: error: the description has no event-only type (\"type N event\")"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		// Every case overwrites the same file, so the expected messages can share one file name.
		writeFile(directory + "/broken.composition", c.text);
		// Both ways of running must report the fault alike, whether the description is only
		// checked or code is to be generated.
		for (const char *mode : {" --check", " --output-dir "})
		{
			std::string arguments = directory + "/broken.composition" + zel::test::projectFolders() + mode;
			// A trailing space marks the option that still needs its value: " --check" ends in k
			// and is used as it is, while " --output-dir " gets the folder appended.
			if (mode[strlen(mode) - 1] == ' ')
				arguments += directory + "/out";
			GeneratorRun broken = runGenerator(arguments);
			EXPECT_EQ(broken.status, 1) << broken.output;
			// The message begins with a colon and the line number, so joined to the file name it
			// checks name, line and text in one search.
			EXPECT_NE(broken.output.find("broken.composition" + std::string(c.message)), std::string::npos) << broken.output;
			EXPECT_EQ(broken.output.find("Traceback"), std::string::npos) << broken.output;
		}
	}
}

}
