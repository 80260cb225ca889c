// Colours: the four JSON readers, hexadecimal texts, summaries, HSL both
// ways, averages, brightness, comparisons and the colour list.

#include "ZelColor.h"
#include "ZelHeap.h"
#include "ZelList_ZelColor.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Copies the bytes out before the retain and release pair, because that pair drops a text at count
// 0 and the pointer must not be read afterwards.
std::string hexText(ZelColor color, bool includeAlpha)
{
	ZelText text = ZelColor_getHex(color, includeAlpha);
	EXPECT_EQ(ZelHeap_getReferenceCount(text), 0);
	std::string result = text;
	ZelText_retain(text);
	ZelText_release(text);
	return result;
}

// Keeps a list alive for one scope: retained once on construction, released once on destruction,
// even when a failed assertion leaves the test early.
struct HeldColors
{
	ZelList_ZelColor list;
	explicit HeldColors(const std::vector<ZelColor> &colors)
		: list(ZelListCreateWithValueArray_ZelColor(colors.data(), colors.size()))
	{
		ZelList_ZelColor_retain(list);
	}
	~HeldColors() { ZelList_ZelColor_release(list); }
};

// Within single-precision rounding (the HSL conversion leaves residues of a few 1e-7).
void expectColor(ZelColor actual, float r, float g, float b, float a, const std::string &label)
{
	EXPECT_NEAR(actual.r, r, 1e-6) << label;
	EXPECT_NEAR(actual.g, g, 1e-6) << label;
	EXPECT_NEAR(actual.b, b, 1e-6) << label;
	EXPECT_NEAR(actual.a, a, 1e-6) << label;
}

// Short hex digits are each divided by 15, so "#ff80" is red 1, green 1, blue 8/15 and alpha 0,
// not a truncated six-digit colour. Unreadable text gives opaque black. Missing components become
// 0, except alpha, which becomes 1. A fifth array element is ignored, object keys are
// case-sensitive, and numbers outside 0 to 1 are kept as they are.
TEST(ZelColorJson, ReadsHexTextArraysAndObjects)
{
	struct Case
	{
		const char *json;
		float r, g, b, a;
	} cases[] = {
		{"\"#f00\"", 1, 0, 0, 1},
		{"\"#f008\"", 1, 0, 0, 8 / 15.f},
		{"\"#ff8000\"", 1, 128 / 255.f, 0, 1},
		{"\"#ff800080\"", 1, 128 / 255.f, 0, 128 / 255.f},
		{"\"#FF8000\"", 1, 128 / 255.f, 0, 1},
		{"\"#ff80\"", 1, 1, 8 / 15.f, 0},
		{"\"#12345\"", 0, 0, 0, 1},
		{"\"#zz0000\"", 0, 0, 0, 1},
		{"\"#\"", 0, 0, 0, 1},
		{"\"0.5, 0.25\"", 0.5f, 0.25f, 0, 1},
		{"\"1, 0.5, 0, 0.25\"", 1, 0.5f, 0, 0.25f},
		{"\"red\"", 0, 0, 0, 1},
		{"[1, 0, 0]", 1, 0, 0, 1},
		{"[1, 0, 0, 0.5, 9]", 1, 0, 0, 0.5f},
		{"[]", 0, 0, 0, 1},
		{"{\"r\": 1}", 1, 0, 0, 1},
		{"{\"R\": 1}", 0, 0, 0, 1},
		{"{\"g\": \"0.5\", \"a\": 0}", 0, 0.5f, 0, 0},
		{"{\"r\": 2, \"b\": -1}", 2, 0, -1, 1},
		{"3", 0, 0, 0, 1},
		{"null", 0, 0, 0, 1},
	};
	for (const Case &c : cases)
		expectColor(readJson(c.json, ZelColor_makeFromJson), c.r, c.g, c.b, c.a, c.json);
	expectColor(ZelColor_makeFromJson(nullptr), 0, 0, 0, 1, "NULL");
}

