#pragma once
/**
 * The runtime state: one running composition and the thread that drives it.
 *
 * The composition reaches the runtime through a ZelCompositionInterface
 * record (its exported interface functions, module key and symbol prefix),
 * so one process can hold several small compositions, each run by its own
 * runtime state.
 *
 * Lifecycle. startComposition() returns at once; the runtime thread then
 * calls zelSetup, zelInstanceInit and zelInstanceTriggerStart, in that order.
 * stopCompositionAsOrderedByComposition() also returns at once (it is called
 * from chains that hold node locks). On a stop request the runtime thread:
 *   1. makes the composition count as paused (zelIsPaused is true from here
 *      on, so trigger workers that start late only report and leave);
 *   2. waits until no trigger worker is left, then calls zelInstanceTriggerStop;
 *   3. waits again until no trigger worker is left, no event is still
 *      running its chains and every worker has returned (and so released
 *      what it holds), then calls zelInstanceFini;
 *   4. waits once more, then calls zelCleanup;
 *   5. marks the state stopped and posts to the main queue, which wakes the
 *      main loop.
 * The interface calls never overlap. A stop requested while termination is
 * disabled waits until it is enabled again. isStopped() becomes true only
 * after zelCleanup has returned.
 *
 * Threads: every member may be called from any thread. fini() is meant for
 * the main thread after isStopped(); called earlier, it requests the stop and
 * drains the main queue until the runtime thread has finished.
 */

#include "ZelDispatch.h"
#include "ZelRuntimeCompositionState.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ZelRuntimeTelemetrySink;
class ZelRuntimeRegistry;
class ZelRuntimeScheduler;

/// The runtime's own failure (for example init without a composition interface).
class ZelException : public std::exception
{
public:
	explicit ZelException(std::string message) : message(std::move(message)) {}
	const char *what() const noexcept override { return message.c_str(); }

private:
	std::string message;
};

/// What a composition exports for the runtime. Every function pointer may be
/// NULL (that step is skipped); the texts are static.
struct ZelCompositionInterface
{
	const char *moduleKey;
	const char *symbolPrefix;
	void (*zelSetup)(void);
	void (*zelInstanceInit)(void);
	void (*zelInstanceTriggerStart)(void);
	void (*zelInstanceTriggerStop)(void);
	void (*zelInstanceFini)(void);
	void (*zelCleanup)(void);
	void (*zelSetInputPortValue)(const char *portIdentifier, const char *valueAsJson);
};

/// Settings that outlive one run of the composition.
class ZelRuntimePersistentState
{
public:
	bool isStopRequested() const { return stopRequested.load(); }
	/// The directory relative paths resolve against (the process's working
	/// directory when the runtime was given none); borrowed, valid while the runtime state lives.
	const char *getWorkingDirectory() const { return workingDirectory.c_str(); }
	/// The process's current working directory, malloc'ed (the caller frees it); "" when unknown.
	static char *getCurrentWorkingDirectory(void);

private:
	friend class ZelRuntimeState;
	std::atomic<bool> stopRequested{false};
	std::string workingDirectory;
};

class ZelRuntimeState
{
public:
	ZelRuntimeState();
	~ZelRuntimeState();
	ZelRuntimeState(const ZelRuntimeState &) = delete;
	ZelRuntimeState &operator=(const ZelRuntimeState &) = delete;

	/// Takes the command-line settings. Control and telemetry addresses are
	/// logged as unsupported and otherwise ignored. Throws ZelException when no
	/// composition interface is known (neither set on this state nor registered
	/// for the process) or when called twice.
	void init(void *context, const char *controlUrl, const char *telemetryUrl, bool isPaused, pid_t runnerPid,
			  int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory, void *executableHandle);
	/// Waits for the runtime thread (requesting a stop first when it still runs).
	/// Destroying the state also waits until no worker of it runs any more.
	void fini();
	/// Starts the runtime thread (once); returns at once.
	void startComposition();
	/// Requests the stop; returns at once. Repeated requests are ignored.
	void stopCompositionAsOrderedByComposition();
	bool isStopped() const { return stopped.load(); }
	pid_t getRunnerPid() const { return runnerPid; }
	void disableTermination();
	void enableTermination();

	ZelRuntimePersistentState *persistentState;

	/// The interface this state drives; call before init.
	void setCompositionInterface(const ZelCompositionInterface &compositionInterface);
	/// The interface that states without their own use (the program's one
	/// composition registers it at load). NULL clears it.
	static void setProcessCompositionInterface(const ZelCompositionInterface *compositionInterface);

	/// Pause: trigger workers drop their events, except start events, which
	/// wait in waitWhilePaused until the pause ends. A stopping composition counts as paused.
	void pause();
	void unpause();
	bool isPaused() const { return paused.load() || stopping.load(); }
	/// Blocks while the composition is paused (on a condition, without polling).
	/// True once it is not paused; false, at once or as soon as the stop begins,
	/// when it is stopping: a stop never waits for a pause to end.
	bool waitWhilePaused();

	/// Installs the telemetry sink (NULL restores the null sink). Sinks stay
	/// alive as long as the runtime state, so reports in flight stay valid.
	void setTelemetrySink(std::shared_ptr<ZelRuntimeTelemetrySink> sink);
	ZelRuntimeTelemetrySink *getTelemetrySink() const { return sink.load(std::memory_order_acquire); }
	/// True while the null sink is installed: every report is dropped and no port data is wanted.
	bool isTelemetryQuiet() const { return sink.load(std::memory_order_acquire) == quietSink; }

	/// The group that every trigger entry enters and its worker leaves.
	ZelDispatchGroup getTriggerWorkersGroup() const { return triggerWorkers; }

	ZelRuntimeRegistry &getRegistry() { return *registry; }
	ZelRuntimeScheduler &getScheduler() { return *scheduler; }

	/// For tests: waits up to `seconds` for isStopped().
	bool waitUntilStopped(double seconds);

private:
	void run();
	void waitForQuiescence(const char *before);
	/// Waits until every worker handed to a queue has returned (logged every few seconds).
	void waitForWorkers();

	std::unique_ptr<ZelRuntimeRegistry> registry;
	std::unique_ptr<ZelRuntimeScheduler> scheduler;
	ZelDispatchGroup triggerWorkers;
	std::atomic<ZelRuntimeTelemetrySink *> sink;
	ZelRuntimeTelemetrySink *quietSink = nullptr;
	std::vector<std::shared_ptr<ZelRuntimeTelemetrySink>> sinks;
	std::mutex sinksMutex;

	ZelCompositionInterface compositionInterface{};
	bool hasCompositionInterface = false;
	bool initialised = false;
	pid_t runnerPid = -1;
	int runnerPipe = -1;
	bool continueIfRunnerDies = false;

	std::atomic<bool> paused{false};
	std::atomic<bool> stopping{false};
	/// Guards the changes of paused and stopping that pauseCondition announces.
	std::mutex pauseMutex;
	std::condition_variable pauseCondition;
	/// Set while the state is destroyed: no held start event waits any more.
	bool pauseReleased = false;
	std::atomic<bool> stopped{false};

	std::mutex lifecycleMutex;
	std::condition_variable lifecycleCondition;
	bool started = false;
	bool stopRequested = false;
	int terminationDisabledCount = 0;
	std::thread runtimeThread;
};
