#pragma once
/**
 * ZelPoint2d: a 2D location or vector of two 32-bit floats. A value type of the
 * value-type convention (ZelTypeConvention.h); the default is (0, 0).
 *
 * Everything here is a pure function of its arguments and may run on any
 * thread; only the JSON and text functions allocate. The random functions draw
 * as ZelReal_random / ZelReal_randomWithState do.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef struct alignas(8) ZelPoint2d
{
	float x;
	float y;
} ZelPoint2d;

ZEL_LIST_HANDLE(ZelPoint2d)
ZEL_MODULE_DETAILS_DECLARE(ZelPoint2d)

extern "C" {
ZelPoint2d ZelPoint2d_make(float x, float y);
/// A string "x, y" (scanned as far as it reads; the rest stays 0), an array
/// [x, y], or an object with "x"/"X" and "y"/"Y" (lower case first); else (0, 0).
ZelPoint2d ZelPoint2d_makeFromJson(json_object *json);
/// {"x":…,"y":…}; NaN and infinities as the strings "nan", "inf", "-inf".
json_object *ZelPoint2d_getJson(ZelPoint2d point);
char *ZelPoint2d_getString(ZelPoint2d point);
/// "%g, %g" (malloc'ed).
char *ZelPoint2d_getSummary(ZelPoint2d point);
/// Each float difference has a magnitude below 0.00001 (infinite or NaN components never equal).
bool ZelPoint2d_areEqual(ZelPoint2d a, ZelPoint2d b);
/// Lexicographic by x then y; a NaN component leaves the decision to the next.
bool ZelPoint2d_isLessThan(ZelPoint2d a, ZelPoint2d b);
/// Per component; a NaN component yields the other operand's.
ZelPoint2d ZelPoint2d_min(ZelPoint2d a, ZelPoint2d b);
ZelPoint2d ZelPoint2d_max(ZelPoint2d a, ZelPoint2d b);
/// True for fewer than 2 elements; else every component's spread ≤ tolerance.
bool ZelPoint2d_areEqualListWithinTolerance(ZelList_ZelPoint2d list, float tolerance);
/// minimum ≤ point ≤ maximum in every component (NaN gives false; bounds not reordered).
bool ZelPoint2d_isWithinRange(ZelPoint2d point, ZelPoint2d minimum, ZelPoint2d maximum);
/// The least (greatest) element by _isLessThan and its 1-based position (first
/// of ties). Empty or NULL: (0, 0) and position 0. Otherwise the position is
/// written only when an element is taken, so the caller initialises it. `position` may be NULL.
ZelPoint2d ZelPoint2d_minList(ZelList_ZelPoint2d list, uint64_t *position);
ZelPoint2d ZelPoint2d_maxList(ZelList_ZelPoint2d list, uint64_t *position);
/// The component-wise mean; (0, 0) for an empty or NULL list.
ZelPoint2d ZelPoint2d_average(ZelList_ZelPoint2d list);
ZelPoint2d ZelPoint2d_random(ZelPoint2d minimum, ZelPoint2d maximum);
/// Draws x first, then y, from the caller's state.
ZelPoint2d ZelPoint2d_randomWithState(unsigned short state[3], ZelPoint2d minimum, ZelPoint2d maximum);
ZelPoint2d ZelPoint2d_add(ZelPoint2d a, ZelPoint2d b);
ZelPoint2d ZelPoint2d_multiply(ZelPoint2d point, float factor);
float ZelPoint2d_distance(ZelPoint2d a, ZelPoint2d b);
/// Writes x, y into array[0], array[1].
void ZelPoint2d_setArray(float *array, ZelPoint2d point);
void ZelPoint2d_retain(ZelPoint2d point);
void ZelPoint2d_release(ZelPoint2d point);
}
