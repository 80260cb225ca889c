#include "ZelMotionEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_motion_smooth_duration_ZelReal, "Smooth with Duration", "1.1.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.motion.smooth.duration", "ZelReal"))

namespace
{
struct Smooth
{
	bool firstEventPending;  ///< the next event takes the position from setPosition
	bool moving;
	bool positionChanged;    ///< a position not yet fired: setPosition applied, or a move ended, since the last time event
	ZelReal startPosition;   ///< of the current move
	ZelReal currentPosition;
	ZelReal startTime;       ///< time input at the start of the current move
};
}

extern "C" void *zel_motion_smooth_duration_ZelReal__nodeInstanceInit(void)
{
	Smooth *state = zel::node::newInstanceBlock<Smooth>("zel.motion.smooth.duration.ZelReal", 38, "ctx");
	state->firstEventPending = true;
	return state;
}

// Target, duration, curve and easing are read on each event, not stored: changing them bends the rest of a move.
extern "C" void zel_motion_smooth_duration_ZelReal__nodeInstanceEvent(
	void **slot, ZelReal time, bool timeEvent, ZelReal setPosition, bool setPositionEvent, ZelReal setTarget,
	bool setTargetEvent, ZelReal duration, bool, ZelCurve curve, bool, ZelCurveEasing easing, bool, ZelReal *position,
	bool *positionEvent, bool *reachedTarget)
{
	Smooth *s = zel::node::blockIn<Smooth>(slot);
	if (!s)
		return;
	if (s->firstEventPending || setPositionEvent)
	{
		s->currentPosition = setPosition;
		s->moving = false;
		if (setPositionEvent)
			s->positionChanged = true;
		s->firstEventPending = false;
	}
	if (setTargetEvent)
	{
		s->startPosition = s->currentPosition;
		s->startTime = time;
		s->moving = true;
	}
	if (timeEvent && (s->moving || s->positionChanged))
	{
		*positionEvent = true;
		s->positionChanged = false;
	}
	if (s->moving)
	{
		const ZelReal elapsed = time - s->startTime;
		// A move without a positive duration is no move: it is at its target at once (the curve
		// itself would leave it at its start, where a fade would stay).
		s->currentPosition = duration > 0
								 ? ZelReal_curve(elapsed, s->startPosition, setTarget, duration, curve, easing, ZelLoopType_None)
								 : setTarget;
		if (elapsed > duration)
		{
			s->moving = false;
			*reachedTarget = true;
			// A move that ends without a time event (a negative duration ends in its own
			// setTarget event) has not fired its position yet: the next time event does.
			if (!timeEvent)
				s->positionChanged = true;
		}
	}
	*position = s->currentPosition;
}

extern "C" void zel_motion_smooth_duration_ZelReal__nodeInstanceFini(void **)
{
}
