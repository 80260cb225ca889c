/*
 * Turns SIGINT and SIGTERM into an orderly stop and runs single rounds of the main loop. A signal
 * travels as one byte from the handler through a pipe to a detached watcher thread, which tells
 * the current target to stop. A round drains the main queue, then hands over to the window
 * system's hook or, without one, waits on the queue if nothing ran.
 */
#include "ZelRuntimeEventLoop.h"

#include "ZelLog.h"
#include "ZelRuntimeState.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#define RUNTIME_LOG(...) ZelLog(ZelLog_moduleName(), "ZelRuntimeEventLoop", __LINE__, __func__, __VA_ARGS__)

namespace
{
std::atomic<ZelRuntimeState *> signalTarget{nullptr};
int signalPipe[2] = {-1, -1};

std::mutex hookMutex;
std::function<void(double)> windowSystemHook;

void onSignal(int signalNumber)
{
	// The interrupted code may be about to read errno, which write can change.
	int savedErrno = errno;
	unsigned char byte = static_cast<unsigned char>(signalNumber);
	ssize_t ignored = write(signalPipe[1], &byte, 1);
	(void)ignored;
	errno = savedErrno;
}

void watchSignals()
{
	unsigned char byte;
	while (true)
	{
		ssize_t n = read(signalPipe[0], &byte, 1);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return;
		// Loaded once, so the log line and the call agree even if the target changes in between.
		ZelRuntimeState *target = signalTarget.load();
		RUNTIME_LOG("Received signal %d; %s.", byte, target ? "stopping the composition" : "nothing to stop");
		if (target)
			target->stopCompositionAsOrderedByComposition();
	}
}
}

extern "C" {

void ZelEventLoop_setLimits(void)
{
	struct rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
	{
		RUNTIME_LOG("Warning: Couldn't read the open-file limit: %s", strerror(errno));
		return;
	}
	if (limit.rlim_cur == limit.rlim_max)
		return;
	limit.rlim_cur = limit.rlim_max;
	if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
		RUNTIME_LOG("Warning: Couldn't raise the open-file limit: %s", strerror(errno));
}

void ZelEventLoop_installSignalHandlers(void)
{
	static std::once_flag once;
	std::call_once(once, [] {
		// A failure here still uses up the once flag: later calls do not retry, and the signals
		// keep their earlier handling.
		if (pipe2(signalPipe, O_CLOEXEC) != 0)
		{
			RUNTIME_LOG("Error: Couldn't set up signal handling: %s", strerror(errno));
			return;
		}
		// The watcher must never see the signals itself: it would call its own handler.
		sigset_t blocked, previous;
		sigemptyset(&blocked);
		sigaddset(&blocked, SIGINT);
		sigaddset(&blocked, SIGTERM);
		// A new thread inherits its creator's signal mask, so blocking here covers the watcher
		// from its first instruction.
		pthread_sigmask(SIG_BLOCK, &blocked, &previous);
		std::thread(watchSignals).detach();
		pthread_sigmask(SIG_SETMASK, &previous, nullptr);

		// Installed last, so the handler never writes to the pipe's initial -1.
		struct sigaction action;
		memset(&action, 0, sizeof action);
		action.sa_handler = onSignal;
		sigemptyset(&action.sa_mask);
		action.sa_flags = SA_RESTART;
		sigaction(SIGINT, &action, nullptr);
		sigaction(SIGTERM, &action, nullptr);
	});
}

void ZelEventLoop_installSleepHandlers(void)
{
}

void ZelEventLoop_disableAppNap(void)
{
}

void ZelEventLoop_processEvent(int flags)
{
	(void)flags;
	size_t ran = ZelDispatch_drainMainQueue();
	// Copied so that it runs without the lock and may itself replace the hook.
	std::function<void(double)> hook;
	{
		std::lock_guard<std::mutex> lock(hookMutex);
		hook = windowSystemHook;
	}
	if (hook)
	{
		// If 3 blocks ran, the timeout is 0 and the next round comes soon; if none ran, it is 0.05
		// s.
		hook(ran ? 0 : 0.05);
		return;
	}
	if (!ran && ZelDispatch_waitForMainQueue(ZelDispatch_time(ZelDispatchTimeNow, 50 * 1000 * 1000)))
		ZelDispatch_drainMainQueue();
}

ZelDispatchPriority ZelEventLoop_getDispatchInteractiveAttribute(void)
{
	return ZelDispatchPriority_High;
}

}

void ZelEventLoop_setSignalTarget(ZelRuntimeState *runtimeState)
{
	signalTarget.store(runtimeState);
}

void ZelEventLoop_setWindowSystemHook(std::function<void(double timeoutSeconds)> hook)
{
	std::lock_guard<std::mutex> lock(hookMutex);
	windowSystemHook = std::move(hook);
}

void ZelEventLoop_claimSignalTarget(ZelRuntimeState *runtimeState)
{
	ZelRuntimeState *expected = nullptr;
	signalTarget.compare_exchange_strong(expected, runtimeState);
}

void ZelEventLoop_releaseSignalTarget(ZelRuntimeState *runtimeState)
{
	ZelRuntimeState *expected = runtimeState;
	// Clears the target only while it is still this state: if A holds it, releasing B leaves A in
	// place.
	signalTarget.compare_exchange_strong(expected, nullptr);
}
