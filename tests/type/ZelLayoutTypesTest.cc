// Alignments, anchors, blend modes and orientations: JSON in both directions with their
// defaults, summaries, orders, allowed values and anchor offsets.

#include "ZelAnchor.h"
#include "ZelBlendMode.h"
#include "ZelHorizontalAlignment.h"
#include "ZelList_ZelAnchor.h"
#include "ZelList_ZelBlendMode.h"
#include "ZelList_ZelHorizontalAlignment.h"
#include "ZelList_ZelOrientation.h"
#include "ZelList_ZelVerticalAlignment.h"
#include "ZelOrientation.h"
#include "ZelVerticalAlignment.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(ZelAlignment, JsonBothWaysWithDefaults)
{
	struct Case
	{
		const char *json;
		uint32_t horizontal, vertical;
	};
	// Each text is read by both types, and a name one of them doesn't have gives its 0: "right" is
	// 2 horizontally but 0 vertically. Names are case-sensitive, and the number 2 is not taken as
	// the value 2.
	const Case cases[] = {
		{"\"center\"", 1, 1}, {"\"right\"", 2, 0}, {"\"bottom\"", 0, 2}, {"\"left\"", 0, 0},
		{"\"Right\"", 0, 0}, {"2", 0, 0}, {"{}", 0, 0}, {"null", 0, 0},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(readJson(c.json, ZelHorizontalAlignment_makeFromJson), c.horizontal) << c.json;
		EXPECT_EQ(readJson(c.json, ZelVerticalAlignment_makeFromJson), c.vertical) << c.json;
	}
	EXPECT_EQ(ZelHorizontalAlignment_makeFromJson(nullptr), ZelHorizontalAlignment_Left);

	for (uint32_t v = 0; v < 3; ++v)
	{
		auto h = static_cast<ZelHorizontalAlignment>(v);
		// Writing and reading back must give the same value. The temporary text lives until the
		// end of the full expression, so its c_str() stays valid during the read.
		EXPECT_EQ(readJson(jsonText(ZelHorizontalAlignment_getJson(h)).c_str(), ZelHorizontalAlignment_makeFromJson), h);
		auto w = static_cast<ZelVerticalAlignment>(v);
		EXPECT_EQ(readJson(jsonText(ZelVerticalAlignment_getJson(w)).c_str(), ZelVerticalAlignment_makeFromJson), w);
	}
	// A value outside 0 ... 2 is written as the default, left or top, both in JSON and in the
	// summary.
	EXPECT_EQ(takeText(ZelHorizontalAlignment_getString(static_cast<ZelHorizontalAlignment>(7))), "\"left\"");
	EXPECT_EQ(takeText(ZelVerticalAlignment_getString(ZelVerticalAlignment_Bottom)), "\"bottom\"");
	EXPECT_EQ(takeText(ZelVerticalAlignment_getSummary(static_cast<ZelVerticalAlignment>(9))), "Top");
	EXPECT_EQ(takeText(ZelHorizontalAlignment_getSummary(ZelHorizontalAlignment_Right)), "Right");

	ZelList_ZelVerticalAlignment allowed = ZelVerticalAlignment_getAllowedValues();
	// The test holds the list while it reads from it and gives up that hold with the release at
	// the end.
	ZelList_ZelVerticalAlignment_retain(allowed);
	ASSERT_EQ(ZelListGetCount_ZelVerticalAlignment(allowed), 3u);
	// Positions in a list start at 1, so 3 is the last of the three values.
	EXPECT_EQ(ZelListGetValue_ZelVerticalAlignment(allowed, 3), ZelVerticalAlignment_Bottom);
	ZelList_ZelVerticalAlignment_release(allowed);
}

