// Transforms: matrices, inverses, composition, rotation conversions, target
// and billboard matrices, and the JSON forms and summaries of 3D and 2D transforms.

#include "ZelTransform.h"
#include "ZelTransform2d.h"

#include "LogCapture.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

const float pi = 3.14159265358979f;

ZelPoint3d p3(float x, float y, float z)
{
	return ZelPoint3d_make(x, y, z);
}

void expectPointNear(ZelPoint3d actual, float x, float y, float z, float tolerance = 1e-5f)
{
	EXPECT_NEAR(actual.x, x, tolerance);
	EXPECT_NEAR(actual.y, y, tolerance);
	EXPECT_NEAR(actual.z, z, tolerance);
}

void expectMatrixNear(const float *actual, const float *expected, float tolerance = 1e-5f)
{
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

void expectSameRotation(ZelTransform a, ZelTransform b, float tolerance = 1e-5f)
{
	for (int i = 0; i < 9; ++i)
		EXPECT_NEAR(a.rotationMatrix[i], b.rotationMatrix[i], tolerance) << "element " << i;
}

ZelTransform throughJson(ZelTransform t)
{
	json_object *json = ZelTransform_getJson(t);
	ZelTransform back = ZelTransform_makeFromJson(json);
	json_object_put(json);
	return back;
}

TEST(ZelTransformMatrix, ScaleRotationTranslation)
{
	ZelTransform t = ZelTransform_makeEuler(p3(1, 2, 3), p3(0, 0, pi / 2), p3(2, 1, 1));
	float m[16];
	ZelTransform_getMatrix(t, m);
	const float expected[16] = {0, 2, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
	expectMatrixNear(m, expected);
	expectPointNear(ZelTransform_transform_ZelPoint3d(t, p3(1, 0, 0)), 1, 4, 3);
	ZelPoint2d flat = ZelTransform_transform_ZelPoint2d(t, ZelPoint2d_make(0, 1));
	EXPECT_NEAR(flat.x, 0, 1e-5);
	EXPECT_NEAR(flat.y, 2, 1e-5);

	ZelTransform identity = ZelTransform_makeIdentity();
	ZelTransform_getMatrix(identity, m);
	const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	expectMatrixNear(m, unit, 0);
	EXPECT_TRUE(ZelTransform_isIdentity(identity));
	EXPECT_EQ(ZelTransform_getMatrix4x4Translation(m).x, 0);
	float copy[16];
	ZelTransform_copyMatrix4x4(m, copy);
	expectMatrixNear(copy, unit, 0);
}

TEST(ZelTransformMatrix, InverseUndoesTheMatrix)
{
	float m[16], inverse[16];
	ZelTransform_getMatrix(ZelTransform_makeEuler(p3(1, 2, 3), p3(0, 0, pi / 2), p3(2, 2, 2)), m);
	ZelTransform_invertMatrix4x4(m, inverse);
	expectPointNear(ZelTransform_transformPoint(inverse, p3(1, 2, 3)), 0, 0, 0);
	expectPointNear(ZelTransform_transformPoint(inverse, p3(1, 4, 3)), 1, 0, 0);

	// Random placements without shear: inverse · M is the identity.
	const float unit[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	for (int i = 0; i < 20; ++i)
	{
		ZelTransform t = ZelTransform_makeEuler(ZelPoint3d_random(p3(-5, -5, -5), p3(5, 5, 5)), ZelPoint3d_random(p3(-3, -3, -3), p3(3, 3, 3)),
												ZelPoint3d_random(p3(0.2f, 0.2f, 0.2f), p3(4, 4, 4)));
		float product[16];
		ZelTransform_getMatrix(t, m);
		ZelTransform_invertMatrix4x4(m, inverse);
		ZelTransform_multiplyMatrices4x4(m, inverse, product);
		expectMatrixNear(product, unit, 1e-4f);
	}

	// A zero-length axis gives 0 for its inverse scale, not an infinity; in place works.
	ZelTransform_getMatrix(ZelTransform_makeEuler(p3(0, 0, 0), p3(0, 0, 0), p3(0, 2, 1)), m);
	ZelTransform_invertMatrix4x4(m, m);
	for (int i = 0; i < 16; ++i)
		EXPECT_TRUE(std::isfinite(m[i])) << i;
	EXPECT_EQ(m[0], 0);
	EXPECT_FLOAT_EQ(m[5], 0.5f);
}

TEST(ZelTransformMatrix, CompositeAndDecomposition)
{
	ZelTransform moved = ZelTransform_makeEuler(p3(1, 0, 0), p3(0, 0, 0), p3(1, 1, 1));
	ZelTransform turned = ZelTransform_makeEuler(p3(0, 0, 0), p3(0, 0, pi / 2), p3(1, 1, 1));
	ZelTransform both = ZelTransform_composite(moved, turned);
	EXPECT_EQ(both.rotationKind, ZelTransformRotationKind_Quaternion);
	expectPointNear(both.translation, 0, 1, 0);
	EXPECT_NEAR(both.quaternionRotation.x, 0, 1e-5);
	EXPECT_NEAR(both.quaternionRotation.z, 0.7071068f, 1e-5);
	EXPECT_NEAR(both.quaternionRotation.w, 0.7071068f, 1e-5);

	// Composition agrees with the matrix product for arbitrary placements.
	ZelTransform a = ZelTransform_makeEuler(p3(1, -2, 0.5f), p3(0.3f, -0.7f, 1.1f), p3(2, 1, 0.5f));
	ZelTransform b = ZelTransform_makeQuaternion(p3(-1, 0, 4), ZelPoint4d_make(0.2f, 0.5f, -0.1f, 0.8f), p3(1, 1, 1));
	float ma[16], mb[16], product[16], composed[16];
	ZelTransform_getMatrix(a, ma);
	ZelTransform_getMatrix(b, mb);
	ZelTransform_multiplyMatrices4x4(ma, mb, product);
	ZelTransform_getMatrix(ZelTransform_composite(a, b), composed);
	expectMatrixNear(composed, product, 1e-4f);

	float unit[16];
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), unit);
	ZelTransform fromUnit = ZelTransform_makeFromMatrix4x4(unit);
	EXPECT_TRUE(ZelPoint3d_areEqual(fromUnit.scale, p3(1, 1, 1)));
	EXPECT_TRUE(ZelPoint4d_areEqual(fromUnit.quaternionRotation, ZelPoint4d_make(0, 0, 0, 1)));
	EXPECT_TRUE(ZelTransform_isIdentity(fromUnit));
	unit[0] = 0;
	EXPECT_TRUE(std::isnan(ZelTransform_makeFromMatrix4x4(unit).rotationMatrix[1]));
}

TEST(ZelTransformRotation, ConversionsBetweenForms)
{
	EXPECT_TRUE(ZelPoint3d_areEqual(ZelTransform_getDirection(ZelTransform_makeIdentity()), p3(1, 0, 0)));
	expectPointNear(ZelTransform_getDirection(ZelTransform_makeEuler(p3(5, 5, 5), p3(0, 0, pi / 2), p3(3, 3, 3))), 0, 1, 0);
	expectPointNear(ZelTransform_getDirection(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 0.7071068f, 0.7071068f), p3(1, 1, 1))), 0, 1, 0);

	ZelTransform q2 = ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 0, 2), p3(1, 1, 1));
	EXPECT_TRUE(ZelPoint4d_areEqual(q2.quaternionRotation, ZelPoint4d_make(0, 0, 0, 1)));
	EXPECT_TRUE(std::isnan(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 0, 0), p3(1, 1, 1)).quaternionRotation.w));

	// Euler → quaternion → Euler describes the same rotation; at gimbal lock the
	// asin argument is limited, so the middle angle stays a number.
	const ZelPoint3d angles[] = {p3(0, pi / 2, 0), p3(0.3f, -0.4f, 2.5f), p3(-2, 1, 0.1f), p3(1, -1.2f, -3)};
	for (ZelPoint3d e : angles)
	{
		ZelPoint4d q = ZelTransform_quaternionFromEuler(e);
		ZelPoint3d back = ZelTransform_eulerFromQuaternion(q);
		EXPECT_FALSE(std::isnan(back.y));
		expectSameRotation(ZelTransform_makeEuler(p3(0, 0, 0), e, p3(1, 1, 1)), ZelTransform_makeEuler(p3(0, 0, 0), back, p3(1, 1, 1)), 1e-3f);
		expectSameRotation(ZelTransform_makeEuler(p3(0, 0, 0), e, p3(1, 1, 1)), ZelTransform_makeQuaternion(p3(0, 0, 0), q, p3(1, 1, 1)));
		ZelTransform euler = ZelTransform_makeEuler(p3(0, 0, 0), e, p3(1, 1, 1));
		ZelPoint4d fromMatrix = ZelTransform_quaternionFromMatrix(euler.rotationMatrix);
		expectSameRotation(euler, ZelTransform_makeQuaternion(p3(0, 0, 0), fromMatrix, p3(1, 1, 1)));
	}
	EXPECT_NEAR(ZelTransform_eulerFromQuaternion(ZelTransform_quaternionFromEuler(p3(0, pi / 2, 0))).y, pi / 2, 1e-6);

	// The basis vectors are the rows of the rotation matrix: a quarter turn about z.
	ZelPoint4d basis = ZelTransform_quaternionFromBasis(p3(0, -1, 0), p3(1, 0, 0), p3(0, 0, 1));
	EXPECT_NEAR(basis.z, 0.7071068f, 1e-6);
	EXPECT_NEAR(basis.w, 0.7071068f, 1e-6);

	ZelTransform2d flat = ZelTransform_get2d(ZelTransform_makeEuler(p3(1, 2, 3), p3(0, 0, 0.5f), p3(4, 5, 6)));
	EXPECT_EQ(flat.translation.x, 1);
	EXPECT_NEAR(flat.rotation, 0.5, 1e-7);
	EXPECT_EQ(flat.scale.y, 5);
}

