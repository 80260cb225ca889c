#pragma once
/**
 * Withdrawing a trigger's pending events. A node class that knows that the
 * events one of its triggers fired are out of date (a movie player whose
 * movie was replaced before the end it reported was handled) calls that
 * trigger's function through zelWithdrawTriggerEvents: the entry then fires
 * nothing, and every event of that port fired before and not yet begun is
 * withdrawn: its trigger worker, once it holds its locks, gives them back and
 * ends the event without passing anything on. An event that has begun runs
 * on. Any thread; meant for a class's own event, while its node is locked.
 *
 *   zelWithdrawTriggerEvents(finishedPlayback);
 */

/// Calls `trigger` (an event-only trigger function) so that it withdraws its
/// port's pending events instead of firing one. Nothing for NULL.
void zelWithdrawTriggerEvents(void (*trigger)(void));

/// True on a thread inside zelWithdrawTriggerEvents: a trigger entry called
/// now withdraws its port's pending events rather than firing.
bool zelIsWithdrawingTriggerEvents(void);