TEST(ZelAnchor, ReadsNamesAndObjects)
{
	struct Case
	{
		const char *json;
		ZelAnchor anchor;
	};
	// An anchor is the horizontal value plus four times the vertical one: right-bottom is 2 + 2 *
	// 4 = 10 and center-center 1 + 1 * 4 = 5. In an object a missing member counts as center, but
	// one that is present and unreadable counts as left or top: {"horizontalAlignment":3} gives 0
	// + 1 * 4 = 4, while {} gives 5.
	const Case cases[] = {
		{"\"center-center\"", 5}, {"{}", 5}, {"3", 5}, {"null", 5},
		{"\"right-bottom\"", 10}, {"\"left-top\"", 0}, {"\"center-top\"", 1},
		// The second run is cut after six letters; what follows is ignored.
		{"\"left-bottomless\"", 8}, {"\"right-center and more\"", 6},
		// Unknown names read as left and top.
		{"\"middle-middle\"", 0},
		// No match up to the second run: read as an object, so centred.
		{"\"leftmost-top\"", 5}, {"\"Left-top\"", 5}, {"\"left\"", 5}, {"\"left-\"", 5},
		{"{\"horizontalAlignment\":\"right\"}", 6}, {"{\"horizontalAlignment\":3}", 4},
		{"{\"verticalAlignment\":\"bottom\",\"horizontalAlignment\":\"left\"}", 8},
	};
	for (const Case &c : cases)
		EXPECT_EQ(readJson(c.json, ZelAnchor_makeFromJson), c.anchor) << c.json;
	EXPECT_EQ(ZelAnchor_makeFromJson(nullptr), 5);
}

TEST(ZelAnchor, EveryAnchorRoundTripsWithItsSummaryAndOffset)
{
	struct Case
	{
		ZelAnchor anchor;
		const char *json, *summary;
		float x, y;
	};
	// The rows must stay in the order of the allowed values, since the loop walks both together. 3
	// and 7 are absent because the horizontal part stops at 2. JSON names the horizontal part
	// first and the summary the vertical one. The offset is 0.5 - h / 2 across and v / 2 - 0.5
	// down the table: right-top, with h = 2 and v = 0, gives -0.5 and -0.5.
	const Case cases[] = {
		{0, "\"left-top\"", "Top Left", 0.5f, -0.5f},
		{1, "\"center-top\"", "Top Center", 0.f, -0.5f},
		{2, "\"right-top\"", "Top Right", -0.5f, -0.5f},
		{4, "\"left-center\"", "Center Left", 0.5f, 0.f},
		{5, "\"center-center\"", "Center", 0.f, 0.f},
		{6, "\"right-center\"", "Center Right", -0.5f, 0.f},
		{8, "\"left-bottom\"", "Bottom Left", 0.5f, 0.5f},
		{9, "\"center-bottom\"", "Bottom Center", 0.f, 0.5f},
		{10, "\"right-bottom\"", "Bottom Right", -0.5f, 0.5f},
	};
	ZelList_ZelAnchor allowed = ZelAnchor_getAllowedValues();
	ZelList_ZelAnchor_retain(allowed);
	ASSERT_EQ(ZelListGetCount_ZelAnchor(allowed), 9u);
	// Counts from 1, as list positions do, and moves on by one with each row.
	uint64_t position = 1;
	for (const Case &c : cases)
	{
		EXPECT_EQ(ZelListGetValue_ZelAnchor(allowed, position++), c.anchor);
		std::string json = takeText(ZelAnchor_getString(c.anchor));
		EXPECT_EQ(json, c.json);
		EXPECT_EQ(readJson(json.c_str(), ZelAnchor_makeFromJson), c.anchor);
		EXPECT_EQ(takeText(ZelAnchor_getSummary(c.anchor)), c.summary);
		ZelPoint2d offset = ZelAnchor_getOffset(c.anchor);
		EXPECT_EQ(offset.x, c.x) << c.json;
		EXPECT_EQ(offset.y, c.y) << c.json;
		// Taking an anchor apart and putting it together again must lose nothing.
		EXPECT_EQ(ZelAnchor_make(ZelAnchor_getHorizontal(c.anchor), ZelAnchor_getVertical(c.anchor)), c.anchor);
	}
	ZelList_ZelAnchor_release(allowed);
	EXPECT_EQ(ZelAnchor_makeCentered(), 5);
}

