#pragma once
/**
 * Gradient noise: improved Perlin noise and simplex noise in one to four
 * dimensions, for every combination of input (a real or a 2D, 3D or 4D point:
 * the sample's coordinates) and output (a real, or a 2D, 3D or 4D point of
 * samples at shifted positions).
 *
 *   ZelGradientNoise_<kind>_<input>_<output>, kind perlin or simplex,
 *   input and output each ZelReal, ZelPoint2d, ZelPoint3d or ZelPoint4d.
 *
 * Outputs from a real input x: a real noise(x); a 2D point (noise(x),
 * noise(x + 1)); a 3D point (noise(x − 1), noise(x), noise(x + 1)); a 4D point
 * the same plus noise(x + 2). From a point p: noise(p); (noise(p), noise(−p));
 * (noise(p − 1), noise(p), noise(p + 1)); the same plus noise(p + 2), where
 * p + c adds c to every coordinate in single precision.
 *
 * Perlin noise is 0 at integer coordinates and repeats every 256 units along
 * each axis. Pure functions: deterministic, no state, no allocation; any
 * thread at any time.
 */

#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelPoint4d.h"
#include "ZelReal.h"
#include "ZelTypeConvention.h"

ZEL_MODULE_DETAILS_DECLARE(ZelGradientNoiseCommon)

#define ZEL_GRADIENT_NOISE_DECLARE_KIND(kind)                                           \
	ZelReal ZelGradientNoise_##kind##_ZelReal_ZelReal(ZelReal x);                       \
	ZelPoint2d ZelGradientNoise_##kind##_ZelReal_ZelPoint2d(ZelReal x);                 \
	ZelPoint3d ZelGradientNoise_##kind##_ZelReal_ZelPoint3d(ZelReal x);                 \
	ZelPoint4d ZelGradientNoise_##kind##_ZelReal_ZelPoint4d(ZelReal x);                 \
	ZelReal ZelGradientNoise_##kind##_ZelPoint2d_ZelReal(ZelPoint2d p);                 \
	ZelPoint2d ZelGradientNoise_##kind##_ZelPoint2d_ZelPoint2d(ZelPoint2d p);           \
	ZelPoint3d ZelGradientNoise_##kind##_ZelPoint2d_ZelPoint3d(ZelPoint2d p);           \
	ZelPoint4d ZelGradientNoise_##kind##_ZelPoint2d_ZelPoint4d(ZelPoint2d p);           \
	ZelReal ZelGradientNoise_##kind##_ZelPoint3d_ZelReal(ZelPoint3d p);                 \
	ZelPoint2d ZelGradientNoise_##kind##_ZelPoint3d_ZelPoint2d(ZelPoint3d p);           \
	ZelPoint3d ZelGradientNoise_##kind##_ZelPoint3d_ZelPoint3d(ZelPoint3d p);           \
	ZelPoint4d ZelGradientNoise_##kind##_ZelPoint3d_ZelPoint4d(ZelPoint3d p);           \
	ZelReal ZelGradientNoise_##kind##_ZelPoint4d_ZelReal(ZelPoint4d p);                 \
	ZelPoint2d ZelGradientNoise_##kind##_ZelPoint4d_ZelPoint2d(ZelPoint4d p);           \
	ZelPoint3d ZelGradientNoise_##kind##_ZelPoint4d_ZelPoint3d(ZelPoint4d p);           \
	ZelPoint4d ZelGradientNoise_##kind##_ZelPoint4d_ZelPoint4d(ZelPoint4d p);

extern "C" {
ZEL_GRADIENT_NOISE_DECLARE_KIND(perlin)
ZEL_GRADIENT_NOISE_DECLARE_KIND(simplex)
}
