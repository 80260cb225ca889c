/*
 * Fires up to eight outputs as a running time reaches the cues of a list. Each time event folds
 * the time by the loop type, compares it with every output's cue and lets the duration type decide
 * which outputs fire. The instance block carries the folded time and the reached flags to the next
 * time event, since firing depends on what changed between the two.
 */
#include "ZelNodeClass.h"
#include "ZelTimeEntries.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_time_schedule, "Schedule", "1.0.1", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
constexpr int outputCount = 8;

struct Schedule
{
	ZelReal previousTime;           ///< the folded time of the last time event
	bool reached[outputCount + 1];  ///< per output, from 1: its cue was reached at the last time event
};
}

extern "C" ZelReal zel_time_schedule_loop(ZelLoopType loop, ZelReal time, ZelReal length)
{
	if (loop == ZelLoopType_Loop)
		return ZelReal_wrap(time, 0, length);
	if (loop == ZelLoopType_Mirror)
	{
		// One period goes there and back: with length 4, time 5 gives u = 5 and so 3.
		ZelReal u = ZelReal_wrap(time, 0, 2 * length);
		return u <= length ? u : 2 * length - u;
	}
	return time;
}

extern "C" void *zel_time_schedule__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<Schedule>("zel.time.schedule", 32, "context");
}

extern "C" void zel_time_schedule__nodeInstanceEvent(
	void **slot, ZelReal time, bool timeEvent, ZelList_ZelReal schedule, bool, ZelDurationType durationType, bool,
	ZelLoopType loop, bool, ZelReal *elapsedTime1, bool *elapsedTime1Event, ZelReal *elapsedTime2,
	bool *elapsedTime2Event, ZelReal *elapsedTime3, bool *elapsedTime3Event, ZelReal *elapsedTime4,
	bool *elapsedTime4Event, ZelReal *elapsedTime5, bool *elapsedTime5Event, ZelReal *elapsedTime6,
	bool *elapsedTime6Event, ZelReal *elapsedTime7, bool *elapsedTime7Event, ZelReal *elapsedTime8,
	bool *elapsedTime8Event)
{
	Schedule *state = zel::node::blockIn<Schedule>(slot);
	if (!state || !timeEvent)
		return;
	// Slot 0 stays empty so that output i, cue i and reached[i] share one index from 1.
	ZelReal *elapsed[outputCount + 1] = {nullptr,      elapsedTime1, elapsedTime2, elapsedTime3, elapsedTime4,
										 elapsedTime5, elapsedTime6, elapsedTime7, elapsedTime8};
	bool *events[outputCount + 1] = {nullptr,           elapsedTime1Event, elapsedTime2Event,
									 elapsedTime3Event, elapsedTime4Event, elapsedTime5Event,
									 elapsedTime6Event, elapsedTime7Event, elapsedTime8Event};
	const uint64_t n = ZelListGetCount_ZelReal(schedule);
	// The last entry, at position n, is both the final cue and the length that loop and mirror
	// fold over.
	const ZelReal length = ZelListGetValue_ZelReal(schedule, n);
	const ZelReal folded = zel_time_schedule_loop(loop, time, length);
	// A looped or mirrored schedule without length has no folded time: nothing fires and nothing changes.
	if (std::isnan(folded))
		return;
	// True when a loop starts over: with length 4, going from 3.9 to 4.2 folds to 0.2. Single then
	// forgets its reached cues so that they can fire again.
	const bool backwards = state->previousTime > folded;
	bool reachedBefore[outputCount + 2] = {};
	for (int i = 1; i <= outputCount; ++i)
		reachedBefore[i] = state->reached[i];
	for (int i = 1; i <= outputCount; ++i)
	{
		if (durationType == ZelDurationType_Single && backwards)
			state->reached[i] = false;
		const bool was = state->reached[i];
		const bool now = static_cast<uint64_t>(i) <= n && ZelListGetValue_ZelReal(schedule, i) <= folded;
		if (now || now != was)
		{
			// Single fires once, when the cue is newly reached. UntilNext also fires at the event
			// that reaches the next cue, because it looks at the flags from before this event; the
			// last output has no next one. UntilReset fires at every time event while reached, and
			// once more when the cue stops being reached.
			bool fires = false;
			if (durationType == ZelDurationType_Single)
				fires = !was;
			else if (durationType == ZelDurationType_UntilNext)
				fires = i == outputCount || !reachedBefore[i + 1];
			else if (durationType == ZelDurationType_UntilReset)
				fires = true;
			if (fires)
			{
				*elapsed[i] = zel_time_schedule_loop(loop, time - ZelListGetValue_ZelReal(schedule, i), length);
				*events[i] = true;
			}
		}
		state->reached[i] = now;
	}
	state->previousTime = folded;
}

extern "C" void zel_time_schedule__nodeInstanceFini(void **)
{
}
