/*
 * Converts colours between floats, HSL, hexadecimal text, JSON and HTML summaries, and mixes,
 * averages and measures them. Components stay unclamped floats until eightBit turns them into
 * numbers for hexadecimal and HTML output. Operations that blend or weigh colours work on
 * components multiplied by alpha, so a transparent colour adds little or nothing, and the mixing
 * ones divide by alpha again at the end. The object form of the JSON, the comparisons and the
 * reference functions all derive from the one colorStructure table.
 */
#include "ZelColor.h"

#include "ZelInteger.h"
#include "ZelList_ZelColor.h"
#include "ZelReal.h"
#include "ZelStructure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ZEL_TYPE_MODULE_DETAILS(ZelColor, "Color", "A color, with component values specifying red, green, blue, and alpha (opacity).", "[\"rgba\"]",
						"[\"ZelList_ZelColor\",\"ZelReal\",\"ZelText\"]")

namespace
{

int eightBit(float component)
{
	// The cast truncates, so 0.5 gives 127 (from 127.5), and 255 needs a component of at least 1.
	return static_cast<int>(ZelReal_clamp(component, 0, 1) * 255.0);
}

float hexPair(const char *digits)
{
	return static_cast<float>(ZelInteger_makeFromHexByte(digits[0]) * 16 + ZelInteger_makeFromHexByte(digits[1])) / 255.f;
}

float hexDigit(char digit)
{
	// Dividing by 15 makes one digit equal to the same digit doubled: "8" gives 8/15, just as "88"
	// gives 136/255.
	return static_cast<float>(ZelInteger_makeFromHexByte(digit)) / 15.f;
}

ZelColor makeFromHexText(const char *text)
{
	ZelColor color{0, 0, 0, 1};
	// The length counts the "#". The forms with alpha read it first and fall through to share the
	// red, green and blue code; "#f008" sets alpha to 8/15, then red to 1. A text of another
	// length leaves opaque black.
	switch (strlen(text))
	{
	case 5:
		color.a = hexDigit(text[4]);
		[[fallthrough]];
	case 4:
		color.r = hexDigit(text[1]);
		color.g = hexDigit(text[2]);
		color.b = hexDigit(text[3]);
		break;
	case 9:
		color.a = hexPair(text + 7);
		[[fallthrough]];
	case 7:
		color.r = hexPair(text + 1);
		color.g = hexPair(text + 3);
		color.b = hexPair(text + 5);
		break;
	default:
		break;
	}
	return color;
}

// The object form and the comparisons: the four components as reals.
using Component = zel::type::kind::RealFloat;
// The defaults give opaque black, matching the other JSON forms in ZelColor_makeFromJson. The
// ranks make red decide the order first and alpha last.
constexpr zel::type::Structure colorStructure{
	// member, JSON key, default, comparison rank
	zel::type::field<Component>(&ZelColor::r, "r", 0, 1),
	zel::type::field<Component>(&ZelColor::g, "g", 0, 2),
	zel::type::field<Component>(&ZelColor::b, "b", 0, 3),
	zel::type::field<Component>(&ZelColor::a, "a", 1, 4),
};

// One channel of the HSL conversion, in single precision.
float hueChannel(float p, float q, float t)
{
	// At most one turn is added or taken off, which covers the third of a turn that the caller
	// shifts a hue of 0 to 1.
	if (t < 0)
		t += 1;
	if (t > 1)
		t -= 1;
	// Over one turn the channel climbs from p to q in the first sixth, holds q up to one half,
	// falls back to p at two thirds and stays there.
	if (t < 1.f / 6)
		return p + (q - p) * 6 * t;
	if (t < 0.5f)
		return q;
	if (t < 2.f / 3)
		return p + (2.f / 3 - t) * (q - p) * 6;
	return p;
}

}

