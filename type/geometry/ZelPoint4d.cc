/*
 * Provides the four-component point's C functions, most of them generated from the shared
 * operations template through the traits type below. Only construction, equality and normalization
 * are written out here.
 */
#include "ZelPoint4d.h"

#include "ZelList_ZelPoint4d.h"
#include "ZelPointOperations.h"
#include "ZelReal.h"

#include <cmath>

ZEL_TYPE_MODULE_DETAILS(ZelPoint4d, "4D Point", "A floating-point 4-dimensional Cartesian spatial location.", "[\"coordinate\"]",
						"[\"ZelList_ZelPoint4d\",\"ZelReal\",\"ZelText\"]")

namespace
{
struct Point4dTraits
{
	using Point = ZelPoint4d;
	static constexpr int count = 4;
	static double readMember(json_object *json)
	{
		return ZelReal_makeFromJson(json);
	}
	// Going through ZelReal_getJson is what turns NaN and infinities into strings; the 3D type
	// writes plain JSON doubles instead.
	static json_object *writeComponent(float value)
	{
		return ZelReal_getJson(value);
	}
	static uint64_t getCount(ZelList_ZelPoint4d list)
	{
		return ZelListGetCount_ZelPoint4d(list);
	}
	static ZelPoint4d getValue(ZelList_ZelPoint4d list, uint64_t position)
	{
		return ZelListGetValue_ZelPoint4d(list, position);
	}
};
}

ZEL_POINT_DEFINE_COMMON(ZelPoint4d, Point4dTraits)

extern "C" ZelPoint4d ZelPoint4d_make(float x, float y, float z, float w)
{
	return ZelPoint4d{x, y, z, w};
}

extern "C" bool ZelPoint4d_areEqual(ZelPoint4d a, ZelPoint4d b)
{
	return ZelReal_areEqual(a.x, b.x) && ZelReal_areEqual(a.y, b.y) && ZelReal_areEqual(a.z, b.z) && ZelReal_areEqual(a.w, b.w);
}

extern "C" ZelPoint4d ZelPoint4d_normalize(ZelPoint4d point)
{
	// All four components count toward the length, w included: (1, 1, 1, 1) has length 2 and
	// becomes (0.5, 0.5, 0.5, 0.5).
	float length = std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z + point.w * point.w);
	return ZelPoint4d{point.x / length, point.y / length, point.z / length, point.w / length};
}
