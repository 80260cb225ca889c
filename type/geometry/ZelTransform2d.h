#pragma once
/**
 * ZelTransform2d: a 2D placement: translation, one rotation angle (radians,
 * counter-clockwise with y up) and scale, applied as scale, rotation,
 * translation. It becomes a ZelTransform (ZelTransform.h) whenever it is used.
 * A value type of the value-type convention (ZelTypeConvention.h) without
 * equality or order; the default is the identity ((0, 0), 0, (1, 1)).
 *
 * Pure functions, any thread; only the JSON and text functions allocate.
 */

#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelReal.h"
#include "ZelTypeConvention.h"

typedef struct ZelTransform2d
{
	ZelPoint2d translation;
	ZelReal rotation;
	ZelPoint2d scale;
} ZelTransform2d;

ZEL_MODULE_DETAILS_DECLARE(ZelTransform2d)

extern "C" {
ZelTransform2d ZelTransform2d_make(ZelPoint2d translation, ZelReal rotation, ZelPoint2d scale);
ZelTransform2d ZelTransform2d_makeIdentity(void);
/// The point through the 3D form of the transform.
ZelPoint2d ZelTransform2d_transform_ZelPoint2d(ZelTransform2d transform, ZelPoint2d point);
/// The point through the 3D form of the transform (z passes through unchanged).
ZelPoint3d ZelTransform2d_transform_ZelPoint3d(ZelTransform2d transform, ZelPoint3d point);
/// True when translation, rotation and scale − 1 are all below 0.00001 in magnitude.
bool ZelTransform2d_isIdentity(ZelTransform2d transform);
/// An object with any of "translation" [x, y], "rotation" (radians) and
/// "scale" [x, y]; absent keys keep the identity's values. Anything else: identity.
ZelTransform2d ZelTransform2d_makeFromJson(json_object *json);
/// The string "identity", or {"translation":[…],"rotation":…,"scale":[…]}.
json_object *ZelTransform2d_getJson(ZelTransform2d transform);
char *ZelTransform2d_getString(ZelTransform2d transform);
/// HTML lines with the rotation in degrees, or "identity transform (no change)" (malloc'ed).
char *ZelTransform2d_getSummary(ZelTransform2d transform);
void ZelTransform2d_retain(ZelTransform2d transform);
void ZelTransform2d_release(ZelTransform2d transform);
}
