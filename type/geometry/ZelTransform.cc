/*
 * Builds 3D transforms from Euler angles, quaternions, a look-at target, a 2D transform, a 4×4
 * matrix or JSON, and turns them back into matrices, angles, text and JSON. The makers fill
 * rotationMatrix together with the fields of their kind, and ZelTransform_getMatrix then reads
 * just that matrix, the scale and the translation. Composition and inversion work on the resulting
 * 16-float arrays, while the angle and quaternion getters switch on rotationKind. Code that
 * changes eulerRotation or quaternionRotation in place must therefore rebuild rotationMatrix as
 * well, or the two disagree. No call leaves state behind for another.
 */
#include "ZelTransform.h"

#include "ZelModuleLog.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

ZEL_MODULE_DETAILS(ZelTransform, "{ \"title\" : \"3D Transform\", \"description\" : \"A 3D transformation (scale, rotation, translation).\", "
								 "\"keywords\" : [ ], \"version\" : \"1.0.0\", \"dependencies\" : [ \"ZelInteger\", \"ZelPoint3d\", \"ZelPoint4d\", "
								 "\"ZelText\", \"ZelTransform2d\" ] }")

namespace
{

// Shared by all the identity tests, for lengths, scales, radians and matrix elements alike, so it
// is an absolute tolerance and not one relative to the size of the transform.
const double identityTolerance = 0.00001f;

ZelPoint3d point3(float x, float y, float z)
{
	return ZelPoint3d{x, y, z, 0};
}

// Elements i of a JSON array as doubles; a missing element, or JSON that is no array, reads as 0.
double arrayElement(json_object *array, size_t i)
{
	// The type test has to come before the length is asked for, since json-c expects an array
	// there. Short arrays are thereby padded: [1, 2] read as a point gives (1, 2, 0).
	if (!array || !json_object_is_type(array, json_type_array) || i >= json_object_array_length(array))
		return 0;
	return json_object_get_double(json_object_array_get_idx(array, i));
}

ZelPoint3d readPoint3(json_object *array)
{
	return point3(static_cast<float>(arrayElement(array, 0)), static_cast<float>(arrayElement(array, 1)), static_cast<float>(arrayElement(array, 2)));
}

// Negative zero also comes out as plain 0. A NaN fails the comparison and is passed on as it is.
json_object *writeNumber(float value)
{
	// Rounding residue (below the float epsilon) is written as 0.
	return json_object_new_double(std::fabs(static_cast<double>(value)) < 1.1920928955078125e-7 ? 0 : static_cast<double>(value));
}

// The array takes ownership of each number added, and the caller owns the array until it hands it
// to a parent object.
json_object *writeArray(const float *values, int count)
{
	json_object *array = json_object_new_array();
	for (int i = 0; i < count; ++i)
		json_object_array_add(array, writeNumber(values[i]));
	return array;
}

json_object *writePoint3(ZelPoint3d p)
{
	const float values[] = {p.x, p.y, p.z};
	return writeArray(values, 3);
}

// A NaN compares false, so a transform with a NaN in a tested field never counts as the identity.
bool isBelowTolerance(double value)
{
	return std::fabs(value) < identityTolerance;
}

}

extern "C" ZelTransform ZelTransform_makeIdentity(void)
{
	return ZelTransform_makeEuler(point3(0, 0, 0), point3(0, 0, 0), point3(1, 1, 1));
}

extern "C" ZelTransform ZelTransform_makeEuler(ZelPoint3d translation, ZelPoint3d eulerRotation, ZelPoint3d scale)
{
	// Value-initialising zeroes the fields of the other kinds, which the struct's contract
	// promises.
	ZelTransform t{};
	t.translation = translation;
	t.scale = scale;
	t.rotationKind = ZelTransformRotationKind_Euler;
	t.eulerRotation = eulerRotation;
	ZelTransform_rotationMatrixFromEuler(eulerRotation, t.rotationMatrix);
	return t;
}

