/*
 * Moves opacity linearly with elapsed time, through a step that reposts itself until time is up or
 * the fade is abandoned; the first step runs inside the call itself.
 */
#include "ZelWindowFade.h"

#include "ZelDispatch.h"
#include "ZelLog.h"

void zel::window::fadeOpacity(std::weak_ptr<bool> life, std::function<bool()> isCurrent, float start, float target, double seconds,
	std::function<void(float)> setOpacity, std::function<void()> completion)
{
	double began = ZelLogGetElapsedTime();
	auto step = std::make_shared<std::function<void()>>();
	*step = [=] {
		if (life.expired() || (isCurrent && !isCurrent()))
		{
			*step = nullptr;
			return;
		}
		// Going by the clock keeps the length right when steps run late: 0.05 seconds into a 0.2
		// second fade from 0 to 1, t and the opacity are 0.25. A zero length jumps to the target.
		double t = seconds > 0 ? (ZelLogGetElapsedTime() - began) / seconds : 1;
		if (t >= 1)
		{
			setOpacity(target);
			std::function<void()> done = completion;
			*step = nullptr;  // breaks the cycle
			if (done)
				done();
			return;
		}
		setOpacity(float(start + (target - start) * t));
		std::function<void()> next = *step;
		ZelDispatch_after(ZelDispatch_timeAfterSeconds(1.0 / 60), ZelDispatch_getMainQueue(), next);
	};
	std::function<void()> first = *step;  // a copy: the step may clear itself
	first();
}
