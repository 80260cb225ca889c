#pragma once
// An Xvfb server of a test's own, for a test that changes the server (its
// screens, its keyboard layout) and must disturb no other test meanwhile.
// Needs the xvfb package.

#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

/// An Xvfb server with one screen of the given size, stopped with the object.
class OwnXvfb
{
public:
	explicit OwnXvfb(const char *size)
	{
		int fds[2];
		if (pipe(fds) != 0)
			return;
		std::string displayFd = std::to_string(fds[1]);
		std::string screen = std::string(size) + "x24";
		// -noreset: when its last client leaves, the server stays up as it is
		// instead of starting over (a connection made meanwhile, the test's
		// next one, could be refused).
		const char *argv[] = {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr};
		if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
			pid = 0;
		close(fds[1]);
		char buffer[32] = {};
		ssize_t length = pid ? read(fds[0], buffer, sizeof buffer - 1) : 0;
		close(fds[0]);
		if (length > 0)
			name = ":" + std::string(buffer, strcspn(buffer, "\n"));
	}
	~OwnXvfb()
	{
		if (pid)
		{
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
		}
	}
	std::string name; ///< ":N", empty when the server did not start

private:
	pid_t pid = 0;
};
