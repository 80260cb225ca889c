/*
 * Implements the two-dimensional float point. Point2dTraits hands the shared point code its
 * component count, JSON conversions and list access, while construction, equality, distance and
 * array export are written out here.
 */
#include "ZelPoint2d.h"

#include "ZelList_ZelPoint2d.h"
#include "ZelPointOperations.h"
#include "ZelReal.h"

#include <cmath>

ZEL_TYPE_MODULE_DETAILS(ZelPoint2d, "2D Point", "A floating-point 2-dimensional Cartesian spatial location.", "[\"coordinate\"]",
						"[\"ZelList_ZelPoint2d\",\"ZelReal\",\"ZelText\"]")

namespace
{
struct Point2dTraits
{
	using Point = ZelPoint2d;
	// Must match the number of float components in ZelPoint2d.
	static constexpr int count = 2;
	static double readMember(json_object *json)
	{
		return ZelReal_makeFromJson(json);
	}
	static json_object *writeComponent(float value)
	{
		return ZelReal_getJson(value);
	}
	static uint64_t getCount(ZelList_ZelPoint2d list)
	{
		return ZelListGetCount_ZelPoint2d(list);
	}
	static ZelPoint2d getValue(ZelList_ZelPoint2d list, uint64_t position)
	{
		// Positions count from 1, as elsewhere in the lists.
		return ZelListGetValue_ZelPoint2d(list, position);
	}
};
}

ZEL_POINT_DEFINE_COMMON(ZelPoint2d, Point2dTraits)

extern "C" ZelPoint2d ZelPoint2d_make(float x, float y)
{
	return ZelPoint2d{x, y};
}

extern "C" bool ZelPoint2d_areEqual(ZelPoint2d a, ZelPoint2d b)
{
	// The float difference decides, so an infinite or NaN component is never equal.
	return std::fabs(static_cast<double>(a.x - b.x)) < 0.00001 && std::fabs(static_cast<double>(a.y - b.y)) < 0.00001;
}

extern "C" float ZelPoint2d_distance(ZelPoint2d a, ZelPoint2d b)
{
	float dx = a.x - b.x;
	float dy = a.y - b.y;
	// The points (0, 0) and (3, 4) give sqrt(9 + 16) = 5.
	return std::sqrt(dx * dx + dy * dy);
}

extern "C" void ZelPoint2d_setArray(float *array, ZelPoint2d point)
{
	// A NULL array is ignored; otherwise it needs room for two floats.
	if (!array)
		return;
	array[0] = point.x;
	array[1] = point.y;
}