extern "C" ZelTransform ZelTransform_makeQuaternion(ZelPoint3d translation, ZelPoint4d quaternion, ZelPoint3d scale)
{
	// The stored quaternion is settled first and the matrix is computed from it afterwards,
	// because ZelTransform_rotationMatrixFromQuaternion assumes unit length and does not
	// normalise.
	ZelTransform t{};
	t.translation = translation;
	t.scale = scale;
	t.rotationKind = ZelTransformRotationKind_Quaternion;
	// One normalised in single precision is 1 long within rounding, and
	// normalising it again moves its last bits: it is kept as it is, so that a
	// transform read back from its JSON text is the one that wrote it.
	double lengthSquared = double(quaternion.x) * quaternion.x + double(quaternion.y) * quaternion.y +
						   double(quaternion.z) * quaternion.z + double(quaternion.w) * quaternion.w;
	// The allowance is 8 · 2^−23, about 0.00000095, on the squared length. The sum is taken in
	// double, where the squares of finite floats cannot overflow, so an infinite sum below means
	// that a component itself is infinite.
	if (std::fabs(lengthSquared - 1) <= 8 * FLT_EPSILON)
		t.quaternionRotation = quaternion;
	else if (std::isinf(lengthSquared))
	{
		// Infinite along some axes (and NaN along none): it points along those
		// axes alone, where dividing by its length would give 0 for the finite
		// ones and NaN for the infinite ones.
		auto along = [](float c) { return std::isinf(c) ? std::copysign(1.0f, c) : 0.0f; };
		// For example (inf, 5, 0, −inf) becomes (1, 0, 0, −1) before normalising, which gives
		// about (0.707, 0, 0, −0.707).
		t.quaternionRotation = ZelPoint4d_normalize(ZelPoint4d{along(quaternion.x), along(quaternion.y), along(quaternion.z), along(quaternion.w)});
	}
	else if (float length = float(std::sqrt(lengthSquared)); lengthSquared > 0 && std::isfinite(lengthSquared) &&
			 !(std::isnormal(length) && std::isnormal(length * length)))
	{
		// Its length squared overflows or underflows in single precision,
		// which would make it 0 or infinite: divided in double precision.
		double l = std::sqrt(lengthSquared);
		// With (1e30, 0, 0, 0) the squared length is 1e60, beyond a float but not a double, and
		// the division gives (1, 0, 0, 0). A zero or NaN quaternion fails the conditions above and
		// goes to the last branch.
		t.quaternionRotation = ZelPoint4d{float(quaternion.x / l), float(quaternion.y / l), float(quaternion.z / l), float(quaternion.w / l)};
	}
	else
		t.quaternionRotation = ZelPoint4d_normalize(quaternion);
	ZelTransform_rotationMatrixFromQuaternion(t.quaternionRotation, t.rotationMatrix);
	return t;
}

extern "C" ZelTransform ZelTransform_makeFromTarget(ZelPoint3d position, ZelPoint3d target, ZelPoint3d upDirection)
{
	// The z axis points from the target back to the viewer, so the view runs along −z. A viewer at
	// (0, 0, 5) looking at the origin with up (0, 1, 0) gets z = (0, 0, 1), x = up × z = (1, 0, 0)
	// and y = z × x = (0, 1, 0), which is no rotation at all.
	ZelPoint3d z = ZelPoint3d_normalize(ZelPoint3d_subtract(position, target));
	ZelPoint3d x = ZelPoint3d_normalize(ZelPoint3d_crossProduct(upDirection, z));
	// x and z are perpendicular unit vectors, so their product already has length 1. This y is the
	// given up vector straightened to be square to the view; the original stays in upDirection for
	// the JSON form.
	ZelPoint3d y = ZelPoint3d_crossProduct(z, x);
	ZelTransform t{};
	t.translation = position;
	t.scale = point3(1, 1, 1);
	t.rotationKind = ZelTransformRotationKind_Target;
	t.target = target;
	t.upDirection = upDirection;
	// Each axis is one column, in the column-major order the other functions read.
	const float columns[9] = {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z};
	memcpy(t.rotationMatrix, columns, sizeof columns);
	return t;
}

extern "C" ZelTransform ZelTransform_makeFrom2d(ZelTransform2d transform)
{
	return ZelTransform_makeEuler(point3(transform.translation.x, transform.translation.y, 0), point3(0, 0, static_cast<float>(transform.rotation)),
								  point3(transform.scale.x, transform.scale.y, 1));
}