extern "C" ZelColor ZelColor_makeWithRGBA(double r, double g, double b, double a)
{
	return ZelColor{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
}

extern "C" ZelColor ZelColor_makeWithHSLA(double h, double s, double l, double a)
{
	// Without saturation the hue has no effect, so the lightness goes straight into all three
	// channels, unclamped.
	if (s < 0.00001)
		return ZelColor_makeWithRGBA(l, l, l, a);
	// Drops whole turns, so a hue of 1.25 equals 0.25 and a hue of 1 is red again, like 0.
	double hue = std::fmod(h, 1);
	float lightness = static_cast<float>(ZelReal_clamp(l, 0, 1));
	float saturation = static_cast<float>(ZelReal_clamp(s, 0, 1));
	// q is the largest channel and p the smallest, placed evenly around the lightness. For h 0, s
	// 1, l 0.5, q is 1 and p is 0: red samples at 1/3 and gets q, green at 0 gets p, and blue near
	// 2/3 ends close to p, giving red.
	float q = l < 0.5 ? (1 + saturation) * lightness : lightness + saturation - lightness * saturation;
	float p = 2 * lightness - q;
	const double third = 1.f / 3;
	float r = hueChannel(p, q, static_cast<float>(hue + third));
	float g = hueChannel(p, q, static_cast<float>(hue));
	float b = hueChannel(p, q, static_cast<float>(hue - third));
	return ZelColor_makeWithRGBA(r, g, b, a);
}

extern "C" void ZelColor_getRGBA(ZelColor color, double *r, double *g, double *b, double *a)
{
	if (r)
		*r = color.r;
	if (g)
		*g = color.g;
	if (b)
		*b = color.b;
	if (a)
		*a = color.a;
}

extern "C" void ZelColor_getHSLA(ZelColor color, double *h, double *s, double *l, double *a)
{
	double r = color.r, g = color.g, b = color.b;
	if (a)
		*a = color.a;
	float maximum = static_cast<float>(std::fmax(r, std::fmax(g, b)));
	float minimum = static_cast<float>(std::fmin(r, std::fmin(g, b)));
	float lightness = (maximum + minimum) / 2;
	double hue = lightness, saturation = lightness;
	// A grey has no spread between its channels, so it takes this branch to avoid dividing by d =
	// 0 below.
	if (maximum == minimum)
	{
		hue = 0;
		saturation = 0;
	}
	else
	{
		float d = maximum - minimum;
		saturation = lightness > 0.5f ? d / (2 - maximum - minimum) : d / (maximum + minimum);
		// The largest channel picks the sector of a six-part wheel: red around 0, green around 2,
		// blue around 4. Adding 6 when green is below blue keeps the hue from going negative: (1,
		// 0, 0.5) gives -0.5 + 6 = 5.5, which becomes about 0.917 turns. The equality tests are
		// exact because r, g and b are floats widened to double.
		if (maximum == r)
			hue = (g - b) / d + (g < b ? 6 : 0);
		else if (maximum == g)
			hue = (b - r) / d + 2;
		else
			hue = (r - g) / d + 4;
		hue /= 6;
	}
	if (h)
		*h = hue;
	if (s)
		*s = saturation;
	if (l)
		*l = lightness;
}

extern "C" double ZelColor_getLightness(ZelColor color)
{
	float maximum = std::fmax(color.r, std::fmax(color.g, color.b));
	float minimum = std::fmin(color.r, std::fmin(color.g, color.b));
	float sum = maximum + minimum;
	return sum / 2.0;
}

extern "C" ZelColor ZelColor_premultiply(ZelColor color)
{
	return ZelColor{color.r * color.a, color.g * color.a, color.b * color.a, color.a};
}

extern "C" bool ZelColor_isOpaque(ZelColor color)
{
	return color.a >= 1;
}

extern "C" bool ZelColor_areAllOpaque(ZelList_ZelColor list)
{
	uint64_t count = ZelListGetCount_ZelColor(list);
	if (count == 0)
		return false;
	// List positions run from 1 to the count, inclusive.
	for (uint64_t i = 1; i <= count; ++i)
		if (!ZelColor_isOpaque(ZelListGetValue_ZelColor(list, i)))
			return false;
	return true;
}

extern "C" ZelColor ZelColor_average(ZelList_ZelColor list)
{
	ZelColor sum{0, 0, 0, 0};
	uint64_t count = ZelListGetCount_ZelColor(list);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelColor c = ZelListGetValue_ZelColor(list, i);
		// Weighting by alpha keeps invisible colours out of the mean: opaque red with fully
		// transparent blue gives red at alpha 0.5.
		sum.r += c.r * c.a;
		sum.g += c.g * c.a;
		sum.b += c.b * c.a;
		sum.a += c.a;
	}
	// The negated test also catches a NaN alpha sum, which a plain "less than" would let through
	// to the division.
	if (!(static_cast<double>(sum.a) >= 0.00001))
		return ZelColor{0, 0, 0, 0};
	// The colour is divided by the summed alpha, which undoes the weighting, but the alpha by the
	// number of colours.
	return ZelColor{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / static_cast<float>(count)};
}

