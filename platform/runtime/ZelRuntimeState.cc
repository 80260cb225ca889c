/*
 * Runs one composition on its own thread, from set-up through the wait for a stop to clean-up.
 * Callers only change flags and counters under a mutex and signal a condition, while run() does
 * the work and calls the interface functions in order. Two mutexes split the state: lifecycleMutex
 * guards start, stop request and termination count, and pauseMutex guards what held start events
 * wait on. init() takes pauseMutex while holding lifecycleMutex, so code must not nest them the
 * other way round. init() has to succeed before startComposition() has any effect, and a state
 * runs its composition at most once because the started flag is never reset.
 */
#include "ZelRuntimeState.h"

#include "ZelLog.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelRuntimeRegistry.h"
#include "ZelRuntimeScheduler.h"
#include "ZelRuntimeTelemetry.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeState", __LINE__, __func__, __VA_ARGS__)

namespace
{
// Holds only the pointer. The record is copied when a state without its own interface runs init(),
// so it must stay valid until then.
std::atomic<const ZelCompositionInterface *> processCompositionInterface{nullptr};

/// How long the stop waits for running events before it finishes instances anyway.
constexpr double quiescenceLimitSeconds = 10;
}

char *ZelRuntimePersistentState::getCurrentWorkingDirectory(void)
{
	// With a null buffer and size 0, getcwd allocates a buffer of the needed length itself.
	char *directory = getcwd(nullptr, 0);
	if (!directory)
	{
		RUNTIME_LOG("Error: The working directory is unknown: %s", strerror(errno));
		// A literal can't be returned here, because the caller passes the result to free() in
		// either case.
		return strdup("");
	}
	return directory;
}

ZelRuntimeState::ZelRuntimeState()
	: persistentState(new ZelRuntimePersistentState),
	  registry(std::make_unique<ZelRuntimeRegistry>()),
	  scheduler(std::make_unique<ZelRuntimeScheduler>(this)),
	  triggerWorkers(ZelDispatchGroup_create())
{
	// The null sink goes in first and stays at the front: setTelemetrySink() falls back to
	// sinks.front(), and isTelemetryQuiet() compares against the same pointer.
	auto nullSink = std::make_shared<ZelRuntimeTelemetrySink>();
	sinks.push_back(nullSink);
	sink.store(nullSink.get());
	quietSink = nullSink.get();
	char *directory = ZelRuntimePersistentState::getCurrentWorkingDirectory();
	persistentState->workingDirectory = directory;
	free(directory);
	// The first runtime state of the process is the one that SIGINT and SIGTERM stop.
	ZelEventLoop_claimSignalTarget(this);
}

ZelRuntimeState::~ZelRuntimeState()
{
	ZelEventLoop_releaseSignalTarget(this);
	// Returns early if the composition never started. In that case stopping stays false, and only
	// pauseReleased below can free a held start event.
	fini();
	// Start events still held by a pause are let go: nothing will resume this state.
	{
		std::lock_guard<std::mutex> lock(pauseMutex);
		pauseReleased = true;
	}
	pauseCondition.notify_all();
	// A worker still running uses the registry and the scheduler to its end.
	waitForWorkers();
	// Reset by hand so that the registry goes while the scheduler and persistentState still exist;
	// by member order it would outlive both.
	registry.reset();
	ZelDispatch_release(triggerWorkers);
	delete persistentState;
}

void ZelRuntimeState::setCompositionInterface(const ZelCompositionInterface &newInterface)
{
	std::lock_guard<std::mutex> lock(lifecycleMutex);
	// run() reads the interface without a lock, which works only because it can't change once the
	// thread exists.
	if (started)
	{
		RUNTIME_LOG("Error: The composition interface can't change once the composition has started.");
		return;
	}
	compositionInterface = newInterface;
	hasCompositionInterface = true;
}

void ZelRuntimeState::setProcessCompositionInterface(const ZelCompositionInterface *newInterface)
{
	processCompositionInterface.store(newInterface);
}