// Splits each of the first three columns into a length and a direction. Since the directions are
// stored unchanged in rotationMatrix, ZelTransform_getMatrix on the result gives the input back
// within rounding when no column is zero, even where the columns are not perpendicular and a
// quaternion could not express them. Elements 3, 7, 11 and 15 are not read; the matrix is taken to
// be affine.
extern "C" ZelTransform ZelTransform_makeFromMatrix4x4(const float *m)
{
	ZelTransform t{};
	if (!m)
	{
		ZEL_LOG_ERROR("No matrix given; made the identity.");
		return ZelTransform_makeIdentity();
	}
	t.scale = point3(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]),
					 std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]));
	const float scales[3] = {t.scale.x, t.scale.y, t.scale.z};
	// Element 4 · column + row of the 4×4 goes to 3 · column + row of the 3×3. A column of length
	// zero is divided 0 by 0 here, and its NaN carries on into the quaternion.
	for (int column = 0; column < 3; ++column)
		for (int row = 0; row < 3; ++row)
			t.rotationMatrix[3 * column + row] = m[4 * column + row] / scales[column];
	t.quaternionRotation = ZelTransform_quaternionFromMatrix(t.rotationMatrix);
	t.rotationKind = ZelTransformRotationKind_Quaternion;
	t.translation = point3(m[12], m[13], m[14]);
	return t;
}

// The inverse of ZelTransform_makeFrom2d for what that makes. For other transforms the z
// translation, the z scale and the turns about x and y are dropped.
extern "C" ZelTransform2d ZelTransform_get2d(ZelTransform transform)
{
	return ZelTransform2d{{transform.translation.x, transform.translation.y}, ZelTransform_getEuler(transform).z, {transform.scale.x, transform.scale.y}};
}

// Both other kinds take the route through a quaternion, so the angles returned can differ from
// those a rotation was first described with while meaning the same rotation; y comes back within
// ±π/2.
extern "C" ZelPoint3d ZelTransform_getEuler(ZelTransform transform)
{
	if (transform.rotationKind == ZelTransformRotationKind_Euler)
		return transform.eulerRotation;
	return ZelTransform_eulerFromQuaternion(ZelTransform_getQuaternion(transform));
}

extern "C" ZelPoint4d ZelTransform_getQuaternion(ZelTransform transform)
{
	switch (transform.rotationKind)
	{
	case ZelTransformRotationKind_Quaternion:
		return transform.quaternionRotation;
	case ZelTransformRotationKind_Target:
		// A target transform holds its rotation only as a matrix.
		return ZelTransform_quaternionFromMatrix(transform.rotationMatrix);
	// An unknown kind is treated as Euler here and in ZelTransform_getJson, but
	// ZelTransform_isIdentity answers false for it.
	default:
		return ZelTransform_quaternionFromEuler(transform.eulerRotation);
	}
}

// For the Euler and quaternion kinds the rotation is rebuilt from the stored angles or quaternion,
// without scale or translation, so the result has no offset and does not depend on rotationMatrix.
// The target kind has its rotation only as a matrix, whose first column is by definition the image
// of the x axis.
extern "C" ZelPoint3d ZelTransform_getDirection(ZelTransform transform)
{
	ZelTransform rotation;
	switch (transform.rotationKind)
	{
	case ZelTransformRotationKind_Euler:
		rotation = ZelTransform_makeEuler(point3(0, 0, 0), transform.eulerRotation, point3(1, 1, 1));
		break;
	case ZelTransformRotationKind_Quaternion:
		rotation = ZelTransform_makeQuaternion(point3(0, 0, 0), transform.quaternionRotation, point3(1, 1, 1));
		break;
	default:
		return point3(transform.rotationMatrix[0], transform.rotationMatrix[1], transform.rotationMatrix[2]);
	}
	float matrix[16];
	ZelTransform_getMatrix(rotation, matrix);
	return ZelTransform_transformPoint(matrix, point3(1, 0, 0));
}

extern "C" void ZelTransform_getMatrix(ZelTransform transform, float *matrix)
{
	if (!matrix)
	{
		ZEL_LOG_ERROR("No matrix to write into.");
		return;
	}
	// Multiplying whole columns by s.x, s.y and s.z puts the scale to the right of the rotation,
	// so points are scaled before they are turned. Scaling rows instead would reverse that order.
	const float *r = transform.rotationMatrix;
	const ZelPoint3d &s = transform.scale;
	const float m[16] = {
		r[0] * s.x, r[1] * s.x, r[2] * s.x, 0,
		r[3] * s.y, r[4] * s.y, r[5] * s.y, 0,
		r[6] * s.z, r[7] * s.z, r[8] * s.z, 0,
		transform.translation.x, transform.translation.y, transform.translation.z, 1,
	};
	memcpy(matrix, m, sizeof m);
}

