#pragma once
/**
 * Process set-up and the main thread's event loop.
 *
 * The set-up calls run once, on the main thread, before the composition
 * starts. ZelEventLoop_processEvent runs on the main thread only; it never
 * takes node locks or waits for events.
 */

#include "ZelDispatch.h"

#include <functional>

class ZelRuntimeState;

extern "C" {

/// Raises the soft limit of open files to the hard limit.
void ZelEventLoop_setLimits(void);
/// SIGINT and SIGTERM ask the process's runtime state to stop (see
/// ZelEventLoop_setSignalTarget); they no longer end the process at once.
/// Signal work happens on a thread of its own, never in the handler.
void ZelEventLoop_installSignalHandlers(void);
/// Nothing to do on this platform.
void ZelEventLoop_installSleepHandlers(void);
/// Nothing to do on this platform.
void ZelEventLoop_disableAppNap(void);

/// One round of the main loop: runs the main-queue blocks that wait, then
/// lets the window system handle its events. When nothing was waiting it
/// sleeps up to about 50 ms, or until a block is posted.
void ZelEventLoop_processEvent(int flags);

/// The queue priority for interactive serial queues (renderers, drawing, audio).
ZelDispatchPriority ZelEventLoop_getDispatchInteractiveAttribute(void);

}

/// The runtime state that SIGINT and SIGTERM stop (NULL: none, the signal is logged).
/// By default the first runtime state made claims it and gives it up when destroyed.
void ZelEventLoop_setSignalTarget(ZelRuntimeState *runtimeState);
void ZelEventLoop_claimSignalTarget(ZelRuntimeState *runtimeState);
void ZelEventLoop_releaseSignalTarget(ZelRuntimeState *runtimeState);

/// The window system's part of the loop: called on the main thread with the
/// longest time it may wait for window events (0 means poll). With no hook the
/// loop waits on the main queue alone. An empty function removes it.
void ZelEventLoop_setWindowSystemHook(std::function<void(double timeoutSeconds)> hook);