TEST(ZelColorJson, WritesAndRoundTrips)
{
	EXPECT_EQ(takeText(ZelColor_getString(ZelColor_makeWithRGBA(1, 0.5, 0, 1))), "{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0}");
	// JSON has no literals for these values, so they are written as strings.
	EXPECT_EQ(takeText(ZelColor_getString(ZelColor_makeWithRGBA(NAN, INFINITY, -INFINITY, 1))),
			  "{\"r\":\"nan\",\"g\":\"inf\",\"b\":\"-inf\",\"a\":1.0}");
	// The 1.7 checks that neither writing nor reading clamps a component.
	ZelColor original = ZelColor_makeWithRGBA(0.1, 0.2, 1.7, 0.33);
	json_object *json = ZelColor_getJson(original);
	ZelColor back = ZelColor_makeFromJson(json);
	json_object_put(json);
	expectColor(back, original.r, original.g, original.b, original.a, "round trip");
}

TEST(ZelColorHex, ClampsAndTruncatesToEightBits)
{
	// 0.5 * 255 is 127.5, which truncates to 127, or 7f; rounding would give 80.
	EXPECT_EQ(hexText(ZelColor_makeWithRGBA(1, 0.5, 0, 1), false), "#ff7f00");
	EXPECT_EQ(hexText(ZelColor_makeWithRGBA(1, 0.5, 0, 0.5), true), "#ff7f007f");
	// 2 clamps to ff and -1 to 00, and NaN also comes out as 00.
	EXPECT_EQ(hexText(ZelColor_makeWithRGBA(2, NAN, -1, 1), true), "#ff0000ff");
	// Hex text read back gives the same hex text.
	for (const char *hex : {"#000000", "#ff7f00", "#12ab9c", "#ffffff"})
	{
		// Truncation makes this round trip delicate: 0x12 is read as 18/255, and if scaling it
		// back landed just below 18 the text would say 11.
		std::string json = std::string("\"") + hex + "\"";
		EXPECT_EQ(hexText(readJson(json.c_str(), ZelColor_makeFromJson), false), hex);
	}
}

TEST(ZelColorSummary, ShowsSwatchComponentsAndHex)
{
	std::string opaque = takeText(ZelColor_getSummary(ZelColor_makeWithRGBA(1, 0.5, 0, 1)));
	EXPECT_NE(opaque.find("<span style='background-color:#ff7f00;'>"), std::string::npos);
	EXPECT_NE(opaque.find("<code>#ff7f00</code>"), std::string::npos);
	EXPECT_NE(opaque.find("<td width=40>0.500</td>"), std::string::npos);
	EXPECT_NE(opaque.find("<td>255</td> <td>127</td> <td>0</td> <td>255</td>"), std::string::npos);
	EXPECT_EQ(std::count(opaque.begin(), opaque.end(), '\n'), 3);
	// rfind with position 0 can match only at the start, so this is a prefix test.
	EXPECT_EQ(opaque.rfind("<style> th,td { text-align: right; }", 0), 0u);

	// The summary is a malloc'ed text; an unchanged count shows that making it left no registered
	// text behind.
	size_t before = ZelHeap_getRegisteredCount();
	std::string translucent = takeText(ZelColor_getSummary(ZelColor_makeWithRGBA(1, 0.5, 0, 0.5)));
	EXPECT_EQ(ZelHeap_getRegisteredCount(), before);
	// The semicolon right after six digits proves that the swatch colour omits alpha, while the
	// code cell below includes it.
	EXPECT_NE(translucent.find("background-color:#ff7f00;"), std::string::npos);
	EXPECT_NE(translucent.find("<code>#ff7f007f</code>"), std::string::npos);

	EXPECT_EQ(takeText(ZelColor_getShortSummary(ZelColor_makeWithRGBA(1, 0, 0, 1))),
			  "<span style='background-color:#ff0000;'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span> 1.00, 0.00, 0.00, 1.00");
}