TEST(ZelAnchor, OrderNeedsBothComponentsAndSortsSafely)
{
	EXPECT_TRUE(ZelAnchor_isLessThan(0, 5));
	// Less means less in both components. 0 and 1 share the vertical value, so neither comes
	// before the other although they differ.
	EXPECT_FALSE(ZelAnchor_isLessThan(0, 1));
	EXPECT_FALSE(ZelAnchor_isLessThan(1, 0));
	EXPECT_FALSE(ZelAnchor_isLessThan(5, 5));
	EXPECT_TRUE(ZelAnchor_areEqual(6, 6));
	EXPECT_FALSE(ZelAnchor_areEqual(6, 9));

	// Not a strict weak order: the list's sort must still keep every element.
	ZelList_ZelAnchor list = ZelListCreate_ZelAnchor();
	ZelList_ZelAnchor_retain(list);
	// Each of the nine anchors appears twice, so the check below also notices a lost or doubled
	// duplicate. The order fails as a weak order here: 0 and 1 are unordered, and so are 1 and 5,
	// yet 0 is less than 5.
	const ZelAnchor values[] = {10, 1, 4, 0, 9, 2, 5, 8, 6, 10, 0, 5, 1, 2, 4, 6, 8, 9};
	for (ZelAnchor a : values)
		ZelListAppendValue_ZelAnchor(list, a);
	ZelListSort_ZelAnchor(list);
	std::vector<ZelAnchor> sorted(ZelListGetData_ZelAnchor(list), ZelListGetData_ZelAnchor(list) + ZelListGetCount_ZelAnchor(list));
	std::vector<ZelAnchor> expected(std::begin(values), std::end(values));
	// Both copies are sorted as plain numbers, so only the contents are compared. The order the
	// list's own sort left behind is deliberately not checked, as more than one result is
	// possible.
	std::sort(sorted.begin(), sorted.end());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(sorted, expected);
	ZelList_ZelAnchor_release(list);
}

TEST(ZelBlendMode, JsonNamesSummariesAndAliases)
{
	struct Case
	{
		ZelBlendMode mode;
		const char *json, *summary;
	};
	// Some literals are split before a letter, as in "\xA2" "f": a hex escape takes in every hex
	// digit that follows it, so an unsplit f would become part of the escape. The last row uses
	// 27, one past the last mode.
	const Case cases[] = {
		{ZelBlendMode_Normal, "\"normal\"", "Normal \xE2\x80\x94 Alpha"},
		{ZelBlendMode_Multiply, "\"multiply\"", "Multiply \xE2\x80\x94 b\xE2\x80\xA2" "f"},
		{ZelBlendMode_DarkerComponents, "\"darker-components\"", "Darker Components \xE2\x80\x94 min(b,f)"},
		{ZelBlendMode_Screen, "\"screen\"", "Screen \xE2\x80\x94 1-(1-b)\xE2\x80\xA2(1-f)"},
		{ZelBlendMode_LighterComponents, "\"lighter-components\"", "Lighter Components \xE2\x80\x94 max(b,f)"},
		{ZelBlendMode_LinearDodge, "\"linear-dodge\"", "Linear Dodge (Add) \xE2\x80\x94 b+f"},
		{ZelBlendMode_HardMix, "\"hard-mix\"", "Hard Mix"},
		{ZelBlendMode_Exclusion, "\"exclusion\"", "Exclusion \xE2\x80\x94 b+f-2\xE2\x80\xA2" "b\xE2\x80\xA2" "f"},
		{ZelBlendMode_Subtract, "\"subtract\"", "Subtract \xE2\x80\x94 b-f"},
		{ZelBlendMode_Power, "\"power\"", "Power \xE2\x80\x94 b^f"},
		{static_cast<ZelBlendMode>(27), "\"\"", ""},
	};
	for (const Case &c : cases)
	{
		std::string json = takeText(ZelBlendMode_getString(c.mode));
		EXPECT_EQ(json, c.json);
		EXPECT_EQ(takeText(ZelBlendMode_getSummary(c.mode)), c.summary);
		// Modes below 27 read back as themselves; the text of the outside value matches no mode
		// and falls back to normal.
		EXPECT_EQ(readJson(json.c_str(), ZelBlendMode_makeFromJson), c.mode < 27 ? c.mode : ZelBlendMode_Normal);
	}
	// The singular spellings are accepted when reading only. Writing gives the plural, so such a
	// text comes back changed while its mode stays the same.
	EXPECT_EQ(readJson("\"lighter-component\"", ZelBlendMode_makeFromJson), ZelBlendMode_LighterComponents);
	EXPECT_EQ(readJson("\"darker-component\"", ZelBlendMode_makeFromJson), ZelBlendMode_DarkerComponents);
	EXPECT_EQ(readJson("\"Multiply\"", ZelBlendMode_makeFromJson), ZelBlendMode_Normal);
	EXPECT_EQ(readJson("1", ZelBlendMode_makeFromJson), ZelBlendMode_Normal);
	EXPECT_EQ(ZelBlendMode_makeFromJson(nullptr), ZelBlendMode_Normal);

	// Every value's name reads back as itself; the allowed values are 0 ... 26.
	ZelList_ZelBlendMode allowed = ZelBlendMode_getAllowedValues();
	ZelList_ZelBlendMode_retain(allowed);
	ASSERT_EQ(ZelListGetCount_ZelBlendMode(allowed), 27u);
	for (uint64_t i = 1; i <= 27; ++i)
	{
		ZelBlendMode mode = ZelListGetValue_ZelBlendMode(allowed, i);
		// Positions start at 1 and modes at 0, so position i holds mode i - 1.
		EXPECT_EQ(mode, static_cast<ZelBlendMode>(i - 1));
		EXPECT_EQ(readJson(takeText(ZelBlendMode_getString(mode)).c_str(), ZelBlendMode_makeFromJson), mode);
	}
	ZelList_ZelBlendMode_release(allowed);
}

