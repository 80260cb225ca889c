#pragma once
/**
 * ZelTransform: a 3D placement: scale, then rotation, then translation.
 *
 * Conventions shared by every user of transforms:
 *   - Angles are radians (summaries show degrees).
 *   - A 4×4 matrix is 16 floats, column-major (row r, column c at 4c + r), for
 *     column vectors: p' = M · (x, y, z, 1); translation in elements 12–14.
 *   - A 3×3 rotation matrix is 9 floats, column-major (columns are the images
 *     of the x, y and z axes).
 *   - Euler angles (x, y, z) rotate about the fixed x, then y, then z axes:
 *     R = Rz · Ry · Rx.
 *   - A quaternion is a ZelPoint4d (x, y, z, w), w the scalar part.
 *
 * The rotation is held in the form it was given (`rotationKind`) and, always,
 * as a rotation matrix computed once by the maker, so that building the 4×4
 * matrix needs no trigonometry. Only the fields of the transform's kind are
 * meaningful; the makers zero the others.
 *
 * A value type of the value-type convention (ZelTypeConvention.h) without
 * equality or order; the default is the identity. Every function is pure and
 * may run on any thread; matrix arguments are caller-owned arrays (16 or 9
 * floats) and may not overlap an output unless stated. Degenerate input
 * (zero-length axes, a zero quaternion, a target at the viewer's position)
 * gives non-numbers where the geometry is undefined, never a crash.
 */

#include "ZelInteger.h"
#include "ZelBoolean.h"
#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelPoint4d.h"
#include "ZelRectangle.h"
#include "ZelReal.h"
#include "ZelTransform2d.h"
#include "ZelTypeConvention.h"

#include <cstdint>

/// The source of a transform's rotation.
enum ZelTransformRotationKind : int32_t
{
	ZelTransformRotationKind_Euler = 0,
	ZelTransformRotationKind_Quaternion = 1,
	ZelTransformRotationKind_Target = 2,
};

typedef struct ZelTransform
{
	ZelPoint3d translation;       ///< for the target kind, the viewer's position
	float rotationMatrix[9];      ///< column-major 3×3
	ZelPoint3d scale;
	int32_t rotationKind;         ///< a ZelTransformRotationKind
	ZelPoint3d eulerRotation;     ///< radians (Euler kind)
	ZelPoint4d quaternionRotation; ///< unit quaternion (quaternion kind)
	ZelPoint3d target;            ///< the point looked at (target kind)
	ZelPoint3d upDirection;       ///< the up vector given with the target (target kind)
} ZelTransform;

ZEL_MODULE_DETAILS_DECLARE(ZelTransform)

