/*
 * Builds, tests and serialises 2D transforms, leaving the point arithmetic to ZelTransform. A
 * static structure description pairs each member with its JSON key and identity default, and the
 * default, the JSON reader and the JSON writer are derived from it. Writing and summarising first
 * ask the identity test, so a nearly neutral transform is reported as the identity.
 */
#include "ZelTransform2d.h"

#include "ZelStructure.h"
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
	// The type is tested before the length because json-c's array calls accept only arrays. A
	// short array is filled with zeros: [3] reads as the point (3, 0).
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

/// A point as the array [x, y] of json-c doubles (anything but an array reads as (0, 0)).
using PointArray = zel::type::Kind<ZelPoint2d, readPoint2, writePoint2>;
using Angle = zel::type::kind::PlainDouble;
// The defaults are the identity; no field takes part in comparisons.
constexpr zel::type::Structure transform2dStructure{
	// member, JSON key, default
	zel::type::field<PointArray>(&ZelTransform2d::translation, "translation", ZelPoint2d{0, 0}),
	zel::type::field<Angle>(&ZelTransform2d::rotation, "rotation", 0),
	zel::type::field<PointArray>(&ZelTransform2d::scale, "scale", ZelPoint2d{1, 1}),
};
}

ZEL_STRUCTURE_DEFINE_REFERENCES(ZelTransform2d, transform2dStructure)

extern "C" ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale)
{
	return ZelTransform2d{translation, rotation, scale};
}

extern "C" ZelTransform2d ZelTransform2d_makeIdentity(void)
{
	return zel::type::makeDefault<transform2dStructure>();
}

extern "C" ZelPoint2d ZelTransform2d_transform_ZelPoint2d(ZelTransform2d transform, ZelPoint2d point)
{
	// The 3D form is built anew on each call, so nothing is cached between points.
	return ZelTransform_transform_ZelPoint2d(ZelTransform_makeFrom2d(transform), point);
}

extern "C" ZelPoint3d ZelTransform2d_transform_ZelPoint3d(ZelTransform2d transform, ZelPoint3d point)
{
	return ZelTransform_transform_ZelPoint3d(ZelTransform_makeFrom2d(transform), point);
}

extern "C" bool ZelTransform2d_isIdentity(ZelTransform2d t)
{
	// The bounds are strict and a NaN fails them, so it never counts as the identity. The angle
	// isn't reduced to one turn: a rotation of 6.2831853 isn't the identity either.
	return std::fabs(static_cast<double>(t.translation.x)) < identityTolerance && std::fabs(static_cast<double>(t.translation.y)) < identityTolerance &&
		   std::fabs(t.scale.x - 1.0) < identityTolerance && std::fabs(t.scale.y - 1.0) < identityTolerance && std::fabs(t.rotation) < identityTolerance;
}

extern "C" ZelTransform2d ZelTransform2d_makeFromJson(json_object *json)
{
	return zel::type::makeFromJson<transform2dStructure>(json);
}

extern "C" json_object *ZelTransform2d_getJson(ZelTransform2d t)
{
	// Offsets under the tolerance are lost here: a translation of (0.000005, 0) is written as
	// "identity" and reads back as exactly (0, 0).
	if (ZelTransform2d_isIdentity(t))
		return json_object_new_string("identity");
	return zel::type::getJson<transform2dStructure>(t);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelTransform2d)

extern "C" char *ZelTransform2d_getSummary(ZelTransform2d t)
{
	if (ZelTransform2d_isIdentity(t))
		return zel::type::copyText("identity transform (no change)");
	// The bytes C2 B0 are the degree sign in UTF-8. A rotation of 1.5707963 radians prints as 90.
	return zel::type::formatText("<div>translation (%g, %g)</div>\n<div>rotation %g\xC2\xB0</div>\n<div>scale (%g, %g)</div>",
								 static_cast<double>(t.translation.x), static_cast<double>(t.translation.y), 180 * t.rotation / 3.141592653589793,
								 static_cast<double>(t.scale.x), static_cast<double>(t.scale.y));
}