TEST(ZelColorHsl, ConvertsBothWays)
{
	// Hue is measured in turns, not degrees: 1/3 is 120 degrees, which is green.
	expectColor(ZelColor_makeWithHSLA(1 / 3.0, 1, 0.5, 1), 0, 1, 0, 1, "green");
	expectColor(ZelColor_makeWithHSLA(2 / 3.0, 1, 0.5, 1), 0, 0, 1, 1, "blue");
	expectColor(ZelColor_makeWithHSLA(0, 1, 0.5, 0.25), 1, 0, 0, 0.25f, "red");
	expectColor(ZelColor_makeWithHSLA(0.5, 0, 0.3, 1), 0.3f, 0.3f, 0.3f, 1, "grey");
	// Hue 1.5 wraps to 0.5, which is cyan.
	expectColor(ZelColor_makeWithHSLA(1.5, 1, 0.5, 1), 0, 1, 1, 1, "hue past one turn");

	double h, s, l, a;
	ZelColor_getHSLA(ZelColor_makeWithRGBA(1, 0, 0, 1), &h, &s, &l, &a);
	EXPECT_EQ(h, 0);
	EXPECT_EQ(s, 1);
	EXPECT_EQ(l, 0.5);
	EXPECT_EQ(a, 1);
	ZelColor_getHSLA(ZelColor_makeWithRGBA(0.4, 0.4, 0.4, 0.5), &h, &s, &l, &a);
	// Grey has no hue of its own, so hue and saturation are both expected to be 0.
	EXPECT_EQ(h, 0);
	EXPECT_EQ(s, 0);
	EXPECT_FLOAT_EQ(l, 0.4f);

	// Round trips through HSL for a spread of colours.
	const float colors[][3] = {{0.2f, 0.7f, 0.4f}, {0.9f, 0.1f, 0.6f}, {0.25f, 0.25f, 0.75f}, {1, 1, 0}, {0.05f, 0.3f, 0.3f}};
	for (const auto &c : colors)
	{
		ZelColor original = ZelColor_makeWithRGBA(c[0], c[1], c[2], 0.8);
		ZelColor_getHSLA(original, &h, &s, &l, &a);
		ZelColor back = ZelColor_makeWithHSLA(h, s, l, a);
		EXPECT_TRUE(ZelColor_areEqualWithinTolerance(original, back, 0.0001f)) << c[0] << ", " << c[1] << ", " << c[2];
	}
	// The NaN red is passed over: the smallest and largest remaining channels give (0.2 + 0.6) /
	// 2. The expected value is a float literal because double 0.4 differs from it by more than
	// EXPECT_DOUBLE_EQ allows.
	EXPECT_DOUBLE_EQ(ZelColor_getLightness(ZelColor_makeWithRGBA(NAN, 0.2, 0.6, 1)), 0.4f);
}

TEST(ZelColorLists, AverageOpacityAndStatistics)
{
	// Colours are weighted by alpha, so the clear blue adds nothing to the hue, while alpha itself
	// is the plain mean, (1 + 0) / 2.
	HeldColors redAndClear({ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(0, 0, 1, 0)});
	expectColor(ZelColor_average(redAndClear.list), 1, 0, 0, 0.5f, "red and clear blue");
	// The alphas sum to 1.5, so red is 0.5 / 1.5 = 1/3, blue is 1 / 1.5 = 2/3, and alpha is 1.5 /
	// 2 = 0.75.
	HeldColors halves({ZelColor_makeWithRGBA(1, 0, 0, 0.5), ZelColor_makeWithRGBA(0, 0, 1, 1)});
	expectColor(ZelColor_average(halves.list), 1 / 3.f, 0, 2 / 3.f, 0.75f, "weighted");
	expectColor(ZelColor_average(nullptr), 0, 0, 0, 0, "empty");
	// All weights are 0 here; the result must be clear black rather than the NaN of 0 / 0.
	HeldColors clear({ZelColor_makeWithRGBA(1, 1, 1, 0)});
	expectColor(ZelColor_average(clear.list), 0, 0, 0, 0, "all clear");

	EXPECT_FALSE(ZelColor_areAllOpaque(nullptr));
	EXPECT_FALSE(ZelColor_areAllOpaque(redAndClear.list));
	// An alpha above 1 counts as opaque too.
	HeldColors opaque({ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(0, 1, 0, 1.5)});
	EXPECT_TRUE(ZelColor_areAllOpaque(opaque.list));
}

