#include "ZelTransform2d.h"

#include "ZelTransform.h"

#include <cmath>

ZEL_MODULE_DETAILS(ZelTransform2d, "{ \"title\" : \"2D Transform\", \"description\" : \"A 2D transformation (scale, rotation, translation).\", "
								   "\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelPoint2d\", \"ZelReal\", \"ZelText\", "
								   "\"ZelTransform\", ] }")

namespace
{
const double identityTolerance = 0.00001f;

double arrayElement(json_object *array, size_t i)
{
	if (!array || !json_object_is_type(array, json_type_array) || i >= json_object_array_length(array))
		return 0;
	return json_object_get_double(json_object_array_get_idx(array, i));
}

ZelPoint2d readPoint2(json_object *array)
{
	return ZelPoint2d{static_cast<float>(arrayElement(array, 0)), static_cast<float>(arrayElement(array, 1))};
}

json_object *writePoint2(ZelPoint2d point)
{
	json_object *array = json_object_new_array();
	json_object_array_add(array, json_object_new_double(point.x));
	json_object_array_add(array, json_object_new_double(point.y));
	return array;
}
}

extern "C" ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale)
{
	return ZelTransform2d{translation, rotation, scale};
}

extern "C" ZelTransform2d ZelTransform2d_makeIdentity(void)
{
	return ZelTransform2d_make(ZelPoint2d{0, 0}, 0, ZelPoint2d{1, 1});
}

extern "C" ZelPoint2d ZelTransform2d_transform_ZelPoint2d(ZelTransform2d transform, ZelPoint2d point)
{
	return ZelTransform_transform_ZelPoint2d(ZelTransform_makeFrom2d(transform), point);
}

extern "C" ZelPoint3d ZelTransform2d_transform_ZelPoint3d(ZelTransform2d transform, ZelPoint3d point)
{
	return ZelTransform_transform_ZelPoint3d(ZelTransform_makeFrom2d(transform), point);
}

extern "C" bool ZelTransform2d_isIdentity(ZelTransform2d t)
{
	return std::fabs(static_cast<double>(t.translation.x)) < identityTolerance && std::fabs(static_cast<double>(t.translation.y)) < identityTolerance &&
		   std::fabs(t.scale.x - 1.0) < identityTolerance && std::fabs(t.scale.y - 1.0) < identityTolerance && std::fabs(t.rotation) < identityTolerance;
}

extern "C" ZelTransform2d ZelTransform2d_makeFromJson(json_object *json)
{
	ZelTransform2d t = ZelTransform2d_makeIdentity();
	if (!json || !json_object_is_type(json, json_type_object))
		return t;
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "rotation", &member))
		t.rotation = json_object_get_double(member);
	if (json_object_object_get_ex(json, "translation", &member))
		t.translation = readPoint2(member);
	if (json_object_object_get_ex(json, "scale", &member))
		t.scale = readPoint2(member);
	return t;
}

extern "C" json_object *ZelTransform2d_getJson(ZelTransform2d t)
{
	if (ZelTransform2d_isIdentity(t))
		return json_object_new_string("identity");
	json_object *json = json_object_new_object();
	json_object_object_add(json, "translation", writePoint2(t.translation));
	json_object_object_add(json, "rotation", json_object_new_double(t.rotation));
	json_object_object_add(json, "scale", writePoint2(t.scale));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelTransform2d)

extern "C" char *ZelTransform2d_getSummary(ZelTransform2d t)
{
	if (ZelTransform2d_isIdentity(t))
		return zel::type::copyText("identity transform (no change)");
	return zel::type::formatText("<div>translation (%g, %g)</div>\n<div>rotation %g\xC2\xB0</div>\n<div>scale (%g, %g)</div>",
								 static_cast<double>(t.translation.x), static_cast<double>(t.translation.y), 180 * t.rotation / 3.141592653589793,
								 static_cast<double>(t.scale.x), static_cast<double>(t.scale.y));
}

extern "C" void ZelTransform2d_retain(ZelTransform2d)
{
}

extern "C" void ZelTransform2d_release(ZelTransform2d)
{
}
