#pragma once
/**
 * ZelDisplayRefresh: calls a requested-frame trigger on every refresh of the
 * main display, with the seconds since the first refresh it saw.
 *
 * The refresh comes from a thread of the object's own that ticks at the main
 * display's refresh rate (60 Hz when the rate is unknown). A tick's time is
 * its scheduled time on the monotonic clock; the first tick ever seen (at the
 * first enable) gives 0 and later ones count from it, whole periods apart,
 * also across a disable and a later enable. Only a trigger makes a tick
 * worth a wake-up: while both triggers are NULL no thread ticks (an enable
 * without triggers starts none, and a running one sleeps until a trigger is
 * set), and the ticks it would have made are simply not seen.
 *
 * Ownership: ZelDisplayRefresh_make returns a heap record (ZelHeap.h) at count
 * 0. Its deallocator stops a running thread first, so no trigger call follows
 * the last release.
 *
 * Threads: make, enable and disable from any thread. Triggers run on the tick
 * thread, one tick at a time. ZelDisplayRefresh_disableTriggers returns when
 * the thread has ended, so no trigger call is running or will follow; called
 * from a trigger (on the tick thread) it only asks the thread to end after
 * that trigger returns. A disable never waits for anything but the tick thread,
 * which never waits for anyone.
 */

#include "ZelReal.h"

typedef struct ZelDisplayRefreshInternal *ZelDisplayRefresh;

extern "C" {

typedef void (*ZelDisplayRefresh_RequestedFrameTrigger)(ZelReal seconds);
typedef void (*ZelDisplayRefresh_RequestedFrameTriggerWithContext)(void *context, ZelReal seconds);

/// A new display refresh, not running; `context` is only passed on to the context trigger.
ZelDisplayRefresh ZelDisplayRefresh_make(void *context);
/// Stores the triggers (either may be NULL) and starts the tick thread. While
/// it runs, a second enable only replaces the triggers.
void ZelDisplayRefresh_enableTriggers(ZelDisplayRefresh refresh, ZelDisplayRefresh_RequestedFrameTrigger requestedFrameTrigger, ZelDisplayRefresh_RequestedFrameTriggerWithContext requestedFrameTriggerWithContext);
/// Stops the tick thread (see above); returns at once when none runs.
void ZelDisplayRefresh_disableTriggers(ZelDisplayRefresh refresh);

}

/// The tick rate of threads started from now on, in hertz: `hertz` > 0, or 0
/// for the main display's rate (the default). For tests and benchmarks.
void ZelDisplayRefresh_setRateForTesting(double hertz);
/// The rate a thread started now would tick at, in hertz.
double ZelDisplayRefresh_getRate(void);