TEST(ZelColorLists, SortAndRemoveDuplicates)
{
	HeldColors colors({ZelColor_makeWithRGBA(0.2, 0, 0, 1), ZelColor_makeWithRGBA(0.1, 0.9, 0, 1), ZelColor_makeWithRGBA(0.1, 0.9, 0, 1),
					   ZelColor_makeWithRGBA(0.1, 0.9, 0, 0.5)});
	ZelListSort_ZelColor(colors.list);
	// List positions start at 1, so 1 and 4 are the two ends. Red sorts first, and alpha decides
	// between colours that are otherwise equal, which puts the half-transparent one in front.
	expectColor(ZelListGetValue_ZelColor(colors.list, 1), 0.1f, 0.9f, 0, 0.5f, "first");
	expectColor(ZelListGetValue_ZelColor(colors.list, 4), 0.2f, 0, 0, 1, "last");
	ZelList_ZelColor unique = ZelListRemoveDuplicates_ZelColor(colors.list);
	// Retained and then released so that the new list is dropped. Only the exact repeat goes; the
	// colour differing in alpha alone stays, leaving three.
	ZelList_ZelColor_retain(unique);
	EXPECT_EQ(ZelListGetCount_ZelColor(unique), 3u);
	ZelList_ZelColor_release(unique);
	EXPECT_NE(std::string(ZelList_ZelColor__moduleDetails).find("\"title\":\"Color List\""), std::string::npos);
}

TEST(ZelColorMeasures, BrightnessModes)
{
	ZelColor white = ZelColor_makeWithRGBA(1, 1, 1, 1);
	for (uint32_t mode = 0; mode <= 8; ++mode)
		EXPECT_NEAR(ZelColor_brightness(white, mode), 1, 1e-9) << mode;
	// Mode 99 lies outside the range looped over above and still gives an answer: white at alpha
	// 0.25 has 0.25 in each premultiplied channel.
	EXPECT_EQ(ZelColor_brightness(ZelColor_makeWithRGBA(1, 1, 1, 0.25), 99), 0.25f);
	ZelColor c = ZelColor_makeWithRGBA(0.8, 0.4, 0.2, 0.5); // premultiplied (0.4, 0.2, 0.1)
	EXPECT_NEAR(ZelColor_brightness(c, 0), 0.299 * 0.4 + 0.587 * 0.2 + 0.114 * 0.1, 1e-6);
	// Halfway between the largest and smallest channels, (0.4 + 0.1) / 2. Mode 3 is the mean of
	// all three, and modes 4 and 5 are the largest and the smallest.
	EXPECT_NEAR(ZelColor_brightness(c, 2), 0.25, 1e-6);
	EXPECT_NEAR(ZelColor_brightness(c, 3), 0.7 / 3, 1e-6);
	EXPECT_NEAR(ZelColor_brightness(c, 4), 0.4, 1e-6);
	EXPECT_NEAR(ZelColor_brightness(c, 5), 0.1, 1e-6);
	EXPECT_NEAR(ZelColor_brightness(c, 7), 0.2, 1e-6);
	// Channels are raised to 2.2 before weighting, and the sum is brought back with the inverse
	// power.
	EXPECT_NEAR(ZelColor_brightness(c, 1), std::pow(0.2126 * std::pow(0.4, 2.2) + 0.7152 * std::pow(0.2, 2.2) + 0.0722 * std::pow(0.1, 2.2), 1 / 2.2), 1e-6);
}