// For M = T · R · S the transposed 3×3 part is S · Rᵀ, so it still carries the scale once where
// the inverse needs 1/S. Multiplying by 1/S twice corrects that: with a scale of 2 the factors are
// 2 · 1/2 · 1/2 = 1/2. The steps run in the order they apply to a point: undo the translation,
// turn back, then rescale.
extern "C" void ZelTransform_invertMatrix4x4(const float *m, float *inverse)
{
	if (!m || !inverse)
	{
		ZEL_LOG_ERROR("No matrix to invert or to write into.");
		return;
	}
	float translationInverse[16];
	ZelTransform_getMatrix(ZelTransform_makeEuler(point3(-m[12], -m[13], -m[14]), point3(0, 0, 0), point3(1, 1, 1)), translationInverse);

	float transposed[16] = {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, 0, 0, 0, 1};

	float inverseScale[3];
	for (int column = 0; column < 3; ++column)
	{
		const float *c = m + 4 * column;
		float value = 1 / std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
		// A zero-length axis gives 1/0 = infinity, which is replaced by 0 so that the axis
		// collapses instead of spreading infinities and NaN through the products.
		inverseScale[column] = std::isfinite(value) ? value : 0;
	}
	float scaleInverse[16];
	ZelTransform_getMatrix(ZelTransform_makeEuler(point3(0, 0, 0), point3(0, 0, 0), point3(inverseScale[0], inverseScale[1], inverseScale[2])), scaleInverse);

	float result[16];
	// The first operand is the one applied first. The next two calls pass result as input and
	// output at once, which works because the multiplication builds its product in a local array.
	ZelTransform_multiplyMatrices4x4(translationInverse, transposed, result);
	ZelTransform_multiplyMatrices4x4(result, scaleInverse, result);
	ZelTransform_multiplyMatrices4x4(result, scaleInverse, result);
	memcpy(inverse, result, sizeof result);
}

extern "C" ZelTransform ZelTransform_composite(ZelTransform a, ZelTransform b)
{
	float ma[16], mb[16], product[16];
	ZelTransform_getMatrix(a, ma);
	ZelTransform_getMatrix(b, mb);
	ZelTransform_multiplyMatrices4x4(ma, mb, product);
	return ZelTransform_makeFromMatrix4x4(product);
}

// With e = (0, 0, π/2), cz is 0 and sz is 1, so the columns become (0, 1, 0), (−1, 0, 0) and (0,
// 0, 1): x turns onto y. Sines and products are kept in double and rounded to float once at the
// end.
extern "C" void ZelTransform_rotationMatrixFromEuler(ZelPoint3d e, float *r)
{
	if (!r)
		return;
	double cx = std::cos(static_cast<double>(e.x)), sx = std::sin(static_cast<double>(e.x));
	double cy = std::cos(static_cast<double>(e.y)), sy = std::sin(static_cast<double>(e.y));
	double cz = std::cos(static_cast<double>(e.z)), sz = std::sin(static_cast<double>(e.z));
	const double values[9] = {
		cz * cy, sz * cy, -sy,
		sy * sx * cz - cx * sz, sy * sx * sz + cz * cx, sx * cy,
		sz * sx + sy * cz * cx, sy * cx * sz - sx * cz, cy * cx,
	};
	for (int i = 0; i < 9; ++i)
		r[i] = static_cast<float>(values[i]);
}

// Valid for unit quaternions only: a longer or shorter one would give columns that are not of
// length 1. Negating all four components leaves every product unchanged, so q and −q give the same
// matrix.
extern "C" void ZelTransform_rotationMatrixFromQuaternion(ZelPoint4d q, float *r)
{
	if (!r)
		return;
	float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
	float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
	float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
	const double values[9] = {
		1 - 2.0 * (yy + zz), 2.0 * (xy + zw), 2.0 * (xz - yw),
		2.0 * (xy - zw), 1 - 2.0 * (xx + zz), 2.0 * (yz + xw),
		2.0 * (xz + yw), 2.0 * (yz - xw), 1 - 2.0 * (xx + yy),
	};
	for (int i = 0; i < 9; ++i)
		r[i] = static_cast<float>(values[i]);
}

// Divides by 4w, so it needs 1 + trace to be above zero. At a half turn the trace is −1 and w is
// 0; ZelTransform_quaternionFromMatrix handles such rotations by choosing its divisor.
extern "C" ZelPoint4d ZelTransform_quaternionFromBasis(ZelPoint3d b0, ZelPoint3d b1, ZelPoint3d b2)
{
	float w = static_cast<float>(std::sqrt(static_cast<double>(1 + b0.x + b1.y + b2.z)) / 2);
	float w4 = 4 * w;
	return ZelPoint4d{(b2.y - b1.z) / w4, (b0.z - b2.x) / w4, (b1.x - b0.y) / w4, w};
}

