#include "ZelRectangle.h"

#include <algorithm>

ZEL_TYPE_MODULE_DETAILS(ZelRectangle, "Rectangle", "A 2-dimensional axis-aligned box.", "[\"coordinate\",\"point\",\"size\",\"box\",\"square\"]",
						"[\"ZelPoint2d\",\"ZelReal\",\"ZelText\"]")

namespace
{
struct Edges
{
	double left, right, bottom, top;
};

Edges edgesOf(const ZelRectangle &r)
{
	double halfWidth = static_cast<double>(r.size.x) / 2;
	double halfHeight = static_cast<double>(r.size.y) / 2;
	return Edges{r.center.x - halfWidth, r.center.x + halfWidth, r.center.y - halfHeight, r.center.y + halfHeight};
}
}

extern "C" ZelRectangle ZelRectangle_make(float centerX, float centerY, float width, float height)
{
	return ZelRectangle{{centerX, centerY}, {width, height}};
}

extern "C" ZelRectangle ZelRectangle_makeFromJson(json_object *json)
{
	ZelRectangle rectangle{};
	if (!json || !json_object_is_type(json, json_type_object))
		return rectangle;
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "center", &member))
		rectangle.center = ZelPoint2d_makeFromJson(member);
	if (json_object_object_get_ex(json, "size", &member))
		rectangle.size = ZelPoint2d_makeFromJson(member);
	return rectangle;
}

extern "C" json_object *ZelRectangle_getJson(ZelRectangle rectangle)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "center", ZelPoint2d_getJson(rectangle.center));
	json_object_object_add(json, "size", ZelPoint2d_getJson(rectangle.size));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelRectangle)

extern "C" char *ZelRectangle_getSummary(ZelRectangle rectangle)
{
	return zel::type::formatText("%g\xC3\x97%g @ %g,%g", static_cast<double>(rectangle.size.x), static_cast<double>(rectangle.size.y),
								 static_cast<double>(rectangle.center.x), static_cast<double>(rectangle.center.y));
}

extern "C" bool ZelRectangle_areEqual(ZelRectangle a, ZelRectangle b)
{
	return ZelPoint2d_areEqual(a.center, b.center) && ZelPoint2d_areEqual(a.size, b.size);
}

extern "C" bool ZelRectangle_isLessThan(ZelRectangle a, ZelRectangle b)
{
	if (ZelPoint2d_isLessThan(a.center, b.center))
		return true;
	if (ZelPoint2d_isLessThan(b.center, a.center))
		return false;
	return ZelPoint2d_isLessThan(a.size, b.size);
}

extern "C" bool ZelRectangle_isPointInside(ZelRectangle rectangle, ZelPoint2d point)
{
	float left = rectangle.center.x - rectangle.size.x / 2;
	float right = rectangle.center.x + rectangle.size.x / 2;
	float bottom = rectangle.center.y - rectangle.size.y / 2;
	float top = rectangle.center.y + rectangle.size.y / 2;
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
	if (bLeft + tolerance > aRight || aLeft + tolerance > bRight || bBottom + tolerance > aTop || aBottom + tolerance > bTop)
		return ZelRectangle{};
	float left = std::max(aLeft, bLeft);
	float right = std::min(aRight, bRight);
	float bottom = std::max(aBottom, bBottom);
	float top = std::min(aTop, bTop);
	float sumX = left + right;
	float sumY = bottom + top;
	return ZelRectangle{{static_cast<float>(sumX / 2.0), static_cast<float>(sumY / 2.0)}, {right - left, top - bottom}};
}

extern "C" ZelRectangle ZelRectangle_union(ZelRectangle a, ZelRectangle b)
{
	Edges ea = edgesOf(a);
	Edges eb = edgesOf(b);
	double left = std::min(ea.left, eb.left);
	double right = std::max(ea.right, eb.right);
	double bottom = std::min(ea.bottom, eb.bottom);
	double top = std::max(ea.top, eb.top);
	return ZelRectangle{{static_cast<float>((left + right) / 2), static_cast<float>((bottom + top) / 2)},
						{static_cast<float>(right - left), static_cast<float>(top - bottom)}};
}

extern "C" void ZelRectangle_retain(ZelRectangle)
{
}

extern "C" void ZelRectangle_release(ZelRectangle)
{
}