void ZelRuntimeState::init(void *context, const char *controlUrl, const char *telemetryUrl, bool isPaused, pid_t runnerPid,
						   int runnerPipe, bool continueIfRunnerDies, const char *workingDirectory, void *executableHandle)
{
	(void)context;
	(void)executableHandle;
	std::lock_guard<std::mutex> lock(lifecycleMutex);
	// The flag is set on the last line of init(), so a call that threw for want of an interface
	// can be repeated once one is registered.
	if (initialised)
		throw ZelException("The runtime state was already initialised.");
	if (!hasCompositionInterface)
	{
		const ZelCompositionInterface *processInterface = processCompositionInterface.load();
		if (!processInterface)
			throw ZelException("The composition couldn't be started because no composition interface is registered.");
		compositionInterface = *processInterface;
		hasCompositionInterface = true;
	}
	if (controlUrl && *controlUrl)
		RUNTIME_LOG("Warning: Control from a runner is not supported; ignoring %s.", controlUrl);
	if (telemetryUrl && *telemetryUrl)
		RUNTIME_LOG("Warning: Telemetry to a runner is not supported; ignoring %s.", telemetryUrl);
	if (isPaused)
		pause();
	else
		unpause();
	this->runnerPid = runnerPid;
	this->runnerPipe = runnerPipe;
	this->continueIfRunnerDies = continueIfRunnerDies;
	// Null or empty keeps the directory that the constructor recorded.
	if (workingDirectory && *workingDirectory)
		persistentState->workingDirectory = workingDirectory;
	initialised = true;
}

void ZelRuntimeState::startComposition()
{
	std::lock_guard<std::mutex> lock(lifecycleMutex);
	if (!initialised)
	{
		RUNTIME_LOG("Error: The composition can't start before the runtime state is initialised.");
		return;
	}
	if (started)
	{
		RUNTIME_LOG("Warning: The composition has already been started.");
		return;
	}
	started = true;
	runtimeThread = std::thread([this] { run(); });
}

void ZelRuntimeState::stopCompositionAsOrderedByComposition()
{
	{
		// Changing the flag under the mutex keeps run() from missing the notification between
		// testing its condition and going to sleep.
		std::lock_guard<std::mutex> lock(lifecycleMutex);
		stopRequested = true;
	}
	// A second, atomic copy of the request, which isStopRequested() reads without taking
	// lifecycleMutex.
	persistentState->stopRequested.store(true);
	lifecycleCondition.notify_all();
}

void ZelRuntimeState::disableTermination()
{
	std::lock_guard<std::mutex> lock(lifecycleMutex);
	++terminationDisabledCount;
}

// Calls nest: after two calls of disableTermination(), the first enable takes the count from 2 to
// 1 and a pending stop still waits; the second reaches 0 and lets it go on.
void ZelRuntimeState::enableTermination()
{
	{
		std::lock_guard<std::mutex> lock(lifecycleMutex);
		if (terminationDisabledCount == 0)
		{
			RUNTIME_LOG("Warning: Termination enabled more often than disabled.");
			return;
		}
		--terminationDisabledCount;
	}
	lifecycleCondition.notify_all();
}

void ZelRuntimeState::pause()
{
	std::lock_guard<std::mutex> lock(pauseMutex);
	paused.store(true);
}

void ZelRuntimeState::unpause()
{
	{
		std::lock_guard<std::mutex> lock(pauseMutex);
		paused.store(false);
	}
	pauseCondition.notify_all();
}

bool ZelRuntimeState::waitWhilePaused()
{
	std::unique_lock<std::mutex> lock(pauseMutex);
	// Any of three changes ends the wait: the pause ends, the stop begins, or the state is being
	// destroyed. The last two make the result false even if the pause ended too.
	pauseCondition.wait(lock, [this] { return !paused.load() || stopping.load() || pauseReleased; });
	return !stopping.load() && !pauseReleased;
}

void ZelRuntimeState::setTelemetrySink(std::shared_ptr<ZelRuntimeTelemetrySink> newSink)
{
	std::lock_guard<std::mutex> lock(sinksMutex);
	if (!newSink)
		newSink = sinks.front();
	else
		sinks.push_back(newSink);
	// The release store pairs with the acquire load in getTelemetrySink(), so a thread that sees
	// the new pointer also sees a fully built sink.
	sink.store(newSink.get(), std::memory_order_release);
}

