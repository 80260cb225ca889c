// The command line, the usage and licence printouts, and the hooks before and
// after a start that fails.

#include "LogCapture.h"
#include "ZelApp.h"
#include "ZelRuntime.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

// Checks the command-line parser, the usage and licence printers, and the runtime's hooks around a
// start that fails. Parser cases are rows of a table, each compared field by field with the
// settings it should give. The printers write to a temporary stream that is read back and compared
// as text, and the licence tests steer them through QOBA_FRAMEWORK_PATH. The hook tests share the
// global zelRuntimeState, so their order matters: the first needs it null, and the second installs
// a state and clears it again.
struct CommandLineCase
{
	const char *name;
	std::vector<const char *> arguments;
	ZelRuntimeCommandLine expected;
};

// Starts from a default-constructed record, so a case names only the fields its arguments change
// and the comparison still covers the untouched ones.
ZelRuntimeCommandLine settings(std::function<void(ZelRuntimeCommandLine &)> change)
{
	ZelRuntimeCommandLine commandLine;
	change(commandLine);
	return commandLine;
}

TEST(ZelRuntimeCommandLineTest, EachArgumentVectorGivesItsSettings)
{
	// An expected value of {} means that every setting keeps its default. Ignored options must not
	// end the parsing: in "--no-such-option" followed by "--zel-pause", the pause still has to
	// take effect.
	const std::vector<CommandLineCase> cases = {
		{"no arguments at all", {}, {}},
		{"only the program", {"qoba"}, {}},
		{"pipe joined by =", {"qoba", "--zel-runner-pipe=7"}, settings([](auto &c) { c.runnerPipe = 7; })},
		{"pipe as the next argument", {"qoba", "--zel-runner-pipe", "7"}, settings([](auto &c) { c.runnerPipe = 7; })},
		{"repeated control keeps the last", {"qoba", "--zel-control", "ipc://a", "--zel-control=ipc://b"},
		 settings([](auto &c) { c.controlUrl = "ipc://b"; })},
		{"unknown option ignored", {"qoba", "--no-such-option", "--zel-pause"}, settings([](auto &c) { c.isPaused = true; })},
		{"missing argument ignored", {"qoba", "--zel-pause", "--zel-runner-pipe"}, settings([](auto &c) { c.isPaused = true; })},
		{"loader accepted, no effect", {"qoba", "--zel-loader", "anything"}, {}},
		{"-psn_ dropped and noted", {"qoba", "-psn_0_4242", "--zel-runner-pid=12"},
		 settings([](auto &c) { c.launchedFromFinder = true; c.runnerPid = 12; })},
		{"non-numeric pid reads as 0", {"qoba", "--zel-runner-pid", "abc"}, settings([](auto &c) { c.runnerPid = 0; })},
		{"numbers read as atoi does", {"qoba", "--zel-runner-pipe", " 9x", "--zel-runner-pid=-3"},
		 settings([](auto &c) { c.runnerPipe = 9; c.runnerPid = -3; })},
		{"huge number saturates", {"qoba", "--zel-runner-pid=99999999999999999999"}, settings([](auto &c) { c.runnerPid = INT_MAX; })},
		{"help with licences", {"qoba", "--zel-licenses", "--help"}, settings([](auto &c) { c.showHelp = true; c.showLicenses = true; })},
		{"every runner option", {"qoba", "file", "--zel-telemetry", "ipc://t", "--zel-continue-if-runner-dies", "--zel-runner-pid", "77", "--zel-pause"},
		 settings([](auto &c) {
			 c.telemetryUrl = "ipc://t";
			 c.continueIfRunnerDies = true;
			 c.runnerPid = 77;
			 c.isPaused = true;
		 })},
		{"single dash is not an option", {"qoba", "-help"}, {}},
	};
	for (const CommandLineCase &test : cases)
	{
		SCOPED_TRACE(test.name);
		std::vector<char *> argv;
		for (const char *argument : test.arguments)
			argv.push_back(const_cast<char *>(argument));
		// Copied before the terminator is added, so its size is the argument count. It also
		// records the order of the pointers, which the last check of the loop compares.
		std::vector<char *> before = argv;
		// An argument vector ends with a null pointer that the count leaves out. For the case
		// without arguments the count is 0 and this null is the only element.
		argv.push_back(nullptr);
		ZelRuntimeCommandLine got = ZelRuntime_parseCommandLine(static_cast<int>(before.size()), argv.data());
		EXPECT_EQ(got.controlUrl, test.expected.controlUrl);
		EXPECT_EQ(got.telemetryUrl, test.expected.telemetryUrl);
		EXPECT_EQ(got.isPaused, test.expected.isPaused);
		EXPECT_EQ(got.runnerPipe, test.expected.runnerPipe);
		EXPECT_EQ(got.continueIfRunnerDies, test.expected.continueIfRunnerDies);
		EXPECT_EQ(got.runnerPid, test.expected.runnerPid);
		EXPECT_EQ(got.showHelp, test.expected.showHelp);
		EXPECT_EQ(got.showLicenses, test.expected.showLicenses);
		EXPECT_EQ(got.launchedFromFinder, test.expected.launchedFromFinder);
		// The caller's vector is left as it was (getopt permutes only our copy).
		EXPECT_EQ(std::vector<char *>(argv.begin(), argv.end() - 1), before);
	}
}