// Each branch computes t as four times the square of one component, chosen by the signs and order
// of the diagonal so that t is at least 1 and the square root below never divides by something
// near zero. The other entries are four times the products with that component. For a half turn
// about z the diagonal is (−1, −1, 1), the third branch gives t = 4 and q = (0, 0, 4, 0), and the
// factor 0.5/√4 = 0.25 makes it (0, 0, 1, 0).
extern "C" ZelPoint4d ZelTransform_quaternionFromMatrix(const float *r)
{
	if (!r)
		return ZelPoint4d{0, 0, 0, 1};
	float m00 = r[0], m10 = r[1], m20 = r[2];
	float m01 = r[3], m11 = r[4], m21 = r[5];
	float m02 = r[6], m12 = r[7], m22 = r[8];
	float t;
	ZelPoint4d q;
	if (m22 < 0)
	{
		if (m00 > m11)
		{
			t = 1 + m00 - m11 - m22;
			q = ZelPoint4d{t, m10 + m01, m02 + m20, m21 - m12};
		}
		else
		{
			t = 1 - m00 + m11 - m22;
			q = ZelPoint4d{m10 + m01, t, m21 + m12, m02 - m20};
		}
	}
	else if (m00 < -m11)
	{
		t = 1 - m00 - m11 + m22;
		q = ZelPoint4d{m02 + m20, m21 + m12, t, m10 - m01};
	}
	else
	{
		t = 1 + m00 + m11 + m22;
		q = ZelPoint4d{m21 - m12, m02 - m20, m10 - m01, t};
	}
	float factor = static_cast<float>(0.5 / std::sqrt(static_cast<double>(t)));
	return ZelPoint4d_multiply(q, factor);
}

