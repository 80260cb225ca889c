// The program as a process: printouts of the built qoba, and the whole start
// path (start, main loop, stop, exit status) of a program made of the same
// entry and frame with a fake composition. The built qoba on a display is
// ZelProgramWindowsTest.cc.

#include "ZelChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using zel::test::Child;
using zel::test::Outcome;
using zel::test::run;

std::string usage(const std::string &program)
{
	return "Usage: " + program + " [options]\n"
		   "Options:\n"
		   "  --help                                   Display this information.\n"
		   "  --zel-licenses                           Display license information.\n";
}

const std::string header = "This composition may include software licensed under the following terms:\n\n";

TEST(ZelRuntimeProcessTest, HelpAndUsagePrintoutsExitZero)
{
	struct Case
	{
		const char *name;
		std::vector<std::string> arguments;
	};
	const std::vector<Case> cases = {
		{"--help", {"--help"}},
		{"help wins over licences", {"--zel-licenses", "--help"}},
		{"an unknown option is skipped", {"--frobnicate", "--help"}},
	};
	for (const Case &test : cases)
	{
		SCOPED_TRACE(test.name);
		Outcome outcome = run(QOBA_EXECUTABLE, test.arguments);
		EXPECT_EQ(outcome.status, 0);
		EXPECT_EQ(outcome.out, usage(QOBA_EXECUTABLE));
	}
	EXPECT_NE(run(QOBA_EXECUTABLE, {"--frobnicate", "--help"}).err.find("frobnicate"), std::string::npos);  // getopt's own message
}

TEST(ZelRuntimeProcessTest, LicencesOfTheShippedLibrariesArePrintedFromTheBuildTree)
{
	Outcome outcome = run(QOBA_EXECUTABLE, {"--zel-licenses"}, {"QOBA_FRAMEWORK_PATH="});
	EXPECT_EQ(outcome.status, 0);
	EXPECT_EQ(outcome.out.compare(0, header.size(), header), 0);
	EXPECT_EQ(outcome.out.find("(No license information found.)"), std::string::npos);
	size_t banners = 0;
	for (size_t at = outcome.out.find("\n=== "); at != std::string::npos; at = outcome.out.find("\n=== ", at + 1))
		++banners;
	EXPECT_EQ(banners, 16u);
	// Each banner is followed by its file, byte for byte.
	std::ifstream zlib(std::string(QOBA_SOURCE_RESOURCES) + "/framework/Versions/2/Documentation/Licenses/zlib");
	std::stringstream zlibText;
	zlibText << zlib.rdbuf();
	EXPECT_NE(outcome.out.find("=== zlib " + std::string(53, '=') + "\n\n" + zlibText.str() + "\n\n\n"), std::string::npos);

	outcome = run(QOBA_EXECUTABLE, {"--zel-licenses"}, {"QOBA_FRAMEWORK_PATH=/nonexistent"});
	EXPECT_EQ(outcome.status, 0);
	EXPECT_EQ(outcome.out, header + "(No license information found.)\n");
}

TEST(ZelRuntimeProcessTest, ASignalStopsTheRunningCompositionAndMainReturnsZero)
{
	for (int signalNumber : {SIGTERM, SIGINT})
	{
		SCOPED_TRACE(strsignal(signalNumber));
		// Runner options are accepted and handed to the runtime, which listens on nothing.
		Child child(QOBA_FAKE_COMPOSITION_EXECUTABLE,
					{"-psn_0_1", "--zel-control", "ipc:///tmp/none", "--zel-telemetry=ipc:///tmp/none2", "--zel-runner-pipe", "7"});
		ASSERT_TRUE(child.waitForOutput("triggerStart\n"));
		child.signal(signalNumber);
		Outcome outcome = child.finish();
		EXPECT_EQ(outcome.status, 0) << outcome.err;
		EXPECT_EQ(outcome.out, "setup\ninstanceInit\nran on the main thread\nentry installed\ntriggerStart\ntriggerStop\ninstanceFini\nexit's clean-up\n");
		EXPECT_NE(outcome.err.find("Control from a runner is not supported; ignoring ipc:///tmp/none."), std::string::npos) << outcome.err;
		EXPECT_NE(outcome.err.find("Telemetry to a runner is not supported"), std::string::npos);
	}
}

// Started from any folder, the program runs in "/", as a desktop starts it;
// a folder the user named in the environment by a relative path is still read
// from where it was started.
TEST(ZelRuntimeProcessTest, TheProgramRunsInTheRootDirectoryAndReadsTheUsersRelativePathsFromWhereItWasStarted)
{
	char pattern[] = "/tmp/qoba-launch-XXXXXX";
	ASSERT_TRUE(mkdtemp(pattern));
	const std::string launch = pattern;
	Child child(QOBA_FAKE_COMPOSITION_EXECUTABLE, {},
				{"QOBA_FAKE_STOP_AFTER=3", "QOBA_FAKE_SAY_DIRECTORIES=1", "QOBA_FRAMEWORK_PATH=my framework"}, launch.c_str());
	Outcome outcome = child.finish();
	rmdir(launch.c_str());
	EXPECT_EQ(outcome.status, 0) << outcome.err;
	EXPECT_NE(outcome.out.find("setup\nworking directory /\nlaunch directory " + launch + "\nframework " + launch + "/my framework\n"),
			  std::string::npos)
		<< outcome.out;
	EXPECT_EQ(outcome.err.find("Error"), std::string::npos) << outcome.err;
}

TEST(ZelRuntimeProcessTest, TheStopOperationEndsTheProcessWithStatusZero)
{
	Outcome outcome = run(QOBA_FAKE_COMPOSITION_EXECUTABLE, {}, {"QOBA_FAKE_STOP_AFTER=3"});
	EXPECT_EQ(outcome.status, 0) << outcome.err;
	EXPECT_EQ(outcome.out, "setup\ninstanceInit\nran on the main thread\nentry installed\ntriggerStart\n"
						   "stop asked after 3 events\ntriggerStop\ninstanceFini\nexit's clean-up\n");
}

// Work still running on the pool when the composition has been cleaned up
// (a movie being opened, say) ends before the process exits, even when it
// needs the main thread; work that never ends holds the exit for a few
// seconds only, with a warning.
TEST(ZelRuntimeProcessTest, ExitWaitsForThePoolsRunningWorkForAFewSeconds)
{
	const std::string stopped = "setup\ninstanceInit\nran on the main thread\nentry installed\ntriggerStart\n"
								"stop asked after 3 events\ntriggerStop\ninstanceFini\n";
	Outcome finishes = run(QOBA_FAKE_COMPOSITION_EXECUTABLE, {}, {"QOBA_FAKE_STOP_AFTER=3", "QOBA_FAKE_WORK_AT_FINI=finishes"});
	EXPECT_EQ(finishes.status, 0) << finishes.err;
	EXPECT_EQ(finishes.out, stopped + "pool work ran on the main thread\npool work ended\nexit's clean-up\n");
	EXPECT_EQ(finishes.err.find("Exiting while work"), std::string::npos) << finishes.err;

	Outcome stuck = run(QOBA_FAKE_COMPOSITION_EXECUTABLE, {}, {"QOBA_FAKE_STOP_AFTER=3", "QOBA_FAKE_WORK_AT_FINI=stuck"});
	EXPECT_EQ(stuck.status, 0) << stuck.err;
	EXPECT_EQ(stuck.out, stopped + "exit's clean-up\n");
	EXPECT_NE(stuck.err.find("Warning: Exiting while work of the pool still runs."), std::string::npos) << stuck.err;
}

}