TEST(ZelTransformRotation, TargetTransforms)
{
	ZelTransform viewer = ZelTransform_makeFromTarget(p3(0, 0, 5), p3(0, 0, 0), p3(0, 1, 0));
	expectSameRotation(viewer, ZelTransform_makeIdentity());
	EXPECT_EQ(viewer.rotationKind, ZelTransformRotationKind_Target);
	EXPECT_TRUE(ZelPoint3d_areEqual(viewer.scale, p3(1, 1, 1)));
	// The −z axis looks at the target.
	ZelTransform side = ZelTransform_makeFromTarget(p3(0, 0, 0), p3(1, 0, 0), p3(0, 1, 0));
	expectPointNear(ZelTransform_transform_ZelPoint3d(side, p3(0, 0, -1)), 1, 0, 0);
	expectPointNear(ZelTransform_getDirection(side), 0, 0, 1);
	expectSameRotation(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelTransform_getQuaternion(side), p3(1, 1, 1)), side);
	EXPECT_TRUE(std::isnan(ZelTransform_makeFromTarget(p3(1, 1, 1), p3(1, 1, 1), p3(0, 1, 0)).rotationMatrix[8]));
	EXPECT_TRUE(std::isnan(ZelTransform_makeFromTarget(p3(0, 5, 0), p3(0, 0, 0), p3(0, 1, 0)).rotationMatrix[0]));
}

