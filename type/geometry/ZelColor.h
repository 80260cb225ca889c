#pragma once
/**
 * ZelColor: a colour of four 32-bit floats, straight (not premultiplied)
 * red, green, blue and alpha, nominally 0 to 1. Values outside the range are
 * stored as they are and clamped only where a colour becomes 8-bit numbers
 * (clamped to [0, 1], NaN as 0, times 255, truncated). A value type of the
 * value-type convention (ZelTypeConvention.h); the default is opaque black.
 *
 * Pure functions, any thread; only the JSON and text functions allocate.
 */

#include "ZelGenericList.h"
#include "ZelText.h"
#include "ZelTypeConvention.h"

#include <cstdint>

typedef struct alignas(16) ZelColor
{
	float r;
	float g;
	float b;
	float a;
} ZelColor;

ZEL_LIST_HANDLE(ZelColor)
ZEL_MODULE_DETAILS_DECLARE(ZelColor)

extern "C" {
ZelColor ZelColor_makeWithRGBA(double r, double g, double b, double a);
/// Hue in turns (0 to 1), saturation, lightness (clamped to [0, 1] except for
/// a grey) and alpha.
ZelColor ZelColor_makeWithHSLA(double h, double s, double l, double a);
/// Any out-pointer may be NULL.
void ZelColor_getRGBA(ZelColor color, double *r, double *g, double *b, double *a);
/// Hue in turns; any out-pointer may be NULL.
void ZelColor_getHSLA(ZelColor color, double *h, double *s, double *l, double *a);
/// (largest + smallest of r, g, b) / 2, NaN channels ignored.
double ZelColor_getLightness(ZelColor color);
/// (r·a, g·a, b·a, a).
ZelColor ZelColor_premultiply(ZelColor color);
/// a ≥ 1.
bool ZelColor_isOpaque(ZelColor color);
/// False for an empty or NULL list; else every colour is opaque.
bool ZelColor_areAllOpaque(ZelList_ZelColor list);
/// The alpha-weighted mean colour with the mean alpha; transparent black when
/// the summed alpha is below 0.00001 (an empty or NULL list included).
ZelColor ZelColor_average(ZelList_ZelColor list);
/// A brightness measure of the premultiplied colour: 0 Rec. 601 luma, 1 Rec.
/// 709 luminance with 2.2 gamma, 2 lightness, 3 mean, 4 largest, 5 smallest
/// channel, 6 red, 7 green, 8 blue, any other mode the alpha.
double ZelColor_brightness(ZelColor color, uint32_t mode);
/// "#rrggbb" (or "#rrggbbaa") of the 8-bit components, lower case: a new text
/// registered at a count of 0 (retain or release it like any text).
ZelText ZelColor_getHex(ZelColor color, bool includeAlpha);
/// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa"; a text "r, g, b, a" read as far as it
/// goes; an array [r, g, b(, a)]; or an object with "r", "g", "b", "a"
/// (lower case); missing parts from opaque black.
ZelColor ZelColor_makeFromJson(json_object *json);
/// {"r":…,"g":…,"b":…,"a":…}; NaN and infinities as "nan", "inf", "-inf".
json_object *ZelColor_getJson(ZelColor color);
char *ZelColor_getString(ZelColor color);
/// One line: an HTML swatch and the four components (malloc'ed).
char *ZelColor_getShortSummary(ZelColor color);
/// An HTML table with the normalised, 8-bit and hexadecimal forms (malloc'ed).
char *ZelColor_getSummary(ZelColor color);
/// ZelReal_areEqual on each component.
bool ZelColor_areEqual(ZelColor a, ZelColor b);
/// Every component's difference is at most `tolerance`.
bool ZelColor_areEqualWithinTolerance(ZelColor a, ZelColor b, float tolerance);
/// Lexicographic over r, g, b, a.
bool ZelColor_isLessThan(ZelColor a, ZelColor b);
/// The mix (1 − t)·a + t·b of the premultiplied colours, turned back into a
/// straight colour (the mixed alpha kept away from 0 for the division).
ZelColor ZelColor_lerp(ZelColor a, ZelColor b, float t);
void ZelColor_retain(ZelColor color);
void ZelColor_release(ZelColor color);
}
