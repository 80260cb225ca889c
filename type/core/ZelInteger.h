#pragma once
/**
 * ZelInteger: a signed 64-bit integer. In JSON its two extremes stand for
 * negative and positive infinity. A value type of the value-type convention
 * (ZelTypeConvention.h).
 *
 * Random numbers: ZelInteger_random and ZelInteger_arc4random_uniform draw from
 * the process-wide source (ZelRandom.h) and may run on any thread. The
 * state-taking variants change only the caller's state: one state per thread,
 * or a lock held by the caller.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef int64_t ZelInteger;

ZEL_LIST_HANDLE(ZelInteger)
ZEL_MODULE_DETAILS_DECLARE(ZelInteger)

extern "C" {

/// NULL gives 0; a JSON integer its value; a JSON double truncated toward zero,
/// with -inf giving INT64_MIN, +inf INT64_MAX, and NaN or an out-of-range value
/// INT64_MIN; anything else is read from its text as a number in the "C"
/// locale's syntax and truncated (no number gives 0; inf, NaN and out-of-range
/// give INT64_MIN).
ZelInteger ZelInteger_makeFromJson(json_object *json);
/// A JSON integer; INT64_MIN and INT64_MAX give the JSON doubles -inf and +inf.
json_object *ZelInteger_getJson(ZelInteger value);
char *ZelInteger_getString(ZelInteger value);
/// The JSON text, as _getString.
char *ZelInteger_getSummary(ZelInteger value);
bool ZelInteger_areEqual(ZelInteger a, ZelInteger b);
bool ZelInteger_isLessThan(ZelInteger a, ZelInteger b);
/// minimum ≤ value ≤ maximum; reversed bounds give false.
bool ZelInteger_isWithinRange(ZelInteger value, ZelInteger minimum, ZelInteger maximum);
/// The smallest (largest) element and its 1-based position; ties keep the first.
/// An empty or NULL list gives 0 and position 0. The position is written only when
/// an element replaces the start value (INT64_MAX for min, INT64_MIN for max), so
/// the caller initialises it. `position` may be NULL.
ZelInteger ZelInteger_minList(ZelList_ZelInteger list, uint64_t *position);
ZelInteger ZelInteger_maxList(ZelList_ZelInteger list, uint64_t *position);
/// The wrapping sum of the elements divided by the count, truncated; 0 when empty.
ZelInteger ZelInteger_average(ZelList_ZelInteger list);
/// `value` wrapped into the closed range between the bounds (either order).
/// A range covering all 64-bit values leaves the value unchanged.
ZelInteger ZelInteger_wrap(ZelInteger value, ZelInteger minimum, ZelInteger maximum);
/// A uniform integer from the closed range between the bounds (either order);
/// equal bounds give that value without drawing. Any span up to all 2^64 values.
ZelInteger ZelInteger_random(ZelInteger minimum, ZelInteger maximum);
/// A uniform value below `upperBound`, without modulo bias; below 2 gives 0 without drawing.
uint32_t ZelInteger_arc4random_uniform(uint32_t upperBound);
/// Seeds a 48-bit generator state (jrand48's) from the low 48 bits of `seed`.
void ZelInteger_setRandomState(unsigned short state[3], ZelInteger seed);
/// A reproducible uniform integer from the closed range, drawn with jrand48 on
/// `state`. 0, with the state untouched, when `maximum` lies outside the signed
/// 32-bit range or the bounds are more than 2147483647 apart.
ZelInteger ZelInteger_randomWithState(unsigned short state[3], ZelInteger minimum, ZelInteger maximum);
/// The value of one hexadecimal digit; any other byte gives 0.
ZelInteger ZelInteger_makeFromHexByte(char character);
/// True for 0 or 1 elements; otherwise (largest − smallest) ≤ tolerance.
bool ZelInteger_areEqualListWithinTolerance(ZelList_ZelInteger list, ZelInteger tolerance);
/// `value` limited to the range between the limits (either order).
ZelInteger ZelInteger_clamp(ZelInteger value, ZelInteger limitA, ZelInteger limitB);
/// a − b, wrapping.
ZelInteger ZelInteger_subtract(ZelInteger a, ZelInteger b);
void ZelInteger_retain(ZelInteger value);
void ZelInteger_release(ZelInteger value);

}
