/*
 * Turns a command line into a running composition and keeps the process alive until that
 * composition stops. zelInit parses the arguments, answers the printout options itself and
 * otherwise hands the settings to zelInitInProcess, which publishes the runtime state, initialises
 * it and starts the composition; ZelRuntime_runUntilStopped then processes events and winds down.
 * A composition must be registered before zelInit, or it prints the usage and exits. The process's
 * runtime state and the started flag link these stages, and the hooks for stopping, termination
 * and the working directory fall back to that same state when given no record.
 */
#include "ZelRuntime.h"

#include "ZelApp.h"
#include "ZelDispatch.h"
#include "ZelModuleLog.h"
#include "ZelRuntimeEventLoop.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
ZelRuntimeState *zelRuntimeState = nullptr;
const char *const zelTopLevelCompositionIdentifier = "Top";
}

namespace
{
/// The module's own copy of the runtime state (the exported one serves generated code).
ZelRuntimeState *processRuntimeState = nullptr;
// Set once startComposition has returned and cleared when the process's runtime state is freed. It
// stays true after the composition has stopped, so it tells whether a start succeeded, not whether
// anything is running.
std::atomic<bool> compositionStarted{false};
// Only tested for NULL in this file; the runtime state class gets the same pointer separately at
// registration.
std::atomic<const ZelCompositionInterface *> registeredComposition{nullptr};

// A record that is given decides alone: if its runtimeState is NULL the result is NULL, without
// falling back to the process's.
ZelRuntimeState *runtimeStateFor(CompositionState *compositionState)
{
	return compositionState ? compositionState->runtimeState : processRuntimeState;
}

/// A decimal integer as atoi reads it (leading blanks, a sign, digits; anything else ends it;
/// nothing numeric gives 0), saturated to the range of int.
int readInteger(const char *text)
{
	errno = 0;
	long value = strtol(text, nullptr, 10);
	// Where long is wider than int, "3000000000" becomes 2147483647 here instead of wrapping to a
	// negative number. Longer numbers still are already saturated by strtol and then clamped the
	// same way.
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// The position of a row is its identity: each has a NULL flag and the value 0, so getopt_long
// returns 0 for all of them and the switch in ZelRuntime_parseCommandLine goes by index. Add,
// remove or move a row only together with its case. The row of zeros ends the table.
const struct option longOptions[] = {
	{"help", no_argument, nullptr, 0},
	{"zel-control", required_argument, nullptr, 0},
	{"zel-telemetry", required_argument, nullptr, 0},
	{"zel-pause", no_argument, nullptr, 0},
	{"zel-loader", required_argument, nullptr, 0},
	{"zel-runner-pipe", required_argument, nullptr, 0},
	{"zel-continue-if-runner-dies", no_argument, nullptr, 0},
	{"zel-licenses", no_argument, nullptr, 0},
	{"zel-runner-pid", required_argument, nullptr, 0},
	{nullptr, 0, nullptr, 0},
};

// The hooks look up the process's runtime state when they are called, not when they are installed,
// so they follow a later change of state and do nothing, or give an empty path, once it is
// cleared.
void installApplicationHooks()
{
	ZelAppRuntimeHooks hooks;
	hooks.stopComposition = [] { zelStopComposition(nullptr); };
	hooks.disableTermination = [] { zelDisableTermination(nullptr); };
	hooks.enableTermination = [] { zelEnableTermination(nullptr); };
	hooks.workingDirectory = []() -> std::string {
		ZelRuntimeState *runtimeState = processRuntimeState;
		return runtimeState ? runtimeState->persistentState->getWorkingDirectory() : "";
	};
	ZelApp_setRuntimeHooks(std::move(hooks));
}

/// After the composition's clean-up: work the pool still runs (a movie
/// being opened, say) finishes before the process exits, for up to three
/// seconds. Exit runs the shared libraries' own clean-up, and a block still
/// inside one of them (the shader compiler of the software renderer, for
/// one) would go on with its freed state. Blocks posted to the main queue
/// meanwhile are run, so that one waiting for the main thread ends too.
void letRunningWorkFinish()
{
	ZelDispatchTime deadline = ZelDispatch_timeAfterSeconds(3);
	for (;;)
	{
		ZelDispatch_drainMainQueue();
		// Waits in short steps, never past the deadline, so that the main queue is drained between
		// them. One long wait would hold up a pool block that itself waits for the main thread
		// until the whole time had run out.
		ZelDispatchTime step = ZelDispatch_time(ZelDispatchTimeNow, 10 * 1000 * 1000);
		if (zel::dispatch::waitForRunningBlocks(std::min(step, deadline)))
			return;
		if (ZelDispatch_now() >= deadline)
		{
			ZEL_LOG_WARNING("Exiting while work of the pool still runs.");
			return;
		}
	}
}
}

ZelRuntimeCommandLine ZelRuntime_parseCommandLine(int argc, char **argv)
{
	ZelRuntimeCommandLine commandLine;
	// getopt_long permutes the array it is given: parse a copy, without the "-psn_" arguments.
	std::vector<char *> arguments;
	for (int i = 0; i < argc; ++i)
	{
		if (!argv[i])
			continue;
		if (strncmp(argv[i], "-psn_", 5) == 0)
		{
			commandLine.launchedFromFinder = true;
			continue;
		}
		arguments.push_back(argv[i]);
	}
	// Taken before the closing NULL is added: getopt_long gets the count without it, as main gets
	// argc.
	int count = static_cast<int>(arguments.size());
	arguments.push_back(nullptr);
	if (count == 0)
		return commandLine;

	optind = 0;  // a full re-initialisation, so that every call parses afresh
	opterr = 1;
	// getopt_long writes the index only when it matches a long option, so it is put back to -1
	// after each one; a stale index would otherwise be taken for the earlier option.
	int optionIndex = -1;
	int result;
	while ((result = getopt_long(count, arguments.data(), "", longOptions, &optionIndex)) != -1)
	{
		if (result == '?')
			continue;
		// For "--zel-runner-pipe 7" the index is 5 and optarg is "7", so runnerPipe becomes 7.
		// Options that were not given keep the defaults of ZelRuntimeCommandLine.
		switch (optionIndex)
		{
			case 0:
				commandLine.showHelp = true;
				break;
			case 1:
				commandLine.controlUrl = optarg;
				break;
			case 2:
				commandLine.telemetryUrl = optarg;
				break;
			case 3:
				commandLine.isPaused = true;
				break;
			// --zel-loader is accepted and its argument dropped; without the row in the table it
			// would be reported as unknown.
			case 4:
				break;
			case 5:
				commandLine.runnerPipe = readInteger(optarg);
				break;
			case 6:
				commandLine.continueIfRunnerDies = true;
				break;
			case 7:
				commandLine.showLicenses = true;
				break;
			case 8:
				commandLine.runnerPid = readInteger(optarg);
				break;
			default:
				ZEL_LOG("Error: Unknown option %d.", optionIndex);
				break;
		}
		optionIndex = -1;
	}
	// Leaves getopt ready to start afresh for whoever parses next.
	optind = 0;
	return commandLine;
}

void ZelRuntime_printUsage(FILE *out, const char *programName)
{
	fprintf(out, "Usage: %s [options]\n", programName ? programName : "");
	fprintf(out, "Options:\n");
	// The option is padded to 41 columns, so with the two leading blanks the descriptions line up
	// after 43 characters.
	fprintf(out, "  %-41s%s\n", "--help", "Display this information.");
	fprintf(out, "  %-41s%s\n", "--zel-licenses", "Display license information.");
	fflush(out);
}

void ZelRuntime_printLicenses(FILE *out)
{
	fputs("This composition may include software licensed under the following terms:\n\n", out);

	char folder[1025];
	bool hasFolder = false;
	if (const char *framework = ZelGetFrameworkOrRunnerFrameworkPath())
	{
		int length = snprintf(folder, sizeof folder, "%s/Versions/2/Documentation/Licenses", framework);
		// snprintf returns the length the whole path would need. The buffer holds 1024 characters
		// and the terminator, so a length of 1025 or more means a path cut short, which is not
		// used.
		hasFolder = length >= 0 && static_cast<size_t>(length) < sizeof folder;
	}

	bool printed = false;
	if (hasFolder && access(folder, F_OK) == 0)
	{
		DIR *directory = opendir(folder);
		if (!directory)
			ZEL_LOG_ERROR("Couldn't list the licence folder %s: %s", folder, strerror(errno));
		else
		{
			while (struct dirent *entry = readdir(directory))
			{
				// Skips "." and ".." along with hidden files.
				if (entry->d_name[0] == '.')
					continue;
				fprintf(out, "=== %s =====================================================\n\n", entry->d_name);
				std::string path = std::string(folder) + "/" + entry->d_name;
				int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
				// A file that can't be opened still gets its heading and counts as printed, so the
				// closing "not found" line is left out.
				if (file >= 0)
				{
					char block[1024];
					while (true)
					{
						ssize_t n = read(file, block, sizeof block);
						// A read interrupted by a signal is repeated; any other error ends this
						// file like its end does, and the listing goes on with the next.
						if (n < 0 && errno == EINTR)
							continue;
						if (n <= 0)
							break;
						fwrite(block, 1, static_cast<size_t>(n), out);
					}
					close(file);
				}
				fputs("\n\n\n", out);
				printed = true;
			}
			closedir(directory);
		}
	}
	if (!printed)
		fputs("(No license information found.)\n", out);
	fflush(out);
}

void ZelRuntime_registerComposition(const ZelCompositionInterface *compositionInterface)
{
	registeredComposition.store(compositionInterface);
	ZelRuntimeState::setProcessCompositionInterface(compositionInterface);
}

bool ZelRuntime_hasComposition(void)
{
	return registeredComposition.load() != nullptr;
}

extern "C" {

void zelInit(int argc, char **argv)
{
	ZelRuntimeCommandLine commandLine = ZelRuntime_parseCommandLine(argc, argv);
	// A parent with process id 1 means that no shell or runner is waiting above the program, so it
	// is treated as a desktop start, unless a control address shows that a runner is involved.
	if (!commandLine.launchedFromFinder && !commandLine.controlUrl && getppid() == 1)
		commandLine.launchedFromFinder = true;

	const char *programName = argc > 0 && argv[0] ? argv[0] : "qoba";
	// Both printouts come before the test for a composition, so they work without one. With both
	// options given, help wins.
	if (commandLine.showHelp)
	{
		ZelRuntime_printUsage(stdout, programName);
		exit(0);
	}
	if (commandLine.showLicenses)
	{
		ZelRuntime_printLicenses(stdout);
		exit(0);
	}
	// Until the program holds a composition there is nothing to run: explain the command line instead.
	if (!ZelRuntime_hasComposition())
	{
		ZelRuntime_printUsage(stdout, programName);
		exit(0);
	}

	// Everything is linked into this one executable, which cannot be opened by
	// its path (a position-independent executable): the handle is the program's own.
	void *executableHandle = dlopen(nullptr, RTLD_NOW);
	if (!executableHandle)
	{
		const char *error = dlerror();
		ZEL_LOG("The composition couldn't be started because a handle to the executable couldn't be obtained : %s", error ? error : "");
		return;
	}
	// The working directory is passed as an empty text, and no previous state is given, so a new
	// runtime state is made.
	zelInitInProcess(nullptr, commandLine.controlUrl ? commandLine.controlUrl->c_str() : nullptr,
					 commandLine.telemetryUrl ? commandLine.telemetryUrl->c_str() : nullptr, commandLine.isPaused,
					 commandLine.runnerPid, commandLine.runnerPipe, commandLine.continueIfRunnerDies, "", executableHandle,
					 nullptr, commandLine.launchedFromFinder);
	// Gives back the reference taken by dlopen; the main program itself stays loaded.
	dlclose(executableHandle);
}

void zelInitInProcess(void *context, const char *controlUrl, const char *telemetryUrl, bool isPaused, pid_t runnerPid,
					  int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory, void *executableHandle,
					  ZelRuntimeState *previousRuntimeState, bool shouldInitializeApplication)
{
	ZelRuntimeState *runtimeState = previousRuntimeState;
	// Limits, signal, sleep and App Nap handling are set up only along with a new state; an
	// adopted one relies on the earlier set-up.
	if (!runtimeState)
	{
		runtimeState = new ZelRuntimeState;
		processRuntimeState = runtimeState;
		ZelEventLoop_setLimits();
		ZelEventLoop_installSignalHandlers();
		ZelEventLoop_installSleepHandlers();
		ZelEventLoop_disableAppNap();
	}
	// Both pointers must be set before init and startComposition: generated code finds its state
	// through the exported one, the hooks through the other.
	processRuntimeState = runtimeState;
	zelRuntimeState = runtimeState;
	ZelEventLoop_setSignalTarget(runtimeState);
	installApplicationHooks();

	CompositionState *compositionState = zelCreateCompositionState(runtimeState, "");
	// Stays on this thread through init and start, and has to be removed and freed on both ways
	// out, the failed one included.
	zelAddCompositionStateToThreadLocalStorage(compositionState);
	try
	{
		runtimeState->init(context, controlUrl, telemetryUrl, isPaused, runnerPid, runnerPipe, continueIfRunnerDies,
						   workingDirectory, executableHandle);
	}
	catch (const ZelException &exception)
	{
		// compositionStarted isn't set on this path, which is how ZelRuntime_runUntilStopped knows
		// to return 1 after a failed first start. The runtime state stays published and allocated.
		ZEL_LOG("%s", exception.what());
		zelRemoveCompositionStateFromThreadLocalStorage();
		zelFreeCompositionState(compositionState);
		return;
	}

	if (shouldInitializeApplication)
		ZelApp_init(true);

	runtimeState->startComposition();
	compositionStarted.store(true);
	// Acts on a stop that was already requested by the time the start finished.
	if (runtimeState->persistentState->isStopRequested())
		runtimeState->stopCompositionAsOrderedByComposition();

	zelRemoveCompositionStateFromThreadLocalStorage();
	zelFreeCompositionState(compositionState);
}

bool zelIsCompositionStarted(void)
{
	return compositionStarted.load();
}

ZelRuntimeState *zelFini(void)
{
	// The pointer stays set, so the hooks can still reach the finished state until
	// zelFiniRuntimeState clears it.
	ZelRuntimeState *runtimeState = processRuntimeState;
	if (runtimeState)
		runtimeState->fini();
	return runtimeState;
}

void zelFiniRuntimeState(ZelRuntimeState *runtimeState)
{
	if (!runtimeState)
		return;
	// The hooks and pointers go before the delete, so that later lookups find no state instead of
	// a freed one. Freeing any other state leaves the process's own untouched.
	if (runtimeState == processRuntimeState)
	{
		ZelApp_setRuntimeHooks({});
		processRuntimeState = nullptr;
		zelRuntimeState = nullptr;
		compositionStarted.store(false);
	}
	delete runtimeState;
}

bool zelIsCurrentCompositionStopped(void)
{
	ZelRuntimeState *runtimeState = processRuntimeState;
	return !runtimeState || runtimeState->isStopped();
}

char *zelGetWorkingDirectory(CompositionState *compositionState)
{
	ZelRuntimeState *runtimeState = runtimeStateFor(compositionState);
	if (!runtimeState)
		return ZelRuntimePersistentState::getCurrentWorkingDirectory();
	// Copied because the caller frees the result, while the runtime keeps its own text.
	return strdup(runtimeState->persistentState->getWorkingDirectory());
}

pid_t zelGetRunnerPid(CompositionState *compositionState)
{
	ZelRuntimeState *runtimeState = runtimeStateFor(compositionState);
	return runtimeState ? runtimeState->getRunnerPid() : -1;
}

void zelStopComposition(CompositionState *compositionState)
{
	if (ZelRuntimeState *runtimeState = runtimeStateFor(compositionState))
		runtimeState->stopCompositionAsOrderedByComposition();
}

void zelDisableTermination(CompositionState *compositionState)
{
	if (ZelRuntimeState *runtimeState = runtimeStateFor(compositionState))
		runtimeState->disableTermination();
}

void zelEnableTermination(CompositionState *compositionState)
{
	if (ZelRuntimeState *runtimeState = runtimeStateFor(compositionState))
		runtimeState->enableTermination();
}

int ZelRuntime_runUntilStopped(void)
{
	if (!processRuntimeState || !compositionStarted.load())
	{
		ZEL_LOG_ERROR("The composition couldn't be started.");
		return 1;
	}
	// A missing runtime state counts as stopped, so the loop can't run on without one.
	while (!zelIsCurrentCompositionStopped())
		ZelEventLoop_processEvent(0);
	// Finishes the composition first, then waits for leftover pool work. The runtime state isn't
	// freed here, so blocks still running can go on using it.
	zelFini();
	letRunningWorkFinish();
	return 0;
}

}