TEST(ZelTransformGeometry, RectanglesAndBillboards)
{
	float m[16];
	ZelTransform_getMatrix(ZelTransform_makeEuler(p3(10, 0, 0), p3(0, 0, pi / 2), p3(2, 1, 1)), m);
	ZelRectangle r = ZelTransform_transformRectangle(m, ZelRectangle_make(1, 0, 2, 4));
	EXPECT_NEAR(r.center.x, 10, 1e-5);
	EXPECT_NEAR(r.center.y, 2, 1e-5);
	EXPECT_NEAR(r.size.x, 4, 1e-5);
	EXPECT_NEAR(r.size.y, 4, 1e-5);

	struct Case
	{
		ZelInteger width, height, viewportWidth, viewportHeight;
		bool preserve;
		double imageScale, backingScale, tx, ty;
		float m0, m5, m12, m13;
	} cases[] = {
		{100, 50, 200, 100, false, 1, 1, 0, 0, 1, 0.5f, 0, 0},
		{101, 50, 200, 100, false, 1, 1, 0, 0, 1.01f, 0.5f, 0.005f, 0},
		{100, 51, 200, 100, false, 1, 1, 0, 0, 1, 0.51f, 0, -0.005f},
		{100, 50, 201, 101, false, 1, 1, 0, 0, 200 / 201.f, 100 / 201.f, -1 / 201.f, -1 / 201.f},
		{100, 50, 200, 100, true, 2, 1, 0, 0, 0.5f, 0.25f, 0, -0.005f},
		{100, 50, 200, 100, false, 1, 1, 0.0025, 0.5, 1, 0.5f, 0, 0.5f},
		{100, 50, 0, 100, false, 1, 1, 0.3, -0.2, 0, 0, 0.3f, -0.2f},
		{0, 50, 200, 100, false, 1, 1, 0, 0, 0, 0.5f, 0, 0},
	};
	for (const Case &c : cases)
	{
		ZelTransform_getBillboardMatrix(c.width, c.height, c.imageScale, c.preserve, c.tx, c.ty, c.viewportWidth, c.viewportHeight, c.backingScale,
										ZelPoint2d_make(-0.5f, -0.5f), m);
		std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.viewportWidth);
		EXPECT_NEAR(m[0], c.m0, 1e-6) << label;
		EXPECT_NEAR(m[5], c.m5, 1e-6) << label;
		EXPECT_NEAR(m[12], c.m12, 1e-6) << label;
		EXPECT_NEAR(m[13], c.m13, 1e-6) << label;
		EXPECT_EQ(m[15], 1) << label;
	}
	// No half-pixel move when the quad does not start at −0.5.
	ZelTransform_getBillboardMatrix(101, 50, 1, false, 0, 0, 200, 100, 1, ZelPoint2d_make(0, 0), m);
	EXPECT_EQ(m[12], 0);
	// An image scale of 0 with physical size kept saturates instead of overflowing.
	ZelTransform_getBillboardMatrix(100, 50, 0, true, 0, 0, 200, 100, 1, ZelPoint2d_make(0, 0), m);
	EXPECT_TRUE(std::isfinite(m[0]));
}