extern "C" double ZelColor_brightness(ZelColor color, uint32_t mode)
{
	// Premultiplying makes opacity count in each mode: white at alpha 0.5 measures 0.5 as
	// lightness.
	ZelColor c = ZelColor_premultiply(color);
	switch (mode)
	{
	case 0:
		return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
	case 1:
		// The channels are raised to 2.2 before weighting, and the last exponent, 1/2.2, brings
		// the sum back to the original scale.
		return std::pow(0.2126 * std::pow(c.r, 2.2) + 0.7152 * std::pow(c.g, 2.2) + 0.0722 * std::pow(c.b, 2.2), 0.45454545454545453);
	case 2:
	{
		// These comparisons differ from the fmax and fmin of ZelColor_getLightness on NaN: a NaN
		// blue comes through to the result, while a NaN red or green is passed over.
		float largest = c.r > (c.g > c.b ? c.g : c.b) ? c.r : (c.g > c.b ? c.g : c.b);
		float smallest = c.r < (c.g < c.b ? c.g : c.b) ? c.r : (c.g < c.b ? c.g : c.b);
		float sum = largest + smallest;
		return sum / 2.0;
	}
	case 3:
	{
		float sum = c.r + c.g + c.b;
		return sum / 3.0;
	}
	case 4:
		return c.r > (c.g > c.b ? c.g : c.b) ? c.r : (c.g > c.b ? c.g : c.b);
	case 5:
		return c.r < (c.g < c.b ? c.g : c.b) ? c.r : (c.g < c.b ? c.g : c.b);
	case 6:
		return c.r;
	case 7:
		return c.g;
	case 8:
		return c.b;
	default:
		return c.a;
	}
}

extern "C" ZelText ZelColor_getHex(ZelColor color, bool includeAlpha)
{
	char *text = includeAlpha ? zel::type::formatText("#%02x%02x%02x%02x", eightBit(color.r), eightBit(color.g), eightBit(color.b), eightBit(color.a))
							  : zel::type::formatText("#%02x%02x%02x", eightBit(color.r), eightBit(color.g), eightBit(color.b));
	// The ZelText takes over the malloc'ed text, so it isn't freed here.
	return ZelText_makeWithoutCopying(text);
}

extern "C" ZelColor ZelColor_makeFromJson(json_object *json)
{
	ZelColor color{0, 0, 0, 1};
	if (json && json_object_is_type(json, json_type_string))
	{
		const char *text = json_object_get_string(json);
		if (text[0] == '#')
			return makeFromHexText(text);
		// sscanf stops at the first part it can't read and leaves the rest at opaque black, so
		// "0.2, 0.4" gives (0.2, 0.4, 0, 1).
		sscanf(text, "%20g, %20g, %20g, %20g", &color.r, &color.g, &color.b, &color.a);
		return color;
	}
	if (json && json_object_is_type(json, json_type_array))
	{
		size_t length = json_object_array_length(json);
		float *components[] = {&color.r, &color.g, &color.b, &color.a};
		// Elements past the fourth are ignored, and a three-element array keeps alpha 1.
		for (size_t i = 0; i < 4 && i < length; ++i)
			*components[i] = static_cast<float>(json_object_get_double(json_object_array_get_idx(json, i)));
		return color;
	}
	return zel::type::makeFromJson<colorStructure>(json);
}

