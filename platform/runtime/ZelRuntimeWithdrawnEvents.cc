/*
 * Raises a per-thread flag around a trigger call, then puts back its earlier value so calls nest.
 */
#include "ZelRuntimeWithdrawnEvents.h"

namespace
{
thread_local bool withdrawing = false;
}

void zelWithdrawTriggerEvents(void (*trigger)(void))
{
	if (!trigger)
		return;
	bool outer = withdrawing;
	withdrawing = true;
	trigger();
	withdrawing = outer;
}

bool zelIsWithdrawingTriggerEvents(void)
{
	return withdrawing;
}