TEST(ZelTransformJson, ReadsEveryForm)
{
	ZelTransform moved = readJson("{\"translation\": [1, 2, 3]}", ZelTransform_makeFromJson);
	EXPECT_TRUE(ZelPoint3d_areEqual(moved.translation, p3(1, 2, 3)));
	EXPECT_TRUE(ZelPoint3d_areEqual(moved.scale, p3(1, 1, 1)));
	expectSameRotation(moved, ZelTransform_makeIdentity(), 0);

	ZelTransform euler = readJson("{\"eulerRotation\": [0, 0, 1]}", ZelTransform_makeFromJson);
	EXPECT_EQ(euler.rotationKind, ZelTransformRotationKind_Euler);
	EXPECT_TRUE(ZelPoint3d_areEqual(euler.scale, p3(0, 0, 0)));
	EXPECT_EQ(euler.eulerRotation.z, 1);

	ZelTransform quaternion = readJson("{\"quaternionRotation\": [0, 0, 0, 3], \"scale\": [1, 2, 3]}", ZelTransform_makeFromJson);
	EXPECT_EQ(quaternion.rotationKind, ZelTransformRotationKind_Quaternion);
	EXPECT_TRUE(ZelPoint4d_areEqual(quaternion.quaternionRotation, ZelPoint4d_make(0, 0, 0, 1)));
	EXPECT_TRUE(ZelPoint3d_areEqual(quaternion.scale, p3(1, 2, 3)));

	ZelTransform target = readJson("{\"target\": [0, 0, 0], \"translation\": [0, 0, 5], \"scale\": [9, 9, 9]}", ZelTransform_makeFromJson);
	EXPECT_EQ(target.rotationKind, ZelTransformRotationKind_Target);
	EXPECT_TRUE(ZelPoint3d_areEqual(target.upDirection, p3(0, 1, 0)));
	EXPECT_TRUE(ZelPoint3d_areEqual(target.scale, p3(1, 1, 1)));
	EXPECT_TRUE(ZelPoint3d_areEqual(target.translation, p3(0, 0, 5)));

	for (const char *text : {"\"identity\"", "7", "null", "[1, 2, 3]", "{}", "{\"translation\": \"1, 2, 3\"}", "{\"target\": 5}"})
	{
		ZelTransform t = readJson(text, ZelTransform_makeFromJson);
		EXPECT_TRUE(ZelTransform_isIdentity(t) || t.rotationKind == ZelTransformRotationKind_Target) << text;
		EXPECT_TRUE(ZelPoint3d_areEqual(t.translation, p3(0, 0, 0))) << text;
	}
	EXPECT_TRUE(ZelTransform_isIdentity(ZelTransform_makeFromJson(nullptr)));
}