// Hands the printer an unnamed temporary file and returns all it wrote, so that a function taking
// a FILE * can be checked as a string.
std::string printed(void (*print)(FILE *))
{
	FILE *out = tmpfile();
	print(out);
	std::string text;
	// A stream that was written must be repositioned before it is read, and the reading has to
	// start at the first byte.
	rewind(out);
	char block[4096];
	size_t n;
	// Loops until nothing is left, since the licence text may exceed one block; the last block is
	// usually a short one.
	while ((n = fread(block, 1, sizeof block, out)) > 0)
		text.append(block, n);
	fclose(out);
	return text;
}

TEST(ZelRuntimeCommandLineTest, UsageTextIsExact)
{
	FILE *out = tmpfile();
	ZelRuntime_printUsage(out, "./qoba");
	rewind(out);
	char text[1024] = {};
	// One byte less than the buffer is read, and the string is built from the count. Missing or
	// extra text at the end therefore fails the comparison too.
	size_t n = fread(text, 1, sizeof text - 1, out);
	fclose(out);
	EXPECT_EQ(std::string(text, n),
			  "Usage: ./qoba [options]\n"
			  "Options:\n"
			  "  --help                                   Display this information.\n"
			  "  --zel-licenses                           Display license information.\n");
}

const char *const header = "This composition may include software licensed under the following terms:\n\n";
const char *const noLicences = "(No license information found.)\n";

// The run of 53 equals signs does not shrink with the name: "beta" gives "=== beta ", the 53 signs
// and an empty line.
std::string banner(const std::string &name)
{
	return "=== " + name + " " + std::string(53, '=') + "\n\n";
}

// Gives each test its own framework folder under /tmp, laid out as the printer expects it, and
// points the environment at it. TearDown undoes both, so no test sees another's licences.
class ZelRuntimeLicenseTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/qoba-licences-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		licences = root + "/Versions/2/Documentation/Licenses";
		ASSERT_EQ(system(("mkdir -p '" + licences + "'").c_str()), 0);
		setenv("QOBA_FRAMEWORK_PATH", root.c_str(), 1);
	}
	void TearDown() override
	{
		unsetenv("QOBA_FRAMEWORK_PATH");
		EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
	}
	void write(const std::string &name, const std::string &text)
	{
		// The temporary stream is closed at the end of the statement, so the file is complete
		// before anything prints it. Binary mode keeps the bytes as given.
		std::ofstream(licences + "/" + name, std::ios::binary) << text;
	}
	std::string root, licences;
};

TEST_F(ZelRuntimeLicenseTest, EachFileGetsItsBannerBytesAndThreeNewlinesInListingOrder)
{
	// Bigger than one 1,024-byte block, so the copy must loop.
	std::string big(2500, 'x');
	// Makes 2,503 bytes: two full blocks of 1,024 and a rest of 455. The marker at the end shows
	// whether that partial block was copied.
	big += "END";
	write("alpha", big);
	write("beta", "Beta licence text.");
	write(".hidden", "never printed");
	// A link to nowhere is listed in the folder but cannot be opened; its banner is still
	// expected, with empty contents.
	ASSERT_EQ(symlink("/nonexistent/licence", (licences + "/gamma").c_str()), 0);

	std::map<std::string, std::string> contents = {{"alpha", big}, {"beta", "Beta licence text."}, {"gamma", ""}};
	std::string expected = header;
	// The order of readdir is up to the file system, so the expected text is built from a listing
	// of the same unchanged folder and not from sorted names. A visible entry missing from the map
	// makes at() throw.
	DIR *directory = opendir(licences.c_str());
	ASSERT_NE(directory, nullptr);
	while (struct dirent *entry = readdir(directory))
		if (entry->d_name[0] != '.')
			expected += banner(entry->d_name) + contents.at(entry->d_name) + "\n\n\n";
	closedir(directory);

	EXPECT_EQ(printed(ZelRuntime_printLicenses), expected);
}

TEST_F(ZelRuntimeLicenseTest, NoLicenceInformationCases)
{
	// Only hidden entries.
	write(".DS_Store", "x");
	EXPECT_EQ(printed(ZelRuntime_printLicenses), std::string(header) + noLicences);

	// No licence folder in the framework folder.
	setenv("QOBA_FRAMEWORK_PATH", "/nonexistent/framework", 1);
	EXPECT_EQ(printed(ZelRuntime_printLicenses), std::string(header) + noLicences);

	// A composed path longer than 1,024 characters.
	std::string longPath = "/" + std::string(1000, 'a');
	// The folder alone has 1,001 characters and would fit. With the 34 of
	// "/Versions/2/Documentation/Licenses" the path reaches 1,035.
	setenv("QOBA_FRAMEWORK_PATH", longPath.c_str(), 1);
	EXPECT_EQ(printed(ZelRuntime_printLicenses), std::string(header) + noLicences);

	// The licence "folder" is a file: logged, no licences.
	std::string fileFramework = root + "/file";
	ASSERT_EQ(system(("mkdir -p '" + fileFramework + "/Versions/2/Documentation' && touch '" + fileFramework +
					  "/Versions/2/Documentation/Licenses'").c_str()),
			  0);
	setenv("QOBA_FRAMEWORK_PATH", fileFramework.c_str(), 1);
	LogCapture log;
	EXPECT_EQ(printed(ZelRuntime_printLicenses), std::string(header) + noLicences);
	EXPECT_TRUE(log.contains("Couldn't list the licence folder"));
}

