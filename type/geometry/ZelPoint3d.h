#pragma once
/**
 * ZelPoint3d: a 3D location or vector of three 32-bit floats, held in 16 bytes
 * (a fourth lane that carries nothing and that no operation reads), so every
 * array of 3D points, list storage included, has a 16-byte stride. A value
 * type of the value-type convention (ZelTypeConvention.h); default (0, 0, 0).
 *
 * Everything here is a pure function of its arguments and may run on any
 * thread; only the JSON and text functions allocate.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef struct alignas(16) ZelPoint3d
{
	float x;
	float y;
	float z;
	float unused; ///< padding lane; written as 0 by the makers, never read
} ZelPoint3d;

static_assert(sizeof(ZelPoint3d) == 16, "ZelPoint3d has a 16-byte stride");

ZEL_LIST_HANDLE(ZelPoint3d)
ZEL_MODULE_DETAILS_DECLARE(ZelPoint3d)

extern "C" {
ZelPoint3d ZelPoint3d_make(float x, float y, float z);
/// A string "x, y, z", an array, or an object with "x"/"X" … (members read as
/// JSON doubles); else (0, 0, 0). See ZelPoint2d_makeFromJson.
ZelPoint3d ZelPoint3d_makeFromJson(json_object *json);
/// {"x":…,"y":…,"z":…} as plain JSON numbers (non-finite values included).
json_object *ZelPoint3d_getJson(ZelPoint3d point);
char *ZelPoint3d_getString(ZelPoint3d point);
/// "%g, %g, %g" (malloc'ed).
char *ZelPoint3d_getSummary(ZelPoint3d point);
/// ZelReal_areEqual on each component (exact for infinities, NaN never equal).
bool ZelPoint3d_areEqual(ZelPoint3d a, ZelPoint3d b);
bool ZelPoint3d_isLessThan(ZelPoint3d a, ZelPoint3d b);
ZelPoint3d ZelPoint3d_min(ZelPoint3d a, ZelPoint3d b);
ZelPoint3d ZelPoint3d_max(ZelPoint3d a, ZelPoint3d b);
bool ZelPoint3d_areEqualListWithinTolerance(ZelList_ZelPoint3d list, float tolerance);
bool ZelPoint3d_isWithinRange(ZelPoint3d point, ZelPoint3d minimum, ZelPoint3d maximum);
/// As ZelPoint2d_minList / _maxList.
ZelPoint3d ZelPoint3d_minList(ZelList_ZelPoint3d list, uint64_t *position);
ZelPoint3d ZelPoint3d_maxList(ZelList_ZelPoint3d list, uint64_t *position);
ZelPoint3d ZelPoint3d_average(ZelList_ZelPoint3d list);
ZelPoint3d ZelPoint3d_random(ZelPoint3d minimum, ZelPoint3d maximum);
ZelPoint3d ZelPoint3d_randomWithState(unsigned short state[3], ZelPoint3d minimum, ZelPoint3d maximum);
ZelPoint3d ZelPoint3d_add(ZelPoint3d a, ZelPoint3d b);
/// a − b.
ZelPoint3d ZelPoint3d_subtract(ZelPoint3d a, ZelPoint3d b);
ZelPoint3d ZelPoint3d_multiply(ZelPoint3d point, float factor);
float ZelPoint3d_distance(ZelPoint3d a, ZelPoint3d b);
float ZelPoint3d_magnitude(ZelPoint3d point);
/// Divided by its magnitude; the zero vector gives NaN components.
ZelPoint3d ZelPoint3d_normalize(ZelPoint3d point);
ZelPoint3d ZelPoint3d_crossProduct(ZelPoint3d a, ZelPoint3d b);
/// Writes x, y, z into array[0..2].
void ZelPoint3d_setArray(float *array, ZelPoint3d point);
/// The point from array[0..2].
ZelPoint3d ZelPoint3d_makeFromArray(const float *array);
void ZelPoint3d_retain(ZelPoint3d point);
void ZelPoint3d_release(ZelPoint3d point);
}
