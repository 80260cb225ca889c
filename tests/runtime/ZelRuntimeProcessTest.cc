// The program as a process: printouts of the built qoba, and the whole start
// path (start, main loop, stop, exit status) of a program made of the same
// entry and frame with a fake composition.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace
{

struct Outcome
{
	std::string out;
	std::string err;
	int status = -1;  // exit status, or 128 + signal number
};

class Child
{
public:
	Child(const std::string &path, const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {},
		  const char *workingDirectory = nullptr)
	{
		char errPattern[] = "/tmp/qoba-stderr-XXXXXX";
		int errFile = mkstemp(errPattern);
		errPath = errPattern;
		int outPipe[2];
		if (errFile < 0 || pipe(outPipe) != 0)
			return;

		// Everything the child needs is prepared before the fork: only exec follows it.
		std::vector<std::string> argStrings = {path};
		argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
		std::vector<std::string> envStrings;
		for (char **e = environ; *e; ++e)
		{
			std::string entry = *e;
			bool replaced = false;
			for (const std::string &change : environment)
				if (entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0)
					replaced = true;
			if (!replaced)
				envStrings.push_back(entry);
		}
		for (const std::string &change : environment)
			if (change.back() != '=')  // "NAME=" removes NAME
				envStrings.push_back(change);
		std::vector<char *> argv, envp;
		for (std::string &s : argStrings)
			argv.push_back(s.data());
		argv.push_back(nullptr);
		for (std::string &s : envStrings)
			envp.push_back(s.data());
		envp.push_back(nullptr);

		pid = fork();
		if (pid == 0)
		{
			dup2(outPipe[1], 1);
			dup2(errFile, 2);
			close(outPipe[0]);
			close(outPipe[1]);
			close(errFile);
			if (workingDirectory && chdir(workingDirectory) != 0)
				_exit(126);
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
		close(outPipe[1]);
		close(errFile);
		out = outPipe[0];
	}
	~Child()
	{
		if (pid > 0)
		{
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		if (out >= 0)
			close(out);
		if (!errPath.empty())
			unlink(errPath.c_str());
	}

	/// Reads standard output until `text` has appeared (true) or the time is up / the output ends (false).
	bool waitForOutput(const std::string &text, double seconds = 60)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		while (captured.find(text) == std::string::npos)
		{
			int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
			if (left <= 0 || !readSome(left))
				return false;
		}
		return true;
	}

	void signal(int signalNumber) { kill(pid, signalNumber); }

	/// Waits for the end (killing the child after `seconds`) and gives everything it wrote.
	Outcome finish(double seconds = 60)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		int status = 0;
		while (true)
		{
			// The child's end is what counts: its output may stay open in a process it started.
			if (waitpid(pid, &status, WNOHANG) == pid)
				break;
			int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
			if (left <= 0)
			{
				ADD_FAILURE() << "the process did not end in time";
				kill(pid, SIGKILL);
				waitpid(pid, &status, 0);
				break;
			}
			if (!readSome(std::min(left, 50)) && readEnded)
				usleep(10000);
		}
		while (readSome(0))
			;
		Outcome outcome;
		pid = -1;
		outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		outcome.out = captured;
		std::ifstream errStream(errPath);
		std::stringstream errText;
		errText << errStream.rdbuf();
		outcome.err = errText.str();
		return outcome;
	}

private:
	bool readSome(int timeoutMilliseconds)
	{
		struct pollfd p = {out, POLLIN, 0};
		if (poll(&p, 1, timeoutMilliseconds) <= 0)
			return false;
		char block[4096];
		ssize_t n = read(out, block, sizeof block);
		if (n <= 0)
		{
			readEnded = true;
			return false;
		}
		captured.append(block, static_cast<size_t>(n));
		return true;
	}

	pid_t pid = -1;
	int out = -1;
	std::string errPath;
	std::string captured;
	bool readEnded = false;  // standard output reached its end (or failed)
};

Outcome run(const std::string &path, const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {})
{
	Child child(path, arguments, environment);
	return child.finish();
}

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
		EXPECT_EQ(outcome.out, "setup\ninstanceInit\nran on the main thread\nentry installed\ntriggerStart\ntriggerStop\ninstanceFini\n");
		EXPECT_NE(outcome.err.find("Control from a runner is not supported; ignoring ipc:///tmp/none."), std::string::npos) << outcome.err;
		EXPECT_NE(outcome.err.find("Telemetry to a runner is not supported"), std::string::npos);
	}
}

TEST(ZelRuntimeProcessTest, TheStopOperationEndsTheProcessWithStatusZero)
{
	Outcome outcome = run(QOBA_FAKE_COMPOSITION_EXECUTABLE, {}, {"QOBA_FAKE_STOP_AFTER=3"});
	EXPECT_EQ(outcome.status, 0) << outcome.err;
	EXPECT_EQ(outcome.out, "setup\ninstanceInit\nran on the main thread\nentry installed\ntriggerStart\n"
						   "stop asked after 3 events\ntriggerStop\ninstanceFini\n");
}

}

namespace {
// The program with its own composition, on a display: its windows open and its
// start events run; SIGTERM then ends it like any composition, with status 0.
TEST(ZelProgramProcessTest, TheProgramRunsItsCompositionAndASignalEndsItWithStatusZero)
{
	const char *display = getenv("DISPLAY");
	if (!display || !*display)
		GTEST_SKIP() << "needs an X display";
	// Started from "/", as a desktop launches it: its images are found in its resources folder.
	Child child(QOBA_EXECUTABLE, {}, {}, "/");
	// The control window's start-up runs on the runtime's threads; give it time to show.
	usleep(4000000);
	child.signal(SIGTERM);
	Outcome outcome = child.finish();
	EXPECT_EQ(outcome.status, 0) << outcome.err;
	EXPECT_EQ(outcome.err.find("LeakSanitizer"), std::string::npos) << outcome.err;
	EXPECT_EQ(outcome.err.find("Error: The composition couldn't be started."), std::string::npos) << outcome.err;
	EXPECT_EQ(outcome.err.find("Could not read file"), std::string::npos) << outcome.err;
}
}  // namespace