TEST(ZelRuntimeLicenseFolderTest, TheBuildTreeHoldsTheShippedLicenceTexts)
{
	// Without the variable the framework folder has to be found by the program itself, whatever
	// the environment held before.
	unsetenv("QOBA_FRAMEWORK_PATH");
	const char *framework = ZelGetFrameworkOrRunnerFrameworkPath();
	ASSERT_NE(framework, nullptr);
	std::string licences = std::string(framework) + "/Versions/2/Documentation/Licenses/";
	for (const char *library : {"json-c", "ffmpeg", "FreeImage", "libcurl", "libxml2", "muParser", "RtAudio", "http-parser", "stb",
								"zlib", "ZeroMQ", "GLFW", "FreeType", "HarfBuzz", "fontconfig", "ICU"})
	{
		struct stat info;
		// The size is read only if stat succeeded, as info is not filled in otherwise. The lower
		// bound catches a file that is empty or a mere stub.
		EXPECT_TRUE(stat((licences + library).c_str(), &info) == 0 && info.st_size > 200) << library;
	}
}

// Before any runtime state exists (this test binary never starts one except
// the failed start below, which runs last in this file).
TEST(ZelRuntimeHooksTest, WithoutRuntimeStateHooksDoNothingAndTheWorkingDirectoryIsOwned)
{
	// A state left by an earlier test would answer the calls below in place of the fallbacks, so
	// the test ends here if there is one.
	ASSERT_EQ(zelRuntimeState, nullptr);
	EXPECT_EQ(zelGetRunnerPid(nullptr), -1);
	zelStopComposition(nullptr);
	zelDisableTermination(nullptr);
	zelEnableTermination(nullptr);
	EXPECT_TRUE(zelIsCurrentCompositionStopped());
	EXPECT_EQ(zelFini(), nullptr);

	char *cwd = getcwd(nullptr, 0);
	char *directory = zelGetWorkingDirectory(nullptr);
	EXPECT_STREQ(directory, cwd);
	free(directory);  // owned: ASan reports a double free or a leak if not

	// With a record, the record's runtime state answers, and the text is still a copy.
	ZelRuntimeState runtime;
	ZelCompositionInterface none{};
	runtime.setCompositionInterface(none);
	runtime.init(nullptr, nullptr, nullptr, false, 4321, -1, false, "/some/where", nullptr);
	CompositionState *state = zelCreateCompositionState(&runtime, "Top");
	directory = zelGetWorkingDirectory(state);
	EXPECT_STREQ(directory, "/some/where");
	// Compares the addresses, not the text: the caller frees its string, so it must not be the one
	// the runtime state holds.
	EXPECT_NE(directory, runtime.persistentState->getWorkingDirectory());
	free(directory);
	EXPECT_EQ(zelGetRunnerPid(state), 4321);
	// The record was made for the local runtime state, so it goes before that state is destroyed
	// at the end of the test.
	zelFreeCompositionState(state);
	free(cwd);
}

TEST(ZelRuntimeHooksTest, AFailedStartIsReportedAndTheLoopExitsNonZero)
{
	// A runtime state that cannot be initialised again: its init throws.
	auto *adopted = new ZelRuntimeState;
	ZelCompositionInterface none{};
	adopted->setCompositionInterface(none);
	// This first initialisation uses the state up, so that the one inside zelInitInProcess is
	// refused.
	adopted->init(nullptr, nullptr, nullptr, false, 0, -1, false, "", nullptr);

	LogCapture log;
	zelInitInProcess(nullptr, nullptr, nullptr, false, 0, -1, false, "", nullptr, adopted, false);
	EXPECT_TRUE(log.contains("already initialised"));
	EXPECT_FALSE(zelIsCompositionStarted());
	EXPECT_EQ(zelGetCurrentCompositionStateFromThreadLocalStorage(), nullptr);
	// Even after the failure the global points to the adopted state, which is why the test has to
	// finish it below.
	EXPECT_EQ(zelRuntimeState, adopted);

	// The main loop does not wait for a stop that nothing would order.
	EXPECT_EQ(ZelRuntime_runUntilStopped(), 1);
	EXPECT_TRUE(log.contains("Error: The composition couldn't be started."));

	// The application library's hooks now reach this runtime state.
	adopted->disableTermination();
	ZelEnableTermination();  // balances the disable: no "more often" warning
	EXPECT_FALSE(log.contains("more often than disabled"));

	zelFiniRuntimeState(adopted);
	EXPECT_EQ(zelRuntimeState, nullptr);
	EXPECT_EQ(zelGetRunnerPid(nullptr), -1);
}

}
