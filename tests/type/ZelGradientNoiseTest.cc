// Perlin and simplex noise: invariants, a few values worked out by hand, and
// the point-output variants.

#include "ZelGradientNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// The overloads choose the dimension by argument count. One argument goes in as a double, so an
// int or float is widened; the others take floats, since the points are made from floats.
double perlin(double x)
{
	return ZelGradientNoise_perlin_ZelReal_ZelReal(x);
}
double perlin(float x, float y)
{
	return ZelGradientNoise_perlin_ZelPoint2d_ZelReal(ZelPoint2d_make(x, y));
}
double perlin(float x, float y, float z)
{
	return ZelGradientNoise_perlin_ZelPoint3d_ZelReal(ZelPoint3d_make(x, y, z));
}
double perlin(float x, float y, float z, float w)
{
	return ZelGradientNoise_perlin_ZelPoint4d_ZelReal(ZelPoint4d_make(x, y, z, w));
}
double simplex(double x)
{
	return ZelGradientNoise_simplex_ZelReal_ZelReal(x);
}
double simplex(float x, float y)
{
	return ZelGradientNoise_simplex_ZelPoint2d_ZelReal(ZelPoint2d_make(x, y));
}
double simplex(float x, float y, float z)
{
	return ZelGradientNoise_simplex_ZelPoint3d_ZelReal(ZelPoint3d_make(x, y, z));
}
double simplex(float x, float y, float z, float w)
{
	return ZelGradientNoise_simplex_ZelPoint4d_ZelReal(ZelPoint4d_make(x, y, z, w));
}

TEST(ZelGradientNoise, PerlinIsZeroAtIntegerCoordinates)
{
	for (int a : {-300, -1, 0, 1, 7, 255, 256, 1000})
	{
		float f = static_cast<float>(a);
		// The comparison is exact, with no tolerance; a result of -0.0 would pass too, because it
		// compares equal to 0.
		EXPECT_EQ(perlin(a), 0) << a;
		EXPECT_EQ(perlin(f, f + 3), 0) << a;
		EXPECT_EQ(perlin(f, -f, 2), 0) << a;
		EXPECT_EQ(perlin(f, 5, -f, 11), 0) << a;
		EXPECT_EQ(simplex(a), 0) << a;
	}
	// In more than one dimension simplex is checked at the origin only: its grid is skewed, so
	// integer points are in general not its corners.
	EXPECT_EQ(simplex(0, 0), 0);
	EXPECT_EQ(simplex(0, 0, 0), 0);
	EXPECT_EQ(simplex(0, 0, 0, 0), 0);
}

TEST(ZelGradientNoise, ValuesWorkedOutByHand)
{
	EXPECT_NEAR(perlin(0.5), -0.375, 1e-15);
	EXPECT_NEAR(perlin(3.3), -0.2340029999999998, 1e-12);
	// The inputs of the float overloads here are binary fractions such as 0.25 and 12.75, so no
	// rounding of the coordinates enters the expected values.
	EXPECT_NEAR(perlin(0.5f, 0.25f), -0.07763671875, 1e-12);
	EXPECT_NEAR(perlin(12.75f, -3.5f), -0.262939453125, 1e-12);
	EXPECT_NEAR(simplex(0.5f, 0.25f), -0.6717398808811356, 1e-12);
	EXPECT_NEAR(simplex(-7.25f, 3.5f), 0.8993427003438501, 1e-12);
}

TEST(ZelGradientNoise, PeriodIs256AlongEachAxis)
{
	// Binary fractions again, so that adding 256 is exact in float: 3.25 becomes 259.25 and -17.75
	// becomes 238.25. With 0.3f the sum would lose low bits and the exact comparisons could fail.
	const float x = 3.25f, y = -17.75f, z = 0.5f, w = 100.125f;
	EXPECT_EQ(perlin(x + 256.0), perlin(x));
	EXPECT_EQ(simplex(x + 256.0), simplex(x));
	EXPECT_EQ(perlin(x + 256, y), perlin(x, y));
	EXPECT_EQ(perlin(x, y + 256), perlin(x, y));
	EXPECT_EQ(perlin(x, y, z + 256), perlin(x, y, z));
	EXPECT_EQ(perlin(x + 256, y, z), perlin(x, y, z));
	EXPECT_EQ(perlin(x, y, z, w + 256), perlin(x, y, z, w));
	EXPECT_EQ(perlin(x, y - 256, z, w), perlin(x, y, z, w));
	// A function that gave 0 everywhere would pass the four-dimensional equalities above; this
	// rules that out.
	EXPECT_NE(perlin(x, y, z, w), 0);
}

TEST(ZelGradientNoise, TwoDimensionsAreThreeAtZ0)
{
	for (float x : {0.1f, 2.7f, -5.3f})
		for (float y : {0.9f, -0.4f, 99.5f})
			EXPECT_EQ(perlin(x, y), perlin(x, y, 0)) << x << "," << y;
}

