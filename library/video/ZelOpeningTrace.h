#pragma once
/**
 * ZelOpeningTrace: timestamps along a movie's opening, for finding where a
 * clip change spends its time.
 *
 * Off unless QOBA_OPENING_TRACE=1 is in the environment at first use; while
 * off each mark costs one relaxed atomic load. While on, each mark prints one
 * line on stderr:
 *
 *   qoba-opening ms=<milliseconds since the first mark of the process> <step> <object>
 *
 * Threads: any.
 */

namespace zel::video {
bool openingTraceEnabled(void);
/// Prints `step` for `object` (the player, decoder or reader it concerns) when tracing is on.
void traceOpening(const char *step, const void *object = nullptr);
}