TEST(ZelColorCompare, EqualityToleranceOrderAndMixing)
{
	// Red is compared first, so the larger green on the left does not matter.
	EXPECT_TRUE(ZelColor_isLessThan(ZelColor_makeWithRGBA(0.1, 0.9, 0, 1), ZelColor_makeWithRGBA(0.2, 0, 0, 1)));
	EXPECT_FALSE(ZelColor_isLessThan(ZelColor_makeWithRGBA(0.2, 0, 0, 1), ZelColor_makeWithRGBA(0.2, 0, 0, 1)));
	EXPECT_TRUE(ZelColor_isLessThan(ZelColor_makeWithRGBA(0.2, 0, 0, 0.5), ZelColor_makeWithRGBA(0.2, 0, 0, 1)));
	// Equality has a small tolerance: a difference of 0.000005 passes.
	EXPECT_TRUE(ZelColor_areEqual(ZelColor_makeWithRGBA(0.5, 0.5, 0.5, 1), ZelColor_makeWithRGBA(0.500005, 0.5, 0.5, 1)));
	EXPECT_FALSE(ZelColor_areEqual(ZelColor_makeWithRGBA(0.5, 0.5, 0.5, 1), ZelColor_makeWithRGBA(0.5, 0.5, 0.5, 0.9)));
	// NaN matches nothing, so a colour holding one is not even equal to its twin.
	EXPECT_FALSE(ZelColor_areEqual(ZelColor_makeWithRGBA(NAN, 0, 0, 1), ZelColor_makeWithRGBA(NAN, 0, 0, 1)));
	// The limit is inclusive; 0.5, 0.75 and 0.25 are exact in binary, so the difference equals the
	// tolerance exactly.
	EXPECT_TRUE(ZelColor_areEqualWithinTolerance(ZelColor_makeWithRGBA(0.5, 0, 0, 1), ZelColor_makeWithRGBA(0.75, 0, 0, 1), 0.25f));
	EXPECT_FALSE(ZelColor_areEqualWithinTolerance(ZelColor_makeWithRGBA(0.5, 0, 0, 1), ZelColor_makeWithRGBA(0.75, 0, 0.1, 1), 0.05f));

	expectColor(ZelColor_premultiply(ZelColor_makeWithRGBA(1, 0.5, 0.25, 0.5)), 0.5f, 0.25f, 0.125f, 0.5f, "premultiplied");
	EXPECT_TRUE(ZelColor_isOpaque(ZelColor_makeWithRGBA(0, 0, 0, 1)));
	EXPECT_FALSE(ZelColor_isOpaque(ZelColor_makeWithRGBA(0, 0, 0, 0.999)));
	// Mixing works on premultiplied colours: a clear colour does not tint.
	expectColor(ZelColor_lerp(ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(0, 0, 1, 0), 0.5f), 1, 0, 0, 0.5f, "lerp to clear");
	expectColor(ZelColor_lerp(ZelColor_makeWithRGBA(1, 0, 0, 1), ZelColor_makeWithRGBA(0, 0, 1, 1), 0.25f), 0.75f, 0, 0.25f, 1, "lerp");
	// Both ends are clear, so the mixed alpha is 0, and undoing the premultiplication must not
	// divide by it.
	ZelColor clear = ZelColor_lerp(ZelColor_makeWithRGBA(1, 1, 1, 0), ZelColor_makeWithRGBA(1, 1, 1, 0), 0.5f);
	EXPECT_FALSE(std::isnan(clear.r));
	EXPECT_EQ(clear.a, 0);

	double r, g, b, a;
	ZelColor_getRGBA(ZelColor_makeWithRGBA(0.25, 0.5, 0.75, 1), &r, &g, &b, &a);
	EXPECT_EQ(r, 0.25);
	EXPECT_EQ(b, 0.75);
	// Each output pointer may be null; the check is simply that the call returns.
	ZelColor_getRGBA(ZelColor_makeWithRGBA(0, 0, 0, 1), nullptr, nullptr, nullptr, nullptr);
}

}
