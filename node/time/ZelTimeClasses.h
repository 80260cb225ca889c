#pragma once
/**
 * Time classes: a stopwatch driven by a ticking time input (measureTime), cues
 * against a time input (schedule), and relative times split into parts and
 * back. Entry points follow the node-class contract (ZelNodeClass.h); the two
 * stateful classes keep a counted record in their instance slot. Only the time
 * input's event makes output: the other inputs' events change state or nothing.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelTimeEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelDurationType.h"
#include "ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelLoopType.h"
#include "ZelReal.h"
#include "ZelRelativeTime.h"

extern "C" {

/// The time folded over a schedule of `length` seconds: looped into 0 up to
/// the length, mirrored back and forth, or unchanged for no loop.
ZelReal zel_time_schedule_loop(ZelLoopType loop, ZelReal time, ZelReal length);

}