TEST(ZelTransformJson, WritesAndRoundTrips)
{
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeIdentity())), "\"identity\"");
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeEuler(p3(0.000001f, 0, 0), p3(0, 0, 0), p3(1, 1, 1)))), "\"identity\"");
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeEuler(p3(1e-8f, 2, 0), p3(0, 0, 0.5f), p3(1, 1, 1)))),
			  "{\"translation\":[0.0,2.0,0.0],\"eulerRotation\":[0.0,0.0,0.5],\"scale\":[1.0,1.0,1.0]}");
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeFromTarget(p3(0, 0, 5), p3(0, 0, 0), p3(0, 1, 0)))),
			  "{\"translation\":[0.0,0.0,5.0],\"target\":[0.0,0.0,0.0],\"upDirection\":[0.0,1.0,0.0]}");
	EXPECT_TRUE(ZelTransform_isIdentity(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 0, -1), p3(1, 1, 1))));
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 3.3e34f, 0, 0), p3(1, 1, 1)))),
			  "{\"translation\":[0.0,0.0,0.0],\"quaternionRotation\":[0.0,1.0,0.0,0.0],\"scale\":[1.0,1.0,1.0]}");
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 3e-30f, 4e-30f), p3(1, 1, 1)))),
			  "{\"translation\":[0.0,0.0,0.0],\"quaternionRotation\":[0.0,0.0,0.60000002384185791,0.80000001192092896],\"scale\":[1.0,1.0,1.0]}");
	// Infinite along some axes: along those alone, as the finite ones vanish beside them (not NaN along them).
	EXPECT_EQ(takeText(ZelTransform_getString(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, INFINITY, 0.03f, 0), p3(1, 1, 1)))),
			  "{\"translation\":[0.0,0.0,0.0],\"quaternionRotation\":[0.0,1.0,0.0,0.0],\"scale\":[1.0,1.0,1.0]}");
	ZelPoint4d two = ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(-INFINITY, 2, 0, INFINITY), p3(1, 1, 1)).quaternionRotation;
	EXPECT_FLOAT_EQ(two.x, -std::sqrt(0.5f));
	EXPECT_EQ(two.y, 0);
	EXPECT_EQ(two.z, 0);
	EXPECT_FLOAT_EQ(two.w, std::sqrt(0.5f));

	const ZelTransform transforms[] = {
		ZelTransform_makeEuler(p3(1, 2, 3), p3(0.1f, 0.2f, 0.3f), p3(1, 2, 0.5f)),
		ZelTransform_makeQuaternion(p3(-1, 0, 2), ZelPoint4d_make(0.1f, 0.7f, 0, 0.7f), p3(2, 2, 2)),
		// Normalised in single precision to a length just off 1: normalising it again would move its last bits.
		ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(1, 0, 0, 3), p3(1, 2, 3)),
		// Lengths whose square overflows and underflows in single precision (they would become 0 and infinite).
		ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 3.3e34f, 0, 0), p3(1, 1, 1)),
		ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 3e-30f, 4e-30f), p3(1, 1, 1)),
		// Infinite components (a number too large for a float in the text), alone and beside finite ones.
		ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, INFINITY, 0.03f, 0), p3(1, 1, 1)),
		ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(-INFINITY, 2, 0, INFINITY), p3(1, 1, 1)),
		ZelTransform_makeFromTarget(p3(1, 1, 5), p3(0, 0, 0), p3(0, 1, 0)),
		ZelTransform_makeFromTarget(p3(0, 0, 0), p3(0, 0, -3), p3(1, 1, 0)),
	};
	for (const ZelTransform &t : transforms)
	{
		ZelTransform back = throughJson(t);
		EXPECT_EQ(takeText(ZelTransform_getString(back)), takeText(ZelTransform_getString(t))) << "the text reads back to itself";
		EXPECT_EQ(back.rotationKind, t.rotationKind);
		float m[16], mb[16];
		ZelTransform_getMatrix(t, m);
		ZelTransform_getMatrix(back, mb);
		expectMatrixNear(mb, m);
		char *summary = ZelTransform_getSummary(t);
		char *summaryBack = ZelTransform_getSummary(back);
		EXPECT_STREQ(summary, summaryBack);
		free(summary);
		free(summaryBack);
	}
}

