// The generator as a process: mutated descriptions are rejected with a
// message that names the record and its line; a good one generates the
// documented names, keeps initial JSON byte for byte, derives the lock and
// unlock plan, and rewrites nothing that did not change.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string readFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

struct RunResult
{
	int status = -1;
	std::string output;
};

/// Runs the generator with `arguments`; stdout and stderr together.
RunResult runGenerator(const std::string &arguments)
{
	std::string command = std::string(QOBA_PYTHON) + " -B " + QOBA_COMPOSITION_GENERATOR + " " + arguments + " 2>&1";
	RunResult result;
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return result;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		result.output.append(buffer, n);
	int status = pclose(pipe);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}

/// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory
{
public:
	TemporaryDirectory()
	{
		char pattern[] = "/tmp/qoba-generator-XXXXXX";
		const char *made = mkdtemp(pattern);
		path = made ? made : "";
	}
	~TemporaryDirectory()
	{
		if (!path.empty())
			std::filesystem::remove_all(path);
	}
	std::string path;
};

int lineOf(const std::string &text, const std::string &fragment)
{
	size_t at = text.find(fragment);
	if (at == std::string::npos)
		return -1;
	return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

const std::string fixture = std::string(QOBA_COMPOSITION_FIXTURES) + "/flow.composition";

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
		{"too-small trigger lock set", "locks S2:fired at=trigger nodes=3,4,5,6", "locks S2:fired at=trigger nodes=3,4,5",
		 "locks S2:fired: lock set at the trigger misses node 6 (\"Z\"), which the event reaches"},
		{"lock set holding a node the event never reaches", "locks S2:fired at=trigger nodes=3,4,5,6",
		 "locks S2:fired at=trigger nodes=3,4,5,6,9", "locks S2:fired: lock set at the trigger holds node \"P\", which the event does not reach"},
		{"lock count that does not match", "locks S7:fired at=C count=1", "locks S7:fired at=C count=2",
		 "locks S7:fired: count=2 but the lock set at \"C\" has 1 nodes"},
		{"node count that does not match", "counts nodes=26", "counts nodes=27", "counts: nodes=27 but the description has 26"},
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
	TemporaryDirectory temporary;
	ASSERT_FALSE(temporary.path.empty());
	const std::string directory = temporary.path;
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.name);
		std::string text = original;
		size_t at = text.find(mutation.find);
		ASSERT_NE(at, std::string::npos);
		int line = lineOf(text, mutation.at ? mutation.at : mutation.find);
		text.replace(at, strlen(mutation.find), mutation.replace);
		std::string path = directory + "/mutated.composition";
		writeFile(path, text);
		RunResult result = runGenerator(path + " --check");
		EXPECT_EQ(result.status, 1) << result.output;
		std::string expected = path + ":" + std::to_string(line) + ": error: " + mutation.message;
		EXPECT_NE(result.output.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << result.output;
	}
}

