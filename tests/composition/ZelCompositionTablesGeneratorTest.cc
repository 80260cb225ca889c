// The generator's checks of the top-level description: the figures it states
// and its subcomposition records. A mutated copy is rejected with a message
// naming the record and its line; the description as committed passes.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

std::string readFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

struct Checked
{
	int status = -1;
	std::string output;
};

/// Runs the generator's check on `description` (a text); stdout and stderr together.
Checked check(const std::string &description)
{
	char pattern[] = "/tmp/qoba-tables-XXXXXX";
	const char *directory = mkdtemp(pattern);
	if (!directory)
		return {};
	std::string path = std::string(directory) + "/qoba.composition";
	std::ofstream(path, std::ios::binary) << description;
	std::string command = std::string(QOBA_PYTHON) + " -B " + QOBA_COMPOSITION_GENERATOR + " " + path + " --check 2>&1";
	Checked result;
	if (FILE *pipe = popen(command.c_str(), "r"))
	{
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
			result.output.append(buffer, n);
		int status = pclose(pipe);
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
	std::filesystem::remove_all(directory);
	return result;
}

/// The 1-based line of the first line that starts with `prefix`, or 0.
int lineStarting(const std::string &text, const std::string &prefix)
{
	std::istringstream in(text);
	std::string line;
	for (int number = 1; std::getline(in, line); ++number)
		if (line.rfind(prefix, 0) == 0)
			return number;
	return 0;
}

TEST(ZelCompositionTablesGeneratorTest, TheDescriptionPassesItsOwnChecks)
{
	Checked result = check(readFile(QOBA_TOP_DESCRIPTION));
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_EQ(result.output, "");
}

TEST(ZelCompositionTablesGeneratorTest, MutatedDescriptionsAreRejectedAtTheRecord)
{
	struct Mutation
	{
		const char *what;
		const char *from;  // the start of the line that is replaced
		const char *to;    // its replacement (a whole line)
		const char *message;
	};
	const Mutation mutations[] = {
		{"a range's port figure", "range 24 46 ", "range 24 46 nodes=23 ports=175",
		 "error: range 24 46: ports=175 but nodes 24 to 46 give 174"},
		{"a range's blocking figure", "range 305 375 ", "range 305 375 door=12 wall=6",
		 "error: range 305 375: door=12 but nodes 305 to 375 give 13"},
		{"overlapping ranges", "range 47 79 ", "range 46 79 nodes=34",
		 "error: range 46 79: overlaps the range 24 to 46"},
		{"a range past the last node", "range 305 375 ", "range 305 376 nodes=72",
		 "error: range 305 376: node 376 does not exist"},
		{"the trigger total", "totals ", "totals triggers=84 event-only=500",
		 "error: totals: triggers=84 but the graph gives 85"},
		{"an unknown figure", "totals ", "totals chains=3", "error: totals: unknown figure \"chains\""},
		{"a node that loses its class's instance data", "class zel.time.schedule ", "class zel.time.schedule entry=zel_time_schedule__nodeEvent",
		 "error: totals: instance-nodes=118 but the graph gives 117"},
		{"a subcomposition without its output", "subcomposition text.qOCreateTitleFromFile ",
		 "subcomposition text.qOCreateTitleFromFile registration=text_qOCreateTitleFromFile__compositionAddNodeMetadata outputs=2",
		 "error: subcomposition text.qOCreateTitleFromFile: outputs=2 but the class has 1 output port(s)"},
		{"a subcomposition of an unknown class", "subcomposition text.qOCreateTitleFromFile ",
		 "subcomposition text.qOCreateTitle registration=text_qOCreateTitleFromFile__compositionAddNodeMetadata outputs=1",
		 "error: subcomposition text.qOCreateTitle: unknown class \"text.qOCreateTitle\""},
	};
	const std::string original = readFile(QOBA_TOP_DESCRIPTION);
	for (const Mutation &mutation : mutations)
	{
		SCOPED_TRACE(mutation.what);
		int line = lineStarting(original, mutation.from);
		ASSERT_GT(line, 0);
		size_t start = 0;
		for (int i = 1; i < line; ++i)
			start = original.find('\n', start) + 1;
		size_t end = original.find('\n', start);
		std::string mutated = original.substr(0, start) + mutation.to + original.substr(end);
		Checked result = check(mutated);
		EXPECT_EQ(result.status, 1) << result.output;
		std::string at = "qoba.composition:" + std::to_string(line) + ": " + mutation.message;
		if (std::string(mutation.message).find("totals:") != std::string::npos)
			at = std::string(": ") + mutation.message;  // reported at the totals record, wherever the change was
		EXPECT_NE(result.output.find(at), std::string::npos) << "expected \"" << at << "\" in:\n" << result.output;
	}
}

}
