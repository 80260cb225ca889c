#include "ZelNodeClass.h"
#include "ZelTimeEntries.h"

ZEL_CLASS_DETAILS(zel_time_measureTime, "Measure Time", "2.0.1", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Stopwatch
{
	ZelReal startTime;    ///< time at which measuring (re)started
	ZelReal pauseStart;   ///< time at which the current pause began
	ZelReal pausedTotal;  ///< completed pauses since the last (re)start
	bool started;         ///< a start has been seen
	bool running;
	bool resetPending;    ///< the next time event reports 0
};
}

extern "C" void *zel_time_measureTime__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<Stopwatch>("zel.time.measureTime", 35, "context");
}

extern "C" void zel_time_measureTime__nodeInstanceEvent(void **slot, ZelReal time, bool timeEvent, bool start,
														bool pause, bool reset, ZelReal *elapsedTime,
														bool *elapsedTimeEvent)
{
	Stopwatch *s = zel::node::blockIn<Stopwatch>(slot);
	if (!s)
		return;
	if (reset || (start && !s->started))
	{
		s->startTime = time;
		s->pauseStart = time;
		s->pausedTotal = 0;
	}
	if (reset)
	{
		s->running = false;
		s->resetPending = true;
	}
	if (start)
	{
		// Resuming ends a pause (the time since a reset counts as one).
		if (!s->running && s->started && !reset)
			s->pausedTotal += time - s->pauseStart;
		s->running = true;
		s->started = true;
	}
	if (pause)
	{
		if (s->running)
			s->pauseStart = time;
		s->running = false;
	}
	if (!timeEvent)
		return;
	if (s->resetPending)
	{
		*elapsedTime = 0;
		*elapsedTimeEvent = true;
		s->resetPending = false;
	}
	if (s->running)
	{
		*elapsedTime = time - s->startTime - s->pausedTotal;
		*elapsedTimeEvent = true;
	}
}

extern "C" void zel_time_measureTime__nodeInstanceFini(void **)
{
}