TEST(ZelGradientNoise, FourDimensionalPerlinIsContinuousAcrossCells)
{
	// The floats directly next to 1 on either side put the two samples in neighbouring cells,
	// almost at the same point, so a jump at the border would show as a difference.
	const float below = std::nextafter(1.0f, 0.0f), above = std::nextafter(1.0f, 2.0f);
	const float y = 0.3f, z = 0.6f, w = 0.8f, x = 0.45f;
	EXPECT_NEAR(perlin(below, y, z, w), perlin(above, y, z, w), 1e-5);
	EXPECT_NEAR(perlin(x, below, z, w), perlin(x, above, z, w), 1e-5);
	EXPECT_NEAR(perlin(x, y, below, w), perlin(x, y, above, w), 1e-5);
	EXPECT_NEAR(perlin(x, y, z, below), perlin(x, y, z, above), 1e-5);
}

TEST(ZelGradientNoise, StaysInARangeAndVaries)
{
	double minimum = 1e9, maximum = -1e9;
	for (int i = 0; i < 2000; ++i)
	{
		// The steps are uneven, so samples fall between grid points, and both signs occur. a runs
		// from -50 to about 296 and so also passes 256.
		float a = i * 0.173f - 50, b = i * 0.071f + 3, c = i * -0.029f, d = i * 0.311f;
		for (double v : {perlin(a), perlin(a, b), perlin(a, b, c), perlin(a, b, c, d), simplex(a), simplex(a, b),
						 simplex(a, b, c), simplex(a, b, c, d)})
		{
			// This must come before the minimum and maximum: fmin and fmax skip a NaN, which would
			// then go unnoticed.
			ASSERT_TRUE(std::isfinite(v));
			minimum = std::fmin(minimum, v);
			maximum = std::fmax(maximum, v);
		}
	}
	EXPECT_GT(maximum, 0.3);
	EXPECT_LT(minimum, -0.3);
	EXPECT_LE(maximum, 2.0);
	EXPECT_GE(minimum, -2.0);
}

TEST(ZelGradientNoise, PointOutputsAreShiftedSamples)
{
	const double x = 1.375;
	ZelPoint2d r2 = ZelGradientNoise_perlin_ZelReal_ZelPoint2d(x);
	EXPECT_EQ(r2.x, static_cast<float>(perlin(x)));
	// With two outputs the second sample lies at x + 1. With four, the first lies at x - 1 and the
	// last at x + 2.
	EXPECT_EQ(r2.y, static_cast<float>(perlin(x + 1)));
	ZelPoint4d r4 = ZelGradientNoise_simplex_ZelReal_ZelPoint4d(x);
	EXPECT_EQ(r4.x, static_cast<float>(simplex(x - 1)));
	EXPECT_EQ(r4.w, static_cast<float>(simplex(x + 2)));

	ZelPoint2d origin = ZelGradientNoise_perlin_ZelPoint2d_ZelPoint2d(ZelPoint2d_make(0, 0));
	EXPECT_EQ(origin.x, 0);
	EXPECT_EQ(origin.y, 0);
	ZelPoint2d p = ZelPoint2d_make(0.3f, 1.7f);
	ZelPoint2d pp = ZelGradientNoise_perlin_ZelPoint2d_ZelPoint2d(p);
	EXPECT_EQ(pp.x, static_cast<float>(perlin(0.3f, 1.7f)));
	// For a point input with two outputs, the second is the noise at the negated point, not at a
	// shifted one.
	EXPECT_EQ(pp.y, static_cast<float>(perlin(-0.3f, -1.7f)));

	ZelPoint3d q = ZelPoint3d_make(0.3f, 1.7f, 2.2f);
	ZelPoint3d q3 = ZelGradientNoise_simplex_ZelPoint3d_ZelPoint3d(q);
	EXPECT_EQ(q3.x, static_cast<float>(simplex(0.3f - 1, 1.7f - 1, 2.2f - 1)));
	EXPECT_EQ(q3.y, static_cast<float>(simplex(0.3f, 1.7f, 2.2f)));
	EXPECT_EQ(q3.z, static_cast<float>(simplex(0.3f + 1, 1.7f + 1, 2.2f + 1)));

	ZelPoint4d s = ZelPoint4d_make(0.3f, 1.7f, 2.2f, -0.6f);
	ZelPoint4d s4 = ZelGradientNoise_perlin_ZelPoint4d_ZelPoint4d(s);
	EXPECT_EQ(s4.w, static_cast<float>(perlin(0.3f + 2, 1.7f + 2, 2.2f + 2, -0.6f + 2)));
	ZelPoint2d s2 = ZelGradientNoise_simplex_ZelPoint4d_ZelPoint2d(s);
	EXPECT_EQ(s2.y, static_cast<float>(simplex(-0.3f, -1.7f, -2.2f, 0.6f)));
}

TEST(ZelGradientNoise, DeterministicAndSafeForAnyInput)
{
	for (double v : {0.123, -7777.5, 1e30, -1e30})
	{
		double a = simplex(v), b = simplex(v);
		// The bytes are compared because a NaN result would not equal itself under ==, even if
		// both calls gave the same one.
		EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
		float f = static_cast<float>(v);
		double c = simplex(f, f * 0.5f, 3, f), d = simplex(f, f * 0.5f, 3, f);
		EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
	}
	// No coordinate reads outside the tables: NaN and infinities give some value.
	for (double v : {double(NAN), double(INFINITY), -double(INFINITY)})
	{
		float f = static_cast<float>(v);
		// The results are dropped: the test only asks that these calls return.
		perlin(v), perlin(f, 1, 2, 3), simplex(v), simplex(f, 1), simplex(1, f, 2), simplex(f, f, f, f);
		SUCCEED();
	}
}

}