TEST(ZelTransformJson, TargetAtTheOriginKeepsItsRotation)
{
	// Looking at (1, 0, 0) from the origin turns the object a quarter about y:
	// it is no identity, and JSON keeps the target and the up direction.
	ZelTransform side = ZelTransform_makeFromTarget(p3(0, 0, 0), p3(1, 0, 0), p3(0, 0, 1));
	EXPECT_FALSE(ZelTransform_isIdentity(side));
	EXPECT_EQ(takeText(ZelTransform_getString(side)), "{\"translation\":[0.0,0.0,0.0],\"target\":[1.0,0.0,0.0],\"upDirection\":[0.0,0.0,1.0]}");
	ZelTransform back = throughJson(side);
	EXPECT_EQ(back.rotationKind, ZelTransformRotationKind_Target);
	EXPECT_TRUE(ZelPoint3d_areEqual(back.upDirection, p3(0, 0, 1)));
	expectSameRotation(back, side, 0);
	EXPECT_EQ(takeText(ZelTransform_getSummary(side)), "<div>Position (0, 0, 0)</div>\n<div>Target (1, 0, 0)</div>\n<div>Up (0, 0, 1)</div>");
	// A target straight ahead along −z with y up really is the identity.
	ZelTransform ahead = ZelTransform_makeFromTarget(p3(0, 0, 0), p3(0, 0, -2), p3(0, 3, 0));
	EXPECT_TRUE(ZelTransform_isIdentity(ahead));
	EXPECT_EQ(takeText(ZelTransform_getString(ahead)), "\"identity\"");
}

