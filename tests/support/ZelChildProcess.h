#pragma once
// A program started as a child process: its standard output read as it
// comes, its standard error kept in a file, and its exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace zel::test
{

/// This test program's own path (to run it again as a child), or "" when unknown.
inline std::string selfPath()
{
	char path[4096];
	ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
	return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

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

inline Outcome run(const std::string &path, const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {})
{
	Child child(path, arguments, environment);
	return child.finish();
}

}  // namespace zel::test
