#pragma once
/**
 * The process around the composition: command line, printouts, start of the
 * runtime, the main loop's end, and the hooks that the runtime and
 * application libraries call.
 *
 * Start-up (main thread): zelInit parses the command line; --help and
 * --zel-licenses print and exit with status 0. Otherwise zelInitInProcess
 * makes the process's runtime state, hands it the runner settings (no control
 * or telemetry address is listened on; telemetry goes to the null sink) and
 * starts the composition registered with ZelRuntime_registerComposition.
 * ZelRuntime_runUntilStopped then runs the main loop until the composition
 * has stopped, or reports a failed start.
 *
 * The composition state records handed to the hooks may be NULL, meaning the
 * process's runtime state. The hooks may be called from any thread.
 */

#include "ZelRuntimeCompositionState.h"
#include "ZelRuntimeState.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

extern "C" {

/// The process's runtime state; NULL until zelInitInProcess sets it. Written
/// before the composition starts, only read afterwards.
extern ZelRuntimeState *zelRuntimeState;
/// "Top": the identifier of the top-level composition.
extern const char *const zelTopLevelCompositionIdentifier;

/// Command line, printouts (which exit with status 0), start of the runtime.
/// Returns after the start, or after a failed start (see zelIsCompositionStarted).
void zelInit(int argc, char **argv);
/// Makes (or adopts) the runtime state, initialises and starts it. On the main
/// thread. A ZelException from the runtime's init is logged and the
/// composition is not started.
void zelInitInProcess(void *context, const char *controlUrl, const char *telemetryUrl, bool isPaused, pid_t runnerPid,
					  int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory, void *executableHandle,
					  ZelRuntimeState *previousRuntimeState, bool shouldInitializeApplication);
/// True once zelInitInProcess has started the process's composition.
bool zelIsCompositionStarted(void);
/// Finishes the process's runtime state (waits for the composition to stop)
/// and returns it; it stays allocated. NULL when there is none.
ZelRuntimeState *zelFini(void);
/// Destroys and frees a runtime state; NULL is ignored.
void zelFiniRuntimeState(ZelRuntimeState *runtimeState);
/// Whether the process's composition has stopped; true when there is no runtime state.
bool zelIsCurrentCompositionStopped(void);

/// The working directory, malloc'ed: the caller frees it. The runtime's, or
/// the process's current directory when the runtime has none.
char *zelGetWorkingDirectory(CompositionState *compositionState);
/// The runner's process id; -1 without a runtime state.
pid_t zelGetRunnerPid(CompositionState *compositionState);
/// Ask to stop, hold off and allow termination; nothing without a runtime state.
void zelStopComposition(CompositionState *compositionState);
void zelDisableTermination(CompositionState *compositionState);
void zelEnableTermination(CompositionState *compositionState);

/// Runs the main loop (ZelEventLoop_processEvent) on the main thread until the
/// process's composition has stopped, then zelFini, then waits up to three
/// seconds for blocks still running on the dispatch pool (running the main
/// queue meanwhile; a warning when some are still running). Returns the
/// process's exit status: 0, or 1 with an error line when the composition
/// was never started.
int ZelRuntime_runUntilStopped(void);

}

/// The composition that zelInitInProcess starts (static, kept). Called at load
/// by the program's composition; NULL unregisters.
void ZelRuntime_registerComposition(const ZelCompositionInterface *compositionInterface);
bool ZelRuntime_hasComposition(void);

/// The settings of one command line.
struct ZelRuntimeCommandLine
{
	std::optional<std::string> controlUrl;
	std::optional<std::string> telemetryUrl;
	bool isPaused = false;
	int runnerPipe = -1;
	bool continueIfRunnerDies = false;
	pid_t runnerPid = 0;
	bool showHelp = false;
	bool showLicenses = false;
	/// Set by a "-psn_" argument (such arguments are dropped before parsing).
	bool launchedFromFinder = false;
};

/// Parses `argv` (argv[0] included) with the program's long options. Unknown
/// options and missing arguments get getopt's message on standard error and
/// are skipped. Leaves argv unchanged. Not thread-safe (getopt's state).
ZelRuntimeCommandLine ZelRuntime_parseCommandLine(int argc, char **argv);
/// Prints the usage text to `out`.
void ZelRuntime_printUsage(FILE *out, const char *programName);
/// Prints the licence texts found under the framework folder to `out`.
void ZelRuntime_printLicenses(FILE *out);