extern "C" ZelPoint3d ZelTransform_eulerFromQuaternion(ZelPoint4d q)
{
	// Products in single precision, sums and the rest in double.
	auto product = [](float a, float b) { return static_cast<double>(a * b); };
	double x = std::atan2(2 * (product(q.y, q.z) + product(q.w, q.x)), 1 - 2 * (product(q.x, q.x) + product(q.y, q.y)));
	double s = 2 * (product(q.w, q.y) - product(q.x, q.z));
	// Rounding can carry s slightly past ±1 when y is near a quarter turn, and asin would then
	// return NaN.
	if (s > 1)
		s = 1;
	if (s < -1)
		s = -1;
	double y = std::asin(s);
	double z = std::atan2(2 * (product(q.x, q.y) + product(q.w, q.z)), 1 - 2 * (product(q.y, q.y) + product(q.z, q.z)));
	return point3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

// The product of the three half-angle quaternions in the order z · y · x, matching
// ZelTransform_rotationMatrixFromEuler. Changing the order in one of them would make the two forms
// of the same angles disagree.
extern "C" ZelPoint4d ZelTransform_quaternionFromEuler(ZelPoint3d e)
{
	double cx = std::cos(e.x / 2.0), sx = std::sin(e.x / 2.0);
	double cy = std::cos(e.y / 2.0), sy = std::sin(e.y / 2.0);
	double cz = std::cos(e.z / 2.0), sz = std::sin(e.z / 2.0);
	ZelPoint4d q{static_cast<float>(sx * cy * cz - cx * sy * sz), static_cast<float>(cx * sy * cz + sx * cy * sz),
				 static_cast<float>(cx * cy * sz - sx * sy * cz), static_cast<float>(cx * cy * cz + sx * sy * sz)};
	return ZelPoint4d_normalize(q);
}

// The bottom row is not used and there is no division by w, so perspective matrices are not
// supported. Without a matrix the point comes back unchanged.
extern "C" ZelPoint3d ZelTransform_transformPoint(const float *m, ZelPoint3d p)
{
	if (!m)
		return p;
	return point3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
				  m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

extern "C" ZelPoint3d ZelTransform_transform_ZelPoint3d(ZelTransform transform, ZelPoint3d point)
{
	float matrix[16];
	ZelTransform_getMatrix(transform, matrix);
	return ZelTransform_transformPoint(matrix, point);
}

extern "C" ZelPoint2d ZelTransform_transform_ZelPoint2d(ZelTransform transform, ZelPoint2d point)
{
	ZelPoint3d p = ZelTransform_transform_ZelPoint3d(transform, point3(point.x, point.y, 0));
	return ZelPoint2d{p.x, p.y};
}

// All four corners are needed, because under a rotation any of them may become an extreme. A 2×2
// square centred on the origin and turned by 45° has its corners about 1.414 out on the axes, so
// the bounds are about 2.83×2.83. The z of the results is ignored.
extern "C" ZelRectangle ZelTransform_transformRectangle(const float *m, ZelRectangle rectangle)
{
	double cx = rectangle.center.x, cy = rectangle.center.y;
	double halfWidth = rectangle.size.x / 2.0, halfHeight = rectangle.size.y / 2.0;
	const ZelPoint3d corners[4] = {
		point3(static_cast<float>(cx - halfWidth), static_cast<float>(cy + halfHeight), 0),
		point3(static_cast<float>(cx + halfWidth), static_cast<float>(cy + halfHeight), 0),
		point3(static_cast<float>(cx - halfWidth), static_cast<float>(cy - halfHeight), 0),
		point3(static_cast<float>(cx + halfWidth), static_cast<float>(cy - halfHeight), 0),
	};
	ZelPoint3d first = ZelTransform_transformPoint(m, corners[0]);
	float left = first.x, right = first.x, bottom = first.y, top = first.y;
	for (int i = 1; i < 4; ++i)
	{
		ZelPoint3d p = ZelTransform_transformPoint(m, corners[i]);
		left = std::fmin(left, p.x);
		right = std::fmax(right, p.x);
		bottom = std::fmin(bottom, p.y);
		top = std::fmax(top, p.y);
	}
	return ZelRectangle{{(left + right) / 2, (bottom + top) / 2}, {right - left, top - bottom}};
}

// Column j of the result is b applied to column j of a, which is why a acts first.
extern "C" void ZelTransform_multiplyMatrices4x4(const float *a, const float *b, float *out)
{
	if (!a || !b || !out)
	{
		ZEL_LOG_ERROR("A matrix to multiply is missing.");
		return;
	}
	float result[16];
	for (int j = 0; j < 4; ++j)
		for (int i = 0; i < 4; ++i)
		{
			float sum = 0;
			for (int k = 0; k < 4; ++k)
				sum += a[4 * j + k] * b[4 * k + i];
			result[4 * j + i] = sum;
		}
	memcpy(out, result, sizeof result);
}

extern "C" void ZelTransform_copyMatrix4x4(const float *from, float *to)
{
	// memcpy must not be given overlapping blocks, so copying a matrix onto itself is skipped;
	// arrays that overlap partly are not covered.
	if (from && to && from != to)
		memcpy(to, from, 16 * sizeof(float));
}

extern "C" ZelPoint3d ZelTransform_getMatrix4x4Translation(const float *matrix)
{
	if (!matrix)
		return point3(0, 0, 0);
	return point3(matrix[12], matrix[13], matrix[14]);
}

// Both axes are measured against the viewport width, so one pixel is 2/viewportWidth units in x
// and in y. The height of the viewport matters only by being odd or even.
extern "C" void ZelTransform_getBillboardMatrix(ZelInteger imageWidth, ZelInteger imageHeight, ZelReal imageScaleFactor, ZelBoolean preservePhysicalSize,
												ZelReal translationX, ZelReal translationY, ZelInteger viewportWidth, ZelInteger viewportHeight,
												ZelReal backingScaleFactor, ZelPoint2d firstVertexPosition, float *matrix)
{
	if (!matrix)
	{
		ZEL_LOG_ERROR("No matrix to write into.");
		return;
	}
	double k = preservePhysicalSize ? backingScaleFactor / imageScaleFactor : 1;
	int64_t width = zel::type::saturateToInt64(static_cast<double>(imageWidth) * k);
	int64_t height = zel::type::saturateToInt64(static_cast<double>(imageHeight) * k);
	// Starting from the identity leaves just elements 0, 5, 12 and 13 to be set below.
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), matrix);
	if (viewportWidth <= 0)
	{
		matrix[0] = 0;
		matrix[5] = 0;
		matrix[12] = static_cast<float>(translationX);
		matrix[13] = static_cast<float>(translationY);
		return;
	}
	double v = static_cast<double>(viewportWidth);
	// An image of 100×50 pixels in a viewport 400 wide gives an x scale of 2 · 100 / 400 = 0.5 and
	// a y scale of 50 · 0.5 / 100 = 0.25.
	matrix[0] = static_cast<float>(2.0 * static_cast<double>(width) / v);
	// An image of zero width keeps its height scale instead of dividing 0 by 0.
	matrix[5] = width != 0 ? static_cast<float>(height) * matrix[0] / static_cast<float>(width) : static_cast<float>(2.0 * static_cast<double>(height) / v);
	// Converts −1…1 to pixels, rounds down to a whole pixel and converts back. With a width of
	// 400, a translation of 0.001 lies at pixel 200.2, is cut to 200 and becomes 0.
	matrix[12] = static_cast<float>(std::floor(v * (translationX + 1) / 2) / v * 2 - 1);
	matrix[13] = static_cast<float>(std::floor(v * (translationY + 1) / 2) / v * 2 - 1);
	// One pixel spans 2/v units, so half of one is 1/v. A quad running from −0.5 has its centre on
	// the snapped point, and an odd size would then put its edges in the middle of pixels.
	double halfPixel = 1 / v;
	if (ZelReal_areEqual(firstVertexPosition.x, -0.5) && width % 2 != 0)
		matrix[12] = static_cast<float>(matrix[12] + halfPixel);
	// y is shifted down where x is shifted right. The tests compare the remainder with 0 and not
	// 1, because in C++ a negative odd number leaves −1.
	if (ZelReal_areEqual(firstVertexPosition.y, -0.5) && height % 2 != 0)
		matrix[13] = static_cast<float>(matrix[13] - halfPixel);
	// The corrections for an odd viewport width and an odd viewport height act on y alone and
	// cancel out when both are odd.
	if (viewportWidth % 2 != 0)
		matrix[13] = static_cast<float>(matrix[13] + halfPixel);
	if (viewportHeight % 2 != 0)
		matrix[13] = static_cast<float>(matrix[13] - halfPixel);
}

