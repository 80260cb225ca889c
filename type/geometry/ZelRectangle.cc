/*
 * Works on axis-aligned boxes stored as center and size. Intersection and union turn both boxes
 * into edges, combine those edges, and convert the result back to center and size. The point test
 * derives its own edges in float.
 */
#include "ZelRectangle.h"

#include "ZelStructure.h"

#include <algorithm>

ZEL_TYPE_MODULE_DETAILS(ZelRectangle, "Rectangle", "A 2-dimensional axis-aligned box.", "[\"coordinate\",\"point\",\"size\",\"box\",\"square\"]",
						"[\"ZelPoint2d\",\"ZelReal\",\"ZelText\"]")

namespace
{
struct Edges
{
	double left, right, bottom, top;
};

// Halves and offsets in double, leaving rounding to the caller. Center (3, 0) with size (4, 2)
// gives left 1, right 5, bottom -1 and top 1.
Edges edgesOf(const ZelRectangle &r)
{
	double halfWidth = static_cast<double>(r.size.x) / 2;
	double halfHeight = static_cast<double>(r.size.y) / 2;
	return Edges{r.center.x - halfWidth, r.center.x + halfWidth, r.center.y - halfHeight, r.center.y + halfHeight};
}

using Point = ZEL_VALUE_KIND(ZelPoint2d);
constexpr zel::type::Structure rectangleStructure{
	// member, JSON key, default, comparison rank
	zel::type::field<Point>(&ZelRectangle::center, "center", ZelPoint2d{0, 0}, 1),
	zel::type::field<Point>(&ZelRectangle::size, "size", ZelPoint2d{0, 0}, 2),
};
}

ZEL_STRUCTURE_DEFINE(ZelRectangle, rectangleStructure)

extern "C" ZelRectangle ZelRectangle_make(float centerX, float centerY, float width, float height)
{
	return ZelRectangle{{centerX, centerY}, {width, height}};
}

extern "C" char *ZelRectangle_getSummary(ZelRectangle rectangle)
{
	return zel::type::formatText("%g\xC3\x97%g @ %g,%g", static_cast<double>(rectangle.size.x), static_cast<double>(rectangle.size.y),
								 static_cast<double>(rectangle.center.x), static_cast<double>(rectangle.center.y));
}

extern "C" bool ZelRectangle_isPointInside(ZelRectangle rectangle, ZelPoint2d point)
{
	float left = rectangle.center.x - rectangle.size.x / 2;
	float right = rectangle.center.x + rectangle.size.x / 2;
	float bottom = rectangle.center.y - rectangle.size.y / 2;
	float top = rectangle.center.y + rectangle.size.y / 2;
	// Edges are inclusive, so (5, 1) is inside the box with center (3, 0) and size (4, 2). A NaN
	// coordinate fails.
	return left <= point.x && point.x <= right && bottom <= point.y && point.y <= top;
}

extern "C" ZelRectangle ZelRectangle_intersection(ZelRectangle a, ZelRectangle b)
{
	Edges ea = edgesOf(a);
	Edges eb = edgesOf(b);
	float aLeft = static_cast<float>(ea.left), aRight = static_cast<float>(ea.right);
	float aBottom = static_cast<float>(ea.bottom), aTop = static_cast<float>(ea.top);
	float bLeft = static_cast<float>(eb.left), bRight = static_cast<float>(eb.right);
	float bBottom = static_cast<float>(eb.bottom), bTop = static_cast<float>(eb.top);
	const float tolerance = 0.00001f;
	// Boxes that meet at x = 2 do not overlap, as 2.00001 > 2; the result is then the all-zero
	// rectangle.
	if (bLeft + tolerance > aRight || aLeft + tolerance > bRight || bBottom + tolerance > aTop || aBottom + tolerance > bTop)
		return ZelRectangle{};
	float left = std::max(aLeft, bLeft);
	float right = std::min(aRight, bRight);
	float bottom = std::max(aBottom, bBottom);
	float top = std::min(aTop, bTop);
	float sumX = left + right;
	float sumY = bottom + top;
	// A 4 by 4 box at (0, 0) and a 4 by 2 box at (3, 0) share x 1 to 2 and y -1 to 1: center (1.5,
	// 0), size (1, 2).
	return ZelRectangle{{static_cast<float>(sumX / 2.0), static_cast<float>(sumY / 2.0)}, {right - left, top - bottom}};
}

extern "C" ZelRectangle ZelRectangle_union(ZelRectangle a, ZelRectangle b)
{
	Edges ea = edgesOf(a);
	Edges eb = edgesOf(b);
	// Edges stay in double until the final casts. The same two boxes give center (1.5, 0) and size
	// (7, 4), which also covers area in neither box. A zero-size box still counts as a point at
	// its center.
	double left = std::min(ea.left, eb.left);
	double right = std::max(ea.right, eb.right);
	double bottom = std::min(ea.bottom, eb.bottom);
	double top = std::max(ea.top, eb.top);
	return ZelRectangle{{static_cast<float>((left + right) / 2), static_cast<float>((bottom + top) / 2)},
						{static_cast<float>(right - left), static_cast<float>(top - bottom)}};
}