void ZelRuntimeState::waitForQuiescence(const char *before)
{
	// One deadline covers all rounds of the loop, so late events don't each earn another 10 s. It
	// limits the wait for events, not the group wait below.
	ZelDispatchTime deadline = ZelDispatch_timeAfterSeconds(quiescenceLimitSeconds);
	while (true)
	{
		ZelDispatchGroup_wait(triggerWorkers, ZelDispatchTimeForever);
		if (!scheduler->waitUntilNoEventsInFlight(deadline))
		{
			// Events that wait for chains which never come hold nothing that a
			// running worker uses; workers that still run always do, so those
			// are waited for whatever it takes.
			RUNTIME_LOG("Error: %zu events still run after %g s; going on with %s once their workers have returned.",
						scheduler->getEventsInFlight(), quiescenceLimitSeconds, before);
			waitForWorkers();
			return;
		}
		// A chain that ended may have fired a late event in the meantime.
		if (ZelDispatchGroup_wait(triggerWorkers, ZelDispatchTimeNow) == 0 && scheduler->getEventsInFlight() == 0
			&& scheduler->getWorkersRunning() == 0)
			return;
	}
}

void ZelRuntimeState::waitForWorkers()
{
	// Each round lasts up to 10 s and then logs. There is no upper limit, since going on would
	// pull the state from under a running worker.
	while (!scheduler->waitUntilNoWorkersRunning(ZelDispatch_timeAfterSeconds(quiescenceLimitSeconds)))
		RUNTIME_LOG("Warning: %zu workers still run; waiting for them.", scheduler->getWorkersRunning());
}

void ZelRuntimeState::run()
{
	auto call = [](void (*function)(void)) {
		if (function)
			function();
	};
	call(compositionInterface.zelSetup);
	call(compositionInterface.zelInstanceInit);
	call(compositionInterface.zelInstanceTriggerStart);

	{
		std::unique_lock<std::mutex> lock(lifecycleMutex);
		// Both conditions must hold at once: a stop requested while the count is 1 sleeps on until
		// enableTermination() brings it to 0 and notifies.
		lifecycleCondition.wait(lock, [this] { return stopRequested && terminationDisabledCount == 0; });
	}

	// From here on the composition counts as paused: late trigger workers only
	// report and leave, and start events held by a pause are let go.
	{
		std::lock_guard<std::mutex> lock(pauseMutex);
		stopping.store(true);
	}
	pauseCondition.notify_all();
	// Held start events have just been released; their workers must leave the group before the
	// trigger stop runs.
	ZelDispatchGroup_wait(triggerWorkers, ZelDispatchTimeForever);
	call(compositionInterface.zelInstanceTriggerStop);
	waitForQuiescence("finishing the instances");
	call(compositionInterface.zelInstanceFini);
	waitForQuiescence("the clean-up");
	call(compositionInterface.zelCleanup);

	{
		std::lock_guard<std::mutex> lock(lifecycleMutex);
		// Set under the mutex so that waitUntilStopped() can't miss it.
		stopped.store(true);
	}
	lifecycleCondition.notify_all();
	// Wakes the main loop so that it sees the stop.
	ZelDispatch_async(ZelDispatch_getMainQueue(), [] {});
}

bool ZelRuntimeState::waitUntilStopped(double seconds)
{
	std::unique_lock<std::mutex> lock(lifecycleMutex);
	// Returns the flag's value at the end of the wait, so a timeout gives false.
	return lifecycleCondition.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped.load(); });
}

void ZelRuntimeState::fini()
{
	{
		std::lock_guard<std::mutex> lock(lifecycleMutex);
		// Not joinable means never started or already joined, which makes a second call, such as
		// the destructor's after an explicit fini(), a no-op.
		if (!runtimeThread.joinable())
			return;
	}
	if (!stopped.load())
	{
		// The lock above has to be released by now, because this call takes the same non-recursive
		// mutex.
		stopCompositionAsOrderedByComposition();
		// The stop may need the main thread (windows close there), so keep draining it.
		while (!stopped.load())
		{
			if (ZelDispatch_isMainThread())
			{
				ZelDispatch_drainMainQueue();
				ZelDispatch_waitForMainQueue(ZelDispatch_time(ZelDispatchTimeNow, 50 * 1000 * 1000));
			}
			else
				waitUntilStopped(0.05);
		}
	}
	// The stopped flag is set before run() ends; the join covers its last steps, which still use
	// this state.
	runtimeThread.join();
}