extern "C" {
ZelTransform ZelTransform_makeIdentity(void);
ZelTransform ZelTransform_makeEuler(ZelPoint3d translation, ZelPoint3d eulerRotation, ZelPoint3d scale);
/// The quaternion is normalised and stored normalised.
ZelTransform ZelTransform_makeQuaternion(ZelPoint3d translation, ZelPoint4d quaternion, ZelPoint3d scale);
/// A viewer at `position` whose −z axis looks at `target`, y towards `upDirection`; scale 1.
ZelTransform ZelTransform_makeFromTarget(ZelPoint3d position, ZelPoint3d target, ZelPoint3d upDirection);
/// Translation (x, y, 0), Euler angles (0, 0, rotation), scale (x, y, 1).
ZelTransform ZelTransform_makeFrom2d(ZelTransform2d transform);
/// Translation, column lengths as scale and the normalised columns as rotation
/// (quaternion kind). A mirroring matrix keeps positive scales.
ZelTransform ZelTransform_makeFromMatrix4x4(const float *matrix);
/// Translation x, y; the z Euler angle; scale x, y.
ZelTransform2d ZelTransform_get2d(ZelTransform transform);
/// The Euler angles: stored (Euler kind) or derived from the rotation.
ZelPoint3d ZelTransform_getEuler(ZelTransform transform);
/// The quaternion: stored (quaternion kind) or derived from the rotation.
ZelPoint4d ZelTransform_getQuaternion(ZelTransform transform);
/// Where the rotation sends the unit x axis.
ZelPoint3d ZelTransform_getDirection(ZelTransform transform);
/// M = T · R · S into `matrix` (16 floats).
void ZelTransform_getMatrix(ZelTransform transform, float *matrix);
/// The inverse of a translation · rotation · scale matrix (no shear); a
/// zero-length axis gives 0 for its inverse scale. `inverse` may equal `matrix`.
void ZelTransform_invertMatrix4x4(const float *matrix, float *inverse);
/// The transform that applies `a` and then `b` (always of the quaternion kind).
ZelTransform ZelTransform_composite(ZelTransform a, ZelTransform b);
void ZelTransform_rotationMatrixFromEuler(ZelPoint3d eulerRotation, float *rotationMatrix);
void ZelTransform_rotationMatrixFromQuaternion(ZelPoint4d quaternion, float *rotationMatrix);
/// The (not normalised) quaternion of the rotation matrix whose rows are b0, b1, b2.
ZelPoint4d ZelTransform_quaternionFromBasis(ZelPoint3d b0, ZelPoint3d b1, ZelPoint3d b2);
/// The quaternion of a 3×3 rotation matrix.
ZelPoint4d ZelTransform_quaternionFromMatrix(const float *rotationMatrix);
ZelPoint3d ZelTransform_eulerFromQuaternion(ZelPoint4d quaternion);
/// The normalised quaternion of Euler angles.
ZelPoint4d ZelTransform_quaternionFromEuler(ZelPoint3d eulerRotation);
ZelPoint3d ZelTransform_transform_ZelPoint3d(ZelTransform transform, ZelPoint3d point);
/// The point (x, y, 0) through the transform; x and y of the result.
ZelPoint2d ZelTransform_transform_ZelPoint2d(ZelTransform transform, ZelPoint2d point);
/// M · (x, y, z, 1), single precision.
ZelPoint3d ZelTransform_transformPoint(const float *matrix, ZelPoint3d point);
/// The axis-aligned bounds of the rectangle's four corners (z = 0) through `matrix`.
ZelRectangle ZelTransform_transformRectangle(const float *matrix, ZelRectangle rectangle);
/// out = b · a (a applied first, then b). `out` may equal `a` or `b`.
void ZelTransform_multiplyMatrices4x4(const float *a, const float *b, float *out);
void ZelTransform_copyMatrix4x4(const float *from, float *to);
/// Elements 12, 13, 14.
ZelPoint3d ZelTransform_getMatrix4x4Translation(const float *matrix);
/// The model matrix that draws the unit quad at the image's own pixel size in a
/// viewport 2 units wide, centred at (translationX, translationY) snapped to the
/// viewport's pixel grid (half-pixel corrections for odd sizes when the quad's
/// first vertex is at −0.5). With `preservePhysicalSize` the pixel size is first
/// multiplied by backingScaleFactor / imageScaleFactor. A viewport width ≤ 0
/// gives zero x and y scale at the unsnapped translation.
void ZelTransform_getBillboardMatrix(ZelInteger imageWidth, ZelInteger imageHeight, ZelReal imageScaleFactor, ZelBoolean preservePhysicalSize,
									 ZelReal translationX, ZelReal translationY, ZelInteger viewportWidth, ZelInteger viewportHeight,
									 ZelReal backingScaleFactor, ZelPoint2d firstVertexPosition, float *matrix);
/// True when the transform changes nothing (within 0.00001): zero translation,
/// unit scale and a rotation that is the identity (for the target kind: a
/// rotation matrix within tolerance of the identity).
bool ZelTransform_isIdentity(ZelTransform transform);
/// The string "identity", or an object with "translation" and one of
/// "eulerRotation", "quaternionRotation" or "target" (+ "upDirection"), and
/// "scale". Never fails; anything unreadable gives the identity. An object with
/// a rotation and no "scale" has scale (0, 0, 0).
ZelTransform ZelTransform_makeFromJson(json_object *json);
/// "identity" for the identity, otherwise the object form (magnitudes below
/// 2^−23 written as 0).
json_object *ZelTransform_getJson(ZelTransform transform);
char *ZelTransform_getString(ZelTransform transform);
/// HTML lines (angles in degrees), or "Identity transform (no change)" (malloc'ed).
char *ZelTransform_getSummary(ZelTransform transform);
void ZelTransform_retain(ZelTransform transform);
void ZelTransform_release(ZelTransform transform);
}
