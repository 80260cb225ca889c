#pragma once
/**
 * ZelPoint4d: a 4D vector of four 32-bit floats (also a quaternion (x, y, z, w)
 * with w the scalar part). A value type of the value-type convention
 * (ZelTypeConvention.h); default (0, 0, 0, 0).
 *
 * Everything here is a pure function of its arguments and may run on any
 * thread; only the JSON and text functions allocate.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef struct alignas(16) ZelPoint4d
{
	float x;
	float y;
	float z;
	float w;
} ZelPoint4d;

ZEL_LIST_HANDLE(ZelPoint4d)
ZEL_MODULE_DETAILS_DECLARE(ZelPoint4d)

extern "C" {
ZelPoint4d ZelPoint4d_make(float x, float y, float z, float w);
/// As ZelPoint2d_makeFromJson with four components.
ZelPoint4d ZelPoint4d_makeFromJson(json_object *json);
/// {"x":…,"y":…,"z":…,"w":…}; NaN and infinities as "nan", "inf", "-inf".
json_object *ZelPoint4d_getJson(ZelPoint4d point);
char *ZelPoint4d_getString(ZelPoint4d point);
/// "%g, %g, %g, %g" (malloc'ed).
char *ZelPoint4d_getSummary(ZelPoint4d point);
/// ZelReal_areEqual on each component.
bool ZelPoint4d_areEqual(ZelPoint4d a, ZelPoint4d b);
bool ZelPoint4d_isLessThan(ZelPoint4d a, ZelPoint4d b);
ZelPoint4d ZelPoint4d_min(ZelPoint4d a, ZelPoint4d b);
ZelPoint4d ZelPoint4d_max(ZelPoint4d a, ZelPoint4d b);
bool ZelPoint4d_areEqualListWithinTolerance(ZelList_ZelPoint4d list, float tolerance);
bool ZelPoint4d_isWithinRange(ZelPoint4d point, ZelPoint4d minimum, ZelPoint4d maximum);
ZelPoint4d ZelPoint4d_minList(ZelList_ZelPoint4d list, uint64_t *position);
ZelPoint4d ZelPoint4d_maxList(ZelList_ZelPoint4d list, uint64_t *position);
ZelPoint4d ZelPoint4d_average(ZelList_ZelPoint4d list);
ZelPoint4d ZelPoint4d_random(ZelPoint4d minimum, ZelPoint4d maximum);
ZelPoint4d ZelPoint4d_randomWithState(unsigned short state[3], ZelPoint4d minimum, ZelPoint4d maximum);
ZelPoint4d ZelPoint4d_add(ZelPoint4d a, ZelPoint4d b);
ZelPoint4d ZelPoint4d_multiply(ZelPoint4d point, float factor);
/// Each component divided by the 4-component length (a zero vector gives NaN).
ZelPoint4d ZelPoint4d_normalize(ZelPoint4d point);
void ZelPoint4d_retain(ZelPoint4d point);
void ZelPoint4d_release(ZelPoint4d point);
}