TEST(ZelOrientation, OnlyVerticalIsVertical)
{
	struct Case
	{
		const char *json;
		ZelOrientation orientation;
	};
	// Only the exact text gives vertical. A capital, a trailing space, a number or an array around
	// the word falls back to horizontal.
	const Case cases[] = {
		{"\"vertical\"", ZelOrientation_Vertical}, {"\"horizontal\"", ZelOrientation_Horizontal},
		{"\"Vertical\"", ZelOrientation_Horizontal}, {"\"vertical \"", ZelOrientation_Horizontal},
		{"1", ZelOrientation_Horizontal}, {"[\"vertical\"]", ZelOrientation_Horizontal},
		{"null", ZelOrientation_Horizontal},
	};
	for (const Case &c : cases)
		EXPECT_EQ(readJson(c.json, ZelOrientation_makeFromJson), c.orientation) << c.json;
	EXPECT_EQ(ZelOrientation_makeFromJson(nullptr), ZelOrientation_Horizontal);

	const auto seven = static_cast<ZelOrientation>(7);
	EXPECT_EQ(takeText(ZelOrientation_getString(ZelOrientation_Vertical)), "\"vertical\"");
	EXPECT_EQ(takeText(ZelOrientation_getString(seven)), "\"horizontal\"");
	EXPECT_EQ(takeText(ZelOrientation_getSummary(ZelOrientation_Vertical)), "Vertical");
	EXPECT_EQ(takeText(ZelOrientation_getSummary(seven)), "Horizontal");
	EXPECT_TRUE(ZelOrientation_isLessThan(ZelOrientation_Horizontal, ZelOrientation_Vertical));
	// 0x80000000 would be negative as a signed 32-bit number and sort first, so this holds only if
	// the values are compared unsigned.
	EXPECT_TRUE(ZelOrientation_isLessThan(ZelOrientation_Vertical, static_cast<ZelOrientation>(0x80000000u)));
	// Equality looks at the raw value: 7 is written as horizontal but is not equal to it.
	EXPECT_FALSE(ZelOrientation_areEqual(ZelOrientation_Horizontal, seven));

	// A list of them: the allowed values in order, items read one by one, an
	// outside value written as horizontal, a sort on the unsigned values.
	ZelList_ZelOrientation allowed = ZelOrientation_getAllowedValues();
	ZelList_ZelOrientation_retain(allowed);
	EXPECT_EQ(takeText(ZelList_ZelOrientation_getString(allowed)), "[\"horizontal\",\"vertical\"]");
	ZelList_ZelOrientation_release(allowed);
	json_object *json = json_tokener_parse("[\"vertical\",4,\"horizontal\",{}]");
	ZelList_ZelOrientation list = ZelList_ZelOrientation_makeFromJson(json);
	// The JSON is given back before the list is used, so the list may not depend on it afterwards.
	json_object_put(json);
	ZelList_ZelOrientation_retain(list);
	ZelListAppendValue_ZelOrientation(list, seven);
	// The items 4 and {} are kept as horizontal instead of being skipped, and the appended 7 is
	// written the same way: five entries in all.
	EXPECT_EQ(takeText(ZelList_ZelOrientation_getString(list)),
			  "[\"vertical\",\"horizontal\",\"horizontal\",\"horizontal\",\"horizontal\"]");
	ZelListSort_ZelOrientation(list);
	// Sorted, the list is three horizontals, the vertical and then 7, which kept its value
	// although it is written as horizontal.
	EXPECT_EQ(ZelListGetValue_ZelOrientation(list, 4), ZelOrientation_Vertical);
	EXPECT_EQ(ZelListGetValue_ZelOrientation(list, 5), seven);
	// Reading from a NULL list gives the default value.
	EXPECT_EQ(ZelListGetValue_ZelOrientation(nullptr, 1), ZelOrientation_Horizontal);
	ZelList_ZelOrientation_release(list);
}

}