extern "C" bool ZelTransform_isIdentity(ZelTransform t)
{
	if (!isBelowTolerance(t.translation.x) || !isBelowTolerance(t.translation.y) || !isBelowTolerance(t.translation.z) ||
		!isBelowTolerance(t.scale.x - 1.0) || !isBelowTolerance(t.scale.y - 1.0) || !isBelowTolerance(t.scale.z - 1.0))
		return false;
	switch (t.rotationKind)
	{
	case ZelTransformRotationKind_Euler:
		// The angles themselves are compared, so a full turn of 2π is not reported as the identity
		// although it moves nothing.
		return isBelowTolerance(t.eulerRotation.x) && isBelowTolerance(t.eulerRotation.y) && isBelowTolerance(t.eulerRotation.z);
	case ZelTransformRotationKind_Quaternion:
		// w may be near 1 or −1, since q and −q stand for the same rotation.
		return isBelowTolerance(t.quaternionRotation.x) && isBelowTolerance(t.quaternionRotation.y) && isBelowTolerance(t.quaternionRotation.z) &&
			   (isBelowTolerance(t.quaternionRotation.w - 1.0) || isBelowTolerance(t.quaternionRotation.w + 1.0));
	case ZelTransformRotationKind_Target:
	{
		// Looking somewhere is the identity only when the rotation it gives is.
		static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
		for (int i = 0; i < 9; ++i)
			if (!isBelowTolerance(static_cast<double>(t.rotationMatrix[i]) - identity[i]))
				return false;
		return true;
	}
	default:
		return false;
	}
}

// When several rotations are present, "target" wins over "quaternionRotation", which wins over
// "eulerRotation". The members looked up are borrowed from json and must not be released here.
extern "C" ZelTransform ZelTransform_makeFromJson(json_object *json)
{
	ZelTransform t = ZelTransform_makeIdentity();
	if (!json || !json_object_is_type(json, json_type_object))
		return t;
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "target", &member))
	{
		ZelPoint3d target = readPoint3(member);
		json_object *translation = nullptr, *up = nullptr;
		ZelPoint3d position = json_object_object_get_ex(json, "translation", &translation) ? readPoint3(translation) : point3(0, 0, 0);
		ZelPoint3d upDirection = json_object_object_get_ex(json, "upDirection", &up) ? readPoint3(up) : point3(0, 1, 0);
		// Returns at once, so a "scale" beside a "target" is ignored and stays 1.
		return ZelTransform_makeFromTarget(position, target, upDirection);
	}
	if (json_object_object_get_ex(json, "quaternionRotation", &member))
	{
		ZelPoint4d q{static_cast<float>(arrayElement(member, 0)), static_cast<float>(arrayElement(member, 1)), static_cast<float>(arrayElement(member, 2)),
					 static_cast<float>(arrayElement(member, 3))};
		// Assigning t replaces the whole transform, scale included, so translation and scale have
		// to be read after this. An object with neither rotation keeps the identity's scale:
		// {"translation":[1,2,3]} moves without shrinking.
		t = ZelTransform_makeQuaternion(point3(0, 0, 0), q, point3(0, 0, 0));
	}
	else if (json_object_object_get_ex(json, "eulerRotation", &member))
		t = ZelTransform_makeEuler(point3(0, 0, 0), readPoint3(member), point3(0, 0, 0));
	if (json_object_object_get_ex(json, "translation", &member))
		t.translation = readPoint3(member);
	if (json_object_object_get_ex(json, "scale", &member))
		t.scale = readPoint3(member);
	return t;
}