extern "C" json_object *ZelColor_getJson(ZelColor color)
{
	return zel::type::getJson<colorStructure>(color);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelColor)

extern "C" char *ZelColor_getShortSummary(ZelColor color)
{
	// The swatch uses clamped 8-bit values but the numbers are printed as stored, so a red of 1.5
	// shows as 1.50 beside a swatch with ff.
	return zel::type::formatText("<span style='background-color:#%02x%02x%02x;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> %4.02f, %4.02f, %4.02f, %4.02f",
								 eightBit(color.r), eightBit(color.g), eightBit(color.b), static_cast<double>(color.r),
								 static_cast<double>(color.g), static_cast<double>(color.b), static_cast<double>(color.a));
}

extern "C" char *ZelColor_getSummary(ZelColor color)
{
	ZelText swatch = ZelColor_getHex(color, false);
	ZelText_retain(swatch);
	// An alpha below 1 gets a second text with the alpha digits; otherwise both names share one
	// text. Each name retains and releases for itself, so the counts balance in both cases.
	ZelText hex = color.a < 1 ? ZelColor_getHex(color, true) : swatch;
	ZelText_retain(hex);
	char *summary = zel::type::formatText(
		"<style> th,td { text-align: right; } td { font-weight: normal; } .left { text-align: left; } </style> <table cellspacing=6> "
		"<tr> <td class='left'><span style='background-color:%s;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></td> <th>Red</th> <th>Green</th> "
		"<th>Blue</th> <th>Alpha</th> </tr>\n"
		" <tr> <th>Normalized:</th> <td width=40>%4.03f</td> <td width=40>%4.03f</td> <td width=40>%4.03f</td> <td width=40>%4.03f</td> </tr>\n"
		" <tr> <th>8-bit:</th> <td>%d</td> <td>%d</td> <td>%d</td> <td>%d</td> </tr>\n"
		" <tr> <th>Hex:</th> <td class='left' colspan=4>&nbsp;<code>%s</code></td> </tr> </table>",
		swatch, static_cast<double>(color.r), static_cast<double>(color.g), static_cast<double>(color.b), static_cast<double>(color.a),
		eightBit(color.r), eightBit(color.g), eightBit(color.b), eightBit(color.a), hex);
	// The releases wait until formatText has written both texts into the summary.
	ZelText_release(hex);
	ZelText_release(swatch);
	return summary;
}

ZEL_STRUCTURE_DEFINE_COMPARISONS(ZelColor, colorStructure)

extern "C" bool ZelColor_areEqualWithinTolerance(ZelColor a, ZelColor b, float tolerance)
{
	double t = tolerance;
	// Each comparison is false for NaN, so a NaN component never matches, nor do two equal
	// infinities, whose difference is NaN.
	return t >= std::fabs(static_cast<double>(a.r - b.r)) && t >= std::fabs(static_cast<double>(a.g - b.g)) &&
		   t >= std::fabs(static_cast<double>(a.b - b.b)) && t >= std::fabs(static_cast<double>(a.a - b.a));
}

extern "C" ZelColor ZelColor_lerp(ZelColor a, ZelColor b, float t)
{
	// Mixing premultiplied colours keeps a transparent end from tinting the result: opaque red and
	// fully transparent blue at t = 0.5 mix to (0.5, 0, 0, 0.5), which divides back to pure red at
	// alpha 0.5.
	ZelColor pa = ZelColor_premultiply(a);
	ZelColor pb = ZelColor_premultiply(b);
	float u = 1 - t;
	ZelColor mixed{u * pa.r + t * pb.r, u * pa.g + t * pb.g, u * pa.b + t * pb.b, u * pa.a + t * pb.a};
	float alpha = static_cast<float>(ZelReal_makeNonzero(mixed.a));
	// The nonzero alpha serves only as divisor; the result carries the mixed alpha itself, so full
	// transparency stays at 0.
	return ZelColor{mixed.r / alpha, mixed.g / alpha, mixed.b / alpha, mixed.a};
}

ZEL_STRUCTURE_DEFINE_REFERENCES(ZelColor, colorStructure)