TEST(ZelTransformSummary, DescribesEachKind)
{
	EXPECT_EQ(takeText(ZelTransform_getSummary(ZelTransform_makeIdentity())), "Identity transform (no change)");
	EXPECT_EQ(takeText(ZelTransform_getSummary(ZelTransform_makeEuler(p3(1, 2, 3), p3(0, 0, pi / 2), p3(2, 1, 1)))),
			  "<div>Translation (1, 2, 3)</div>\n<div>Rotation (0\xC2\xB0, 0\xC2\xB0, 90\xC2\xB0) Euler</div>\n<div>Scale (2, 1, 1)</div>");
	EXPECT_EQ(takeText(ZelTransform_getSummary(ZelTransform_makeQuaternion(p3(0, 0, 0), ZelPoint4d_make(0, 0, 0, 1), p3(1, 1, 2)))),
			  "<div>Translation (0, 0, 0)</div>\n<div>Rotation (0, 0, 0, 1) Quaternion</div>\n<div>Scale (1, 1, 2)</div>");
	EXPECT_NE(std::string(ZelTransform2d__moduleDetails).find("\"ZelTransform\", ]"), std::string::npos);
}

TEST(ZelTransform2d, JsonSummaryAndPoints)
{
	ZelTransform2d identity = ZelTransform2d_makeIdentity();
	EXPECT_EQ(takeText(ZelTransform2d_getString(identity)), "\"identity\"");
	EXPECT_EQ(takeText(ZelTransform2d_getSummary(identity)), "identity transform (no change)");
	ZelTransform2d turned = ZelTransform2d_make(ZelPoint2d_make(0, 0), 3.141592653589793, ZelPoint2d_make(1, 1));
	EXPECT_EQ(takeText(ZelTransform2d_getSummary(turned)), "<div>translation (0, 0)</div>\n<div>rotation 180\xC2\xB0</div>\n<div>scale (1, 1)</div>");

	ZelTransform2d t = ZelTransform2d_make(ZelPoint2d_make(1, -2), 0.25, ZelPoint2d_make(3, 1e-8f));
	EXPECT_EQ(takeText(ZelTransform2d_getString(t)), "{\"translation\":[1.0,-2.0],\"rotation\":0.25,\"scale\":[3.0,9.9999999392252903e-09]}");
	ZelTransform2d back = readJson(takeText(ZelTransform2d_getString(t)).c_str(), ZelTransform2d_makeFromJson);
	EXPECT_EQ(back.rotation, 0.25);
	EXPECT_EQ(back.scale.y, 1e-8f);
	EXPECT_EQ(back.translation.y, -2);

	ZelTransform2d partial = readJson("{\"rotation\": 1, \"scale\": [2]}", ZelTransform2d_makeFromJson);
	EXPECT_EQ(partial.rotation, 1);
	EXPECT_EQ(partial.scale.x, 2);
	EXPECT_EQ(partial.scale.y, 0);
	EXPECT_EQ(partial.translation.x, 0);
	for (const char *text : {"\"identity\"", "3", "null", "{\"translation\": 4}"})
		EXPECT_TRUE(ZelTransform2d_isIdentity(readJson(text, ZelTransform2d_makeFromJson))) << text;

	ZelTransform2d place = ZelTransform2d_make(ZelPoint2d_make(1, 1), 3.141592653589793 / 2, ZelPoint2d_make(2, 2));
	ZelPoint2d p = ZelTransform2d_transform_ZelPoint2d(place, ZelPoint2d_make(1, 0));
	EXPECT_NEAR(p.x, 1, 1e-5);
	EXPECT_NEAR(p.y, 3, 1e-5);
	expectPointNear(ZelTransform2d_transform_ZelPoint3d(place, p3(0, 1, 7)), -1, 1, 7);
}

TEST(ZelTransformMatrix, MissingMatricesAreLoggedAndLeftAlone)
{
	LogCapture log;
	float m[16] = {};
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), nullptr);
	ZelTransform_invertMatrix4x4(nullptr, m);
	ZelTransform_multiplyMatrices4x4(m, nullptr, m);
	EXPECT_TRUE(ZelTransform_isIdentity(ZelTransform_makeFromMatrix4x4(nullptr)));
	for (float value : m)
		EXPECT_EQ(value, 0);
	EXPECT_EQ(log.lines().size(), 4u);
	EXPECT_TRUE(log.contains("Error: "));
}

}