extern "C" json_object *ZelTransform_getJson(ZelTransform t)
{
	// Everything within the tolerance collapses to this string, so a target transform that happens
	// to be the identity reads back as the Euler kind with exact values. The caller owns the
	// returned object in either case.
	if (ZelTransform_isIdentity(t))
		return json_object_new_string("identity");
	json_object *json = json_object_new_object();
	json_object_object_add(json, "translation", writePoint3(t.translation));
	switch (t.rotationKind)
	{
	case ZelTransformRotationKind_Quaternion:
	{
		const float q[] = {t.quaternionRotation.x, t.quaternionRotation.y, t.quaternionRotation.z, t.quaternionRotation.w};
		json_object_object_add(json, "quaternionRotation", writeArray(q, 4));
		break;
	}
	case ZelTransformRotationKind_Target:
		json_object_object_add(json, "target", writePoint3(t.target));
		json_object_object_add(json, "upDirection", writePoint3(t.upDirection));
		break;
	default:
		json_object_object_add(json, "eulerRotation", writePoint3(t.eulerRotation));
		break;
	}
	// A target transform's scale is left out because ZelTransform_makeFromJson would not read it.
	if (t.rotationKind != ZelTransformRotationKind_Target)
		json_object_object_add(json, "scale", writePoint3(t.scale));
	return json;
}

ZEL_TYPE_DEFINE_GET_STRING(ZelTransform)

extern "C" char *ZelTransform_getSummary(ZelTransform t)
{
	if (ZelTransform_isIdentity(t))
		return zel::type::copyText("Identity transform (no change)");
	// Variadic arguments must match their format, and %g takes a double.
	auto d = [](float value) { return static_cast<double>(value); };
	if (t.rotationKind == ZelTransformRotationKind_Target)
		return zel::type::formatText("<div>Position (%g, %g, %g)</div>\n<div>Target (%g, %g, %g)</div>\n<div>Up (%g, %g, %g)</div>", d(t.translation.x),
									 d(t.translation.y), d(t.translation.z), d(t.target.x), d(t.target.y), d(t.target.z), d(t.upDirection.x),
									 d(t.upDirection.y), d(t.upDirection.z));
	char *rotation;
	if (t.rotationKind == ZelTransformRotationKind_Quaternion)
		rotation = zel::type::formatText("(%g, %g, %g, %g) Quaternion", d(t.quaternionRotation.x), d(t.quaternionRotation.y), d(t.quaternionRotation.z),
										 d(t.quaternionRotation.w));
	else
	{
		const float degreesPerRadian = 57.29578f;
		// The two escaped bytes are the UTF-8 degree sign. An angle of 1.5708 radians is shown as
		// about 90.
		rotation = zel::type::formatText("(%g\xC2\xB0, %g\xC2\xB0, %g\xC2\xB0) Euler", d(t.eulerRotation.x * degreesPerRadian),
										 d(t.eulerRotation.y * degreesPerRadian), d(t.eulerRotation.z * degreesPerRadian));
	}
	char *summary = zel::type::formatText("<div>Translation (%g, %g, %g)</div>\n<div>Rotation %s</div>\n<div>Scale (%g, %g, %g)</div>", d(t.translation.x),
										  d(t.translation.y), d(t.translation.z), rotation, d(t.scale.x), d(t.scale.y), d(t.scale.z));
	// The rotation text is an intermediate string and may be freed only after it has been
	// formatted into the summary, which the caller frees.
	free(rotation);
	return summary;
}

// A transform is a plain value that owns no memory, so there is nothing to count here or in the
// release below.
extern "C" void ZelTransform_retain(ZelTransform)
{
}

extern "C" void ZelTransform_release(ZelTransform)
{
}