TEST(ZelCompositionGeneratorTest, GeneratesDocumentedNamesAndRewritesOnlyOnChange)
{
	TemporaryDirectory temporary;
	ASSERT_FALSE(temporary.path.empty());
	const std::string directory = temporary.path;
	RunResult result = runGenerator(fixture + " --output-dir " + directory);
	ASSERT_EQ(result.status, 0) << result.output;
	std::string source = readFile(directory + "/flow.cc");
	std::string header = readFile(directory + "/flow.h");
	for (const char *fragment : {
			 "void Top__TestFlow__S1__fired(TestReal value)",       // entry
			 "void TestFlow__S1__fired(void *triggerWorkerContext)",  // trigger worker
			 "void Top__TestFlow__S8__pulsed(void)",                 // event-only entry
			 "bool A1__execute(CompositionState *compositionState, uint64_t, uint64_t)",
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

	struct stat first, second;
	ASSERT_EQ(stat((directory + "/flow.cc").c_str(), &first), 0);
	usleep(20000);
	ASSERT_EQ(runGenerator(fixture + " --output-dir " + directory).status, 0);
	ASSERT_EQ(stat((directory + "/flow.cc").c_str(), &second), 0);
	EXPECT_EQ(first.st_mtim.tv_sec, second.st_mtim.tv_sec);
	EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
}

TEST(ZelCompositionGeneratorTest, DerivesWaitsLocksAndWhoUnlocks)
{
	RunResult result = runGenerator(fixture + " --print-model");
	ASSERT_EQ(result.status, 0) << result.output;
	for (const char *fragment : {
			 // Join: the highest root runs inline; chain 0 schedules the join, which waits for both.
			 "trigger S2:fired locks=3,4,5,6 reached-again=0 inline=1 roots=0",
			 "  chain 2 waits=0,1 schedules=-",
			 // Reached again: the trigger worker leaves S5 to the chain that runs it.
			 "trigger S5:fired locks=13,14 reached-again=1",
			 "    S5 lock=- unlock=13",
			 // Loop: MT and its receiver B stay held until the loop run has transmitted.
			 "    MT lock=20 unlock=-\n    B lock=21 unlock=-\n    C lock=19 unlock=21",
			 "  chain 1 loop waits=0 schedules=-\n    MT lock=- unlock=19,20",
			 // Wall: nothing after H is locked.
			 "trigger S3:fired locks=7,8 ",
		 })
		EXPECT_NE(result.output.find(fragment), std::string::npos) << fragment << "\n" << result.output;
}

TEST(ZelCompositionGeneratorTest, UnreadableDescriptionsFailCleanly)
{
	TemporaryDirectory temporary;
	ASSERT_FALSE(temporary.path.empty());
	const std::string directory = temporary.path;
	RunResult missing = runGenerator(directory + "/absent.composition --check");
	EXPECT_EQ(missing.status, 1);
	EXPECT_NE(missing.output.find("absent.composition: error:"), std::string::npos) << missing.output;

	writeFile(directory + "/odd.composition", "composition prefix=P key=k identifier=Top\nfrobnicate now\n");
	RunResult odd = runGenerator(directory + "/odd.composition --check");
	EXPECT_EQ(odd.status, 1);
	EXPECT_NE(odd.output.find("odd.composition:2: error: unknown record \"frobnicate\""), std::string::npos) << odd.output;

	// A stateful node whose class lost its lifecycle record is named, the rest still checked.
	std::string lifecycle = readFile(std::string(QOBA_COMPOSITION_FIXTURES) + "/lifecycle.composition");
	const std::string layer = "lifecycle lc.layer kind=identifier\n";
	ASSERT_NE(lifecycle.find(layer), std::string::npos);
	lifecycle.erase(lifecycle.find(layer), layer.size());
	writeFile(directory + "/unclassed.composition", lifecycle);
	RunResult unclassed = runGenerator(directory + "/unclassed.composition --check");
	EXPECT_EQ(unclassed.status, 1) << unclassed.output;
	EXPECT_NE(unclassed.output.find(":" + std::to_string(lineOf(lifecycle, "instances Layer2")) +
									 ": error: instances Layer2,Player,Cmp,Start1,Cycle: node \"Layer2\" (class lc.layer) has no lifecycle class"),
			  std::string::npos)
		<< unclassed.output;
	EXPECT_EQ(unclassed.output.find("Traceback"), std::string::npos) << unclassed.output;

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
		writeFile(directory + "/broken.composition", c.text);
		for (const char *mode : {" --check", " --tables-dir ", " --lifecycle-dir ", " --output-dir "})
		{
			std::string arguments = directory + "/broken.composition" + mode;
			if (mode[strlen(mode) - 1] == ' ')
				arguments += directory + "/out";
			RunResult broken = runGenerator(arguments);
			EXPECT_EQ(broken.status, 1) << broken.output;
			EXPECT_NE(broken.output.find("broken.composition" + std::string(c.message)), std::string::npos) << broken.output;
			EXPECT_EQ(broken.output.find("Traceback"), std::string::npos) << broken.output;
		}
	}
}

}
