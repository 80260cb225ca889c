/*
 * Builds the three-component point's C functions in two ways. The shared ones are generated from
 * the operations template through a small traits type, while equality and the vector algebra are
 * written out by hand. Distance and normalize both go through magnitude, and results constructed
 * here leave the fourth lane at 0.
 */
#include "ZelPoint3d.h"

#include "ZelList_ZelPoint3d.h"
#include "ZelPointOperations.h"
#include "ZelReal.h"

#include <cmath>

ZEL_TYPE_MODULE_DETAILS(ZelPoint3d, "3D Point", "A floating-point 3-dimensional Cartesian spatial location.", "[\"coordinate\"]",
						"[\"ZelList_ZelPoint3d\",\"ZelBoolean\",\"ZelReal\",\"ZelText\"]")

namespace
{
struct Point3dTraits
{
	using Point = ZelPoint3d;
	static constexpr int count = 3;
	// Uses the plain json-c conversion, where the four-component type goes through
	// ZelReal_makeFromJson.
	static double readMember(json_object *json)
	{
		return json_object_get_double(json);
	}
	static json_object *writeComponent(float value)
	{
		return json_object_new_double(value);
	}
	static uint64_t getCount(ZelList_ZelPoint3d list)
	{
		return ZelListGetCount_ZelPoint3d(list);
	}
	static ZelPoint3d getValue(ZelList_ZelPoint3d list, uint64_t position)
	{
		return ZelListGetValue_ZelPoint3d(list, position);
	}
};
}

ZEL_POINT_DEFINE_COMMON(ZelPoint3d, Point3dTraits)

extern "C" ZelPoint3d ZelPoint3d_make(float x, float y, float z)
{
	return ZelPoint3d{x, y, z, 0};
}

extern "C" bool ZelPoint3d_areEqual(ZelPoint3d a, ZelPoint3d b)
{
	return ZelReal_areEqual(a.x, b.x) && ZelReal_areEqual(a.y, b.y) && ZelReal_areEqual(a.z, b.z);
}

extern "C" ZelPoint3d ZelPoint3d_subtract(ZelPoint3d a, ZelPoint3d b)
{
	return ZelPoint3d{a.x - b.x, a.y - b.y, a.z - b.z, 0};
}

extern "C" float ZelPoint3d_distance(ZelPoint3d a, ZelPoint3d b)
{
	// The sign of the difference is lost in squaring, so argument order does not matter: (1, 2, 3)
	// and (3, 4, 4) differ by (-2, -2, -1), and the root of 9 is 3.
	return ZelPoint3d_magnitude(ZelPoint3d_subtract(a, b));
}

extern "C" float ZelPoint3d_magnitude(ZelPoint3d point)
{
	return std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z);
}

extern "C" ZelPoint3d ZelPoint3d_normalize(ZelPoint3d point)
{
	float length = ZelPoint3d_magnitude(point);
	return ZelPoint3d{point.x / length, point.y / length, point.z / length, 0};
}

extern "C" ZelPoint3d ZelPoint3d_crossProduct(ZelPoint3d a, ZelPoint3d b)
{
	// Order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them gives (0, 0, -1).
	return ZelPoint3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

extern "C" void ZelPoint3d_setArray(float *array, ZelPoint3d point)
{
	if (!array)
		return;
	array[0] = point.x;
	array[1] = point.y;
	array[2] = point.z;
}

extern "C" ZelPoint3d ZelPoint3d_makeFromArray(const float *array)
{
	if (!array)
		return ZelPoint3d{};
	return ZelPoint3d{array[0], array[1], array[2], 0};
}
