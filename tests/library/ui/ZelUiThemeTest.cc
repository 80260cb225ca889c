// Theme values: JSON forms with their defaults, the registry, equality and
// ordering within and across classes, groups and the lookup by widget kind.

#include "UiTestSupport.h"

#include "ZelList_ZelUiTheme.h"
#include "ZelOrientation.h"
#include "ZelUiThemeButtonRounded.h"
#include "ZelUiThemeGroup.h"
#include "ZelUiThemeSliderRounded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// json-c walks an object's keys in the order they were added, so the result shows field order as
// well as presence. The keys are copied into strings because json_object_put frees the object they
// belong to.
std::vector<std::string> keysOf(ZelUiTheme theme)
{
	std::vector<std::string> keys;
	json_object *json = ZelUiTheme_getJson(theme);
	json_object_object_foreach(json, key, value)
	{
		(void)value;
		keys.push_back(key);
	}
	json_object_put(json);
	return keys;
}

// Stands in text for a missing theme, so that a comparison with a null result fails with a
// readable message instead of dereferencing null.
std::string typeOf(ZelUiTheme theme)
{
	return theme ? theme->getType() : "(none)";
}
}

// Builds each class from its type alone, so every other key must come from the defaults, then
// sends the written text through the reader once more. Equality of the two themes allows a
// tolerance, so the texts are compared too.
TEST(UiTheme, EachClassWritesEveryDefaultInFieldOrderAndReadsItBack)
{
	struct Case
	{
		const char *type, *summary;
		// The full key list in the order it must be written. A new field in a theme class has to
		// be added here at the same place.
		std::vector<std::string> keys;
	} cases[] = {
		{"ZelUiThemeButtonRounded", "Action Button Theme (Rounded)",
		 {"type", "minimumWidth", "minimumHeight", "labelFont", "labelPosition", "labelPadding", "labelColor", "labelColorHovered",
		  "labelColorPressed", "backgroundColor", "backgroundColorHovered", "backgroundColorPressed", "borderColor", "borderColorHovered",
		  "borderColorPressed", "borderThickness", "cornerRoundness"}},
		{"ZelUiThemeToggleRounded", "Toggle Button Theme (Rounded)",
		 {"type", "labelFont", "labelColor", "labelColorHovered", "labelColorPressed", "labelColorToggled", "labelColorToggledAndHovered",
		  "checkmarkColor", "checkmarkColorHovered", "checkmarkColorPressed", "checkmarkBorderColor", "checkmarkBorderColorHovered",
		  "checkmarkBorderColorPressed", "checkboxBackgroundColor", "checkboxBackgroundColorHovered", "checkboxBackgroundColorPressed",
		  "checkboxBackgroundColorToggled", "checkboxBackgroundColorToggledAndHovered", "checkboxBorderColor", "checkboxBorderColorHovered",
		  "checkboxBorderColorPressed", "checkboxBorderColorToggled", "checkboxBorderColorToggledAndHovered", "checkboxBorderThickness",
		  "checkboxCornerRoundness", "marginBetweenCheckboxAndLabel"}},
		{"ZelUiThemeSliderRounded", "Slider Theme (Rounded)",
		 {"type", "labelFont", "labelColor", "labelColorHovered", "handleWidth", "handleHeight", "handleBorderThickness", "handleCornerRoundness",
		  "handleColor", "handleColorHovered", "handleColorPressed", "handleBorderColor", "handleBorderColorHovered", "handleBorderColorPressed",
		  "trackDepth", "trackBorderThickness", "trackCornerRoundness", "activeTrackColor", "activeTrackColorHovered", "activeTrackBorderColor",
		  "activeTrackBorderColorHovered", "inactiveTrackColor", "inactiveTrackColorHovered", "inactiveTrackBorderColor",
		  "inactiveTrackBorderColorHovered", "marginBetweenTrackAndLabel"}},
		{"ZelUiThemeTextFieldRounded", "Text Field Theme (Rounded)",
		 {"type", "font", "textAnchor", "textPadding", "textColor", "textColorHovered", "textColorActive", "backgroundColor",
		  "backgroundColorHovered", "backgroundColorActive", "borderColor", "borderColorHovered", "borderColorActive", "borderThickness",
		  "cursorColor", "selectionColor", "cornerRoundness"}},
	};
	for (const Case &c : cases)
	{
		HeldTheme theme((std::string("{\"type\":\"") + c.type + "\"}").c_str());
		// An ASSERT leaves the whole test, so a class that can't be made also ends the checks of
		// the classes after it.
		ASSERT_NE(theme.theme, nullptr) << c.type;
		EXPECT_EQ(typeOf(theme), c.type);
		EXPECT_EQ(taken(ZelUiTheme_getSummary(theme)), c.summary);
		EXPECT_EQ(keysOf(theme), c.keys) << c.type;
		std::string text = taken(ZelUiTheme_getString(theme));
		HeldTheme again(text.c_str());
		EXPECT_TRUE(ZelUiTheme_areEqual(theme, again)) << text;
		// Equal themes must not order before each other; the read-back theme differs in no field,
		// not even by rounding.
		EXPECT_FALSE(ZelUiTheme_isLessThan(theme, again));
		EXPECT_EQ(taken(ZelUiTheme_getString(again)), text);
	}
	// The defaults themselves, written out.
	HeldTheme button("{\"type\":\"ZelUiThemeButtonRounded\"}");
	// Pins the digits as well as the values. Sizes are doubles, so 0.08 prints as
	// 0.080000000000000002, while colours and paddings are floats widened on writing, so an alpha
	// of 0.7 prints as 0.69999998807907104. Changing a field between float and double changes this
	// text.
	EXPECT_EQ(taken(ZelUiTheme_getString(button)),
			  "{\"type\":\"ZelUiThemeButtonRounded\",\"minimumWidth\":0.25,\"minimumHeight\":0.080000000000000002,\"labelFont\":{\"fontName\":"
			  "\"Avenir-Medium\",\"pointSize\":24.0,\"underline\":false,\"color\":{\"r\":1.0,\"g\":1.0,\"b\":1.0,\"a\":1.0},\"alignment\":"
			  "\"center\",\"characterSpacing\":1.0,\"lineSpacing\":1.0},\"labelPosition\":\"center-center\","
			  "\"labelPadding\":{\"x\":0.029999999329447746,\"y\":0.0},\"labelColor\":{\"r\":1.0,\"g\":1.0,\"b\":1.0,\"a\":"
			  "0.69999998807907104},\"labelColorHovered\":{\"r\":1.0,\"g\":1.0,\"b\":1.0,\"a\":1.0},\"labelColorPressed\":{\"r\":1.0,\"g\":1.0,"
			  "\"b\":1.0,\"a\":1.0},\"backgroundColor\":{\"r\":0.40000000596046448,\"g\":0.40000000596046448,\"b\":0.40000000596046448,\"a\":1.0},"
			  "\"backgroundColorHovered\":{\"r\":0.40000000596046448,\"g\":0.41999998688697815,\"b\":0.43999999761581421,\"a\":1.0},"
			  "\"backgroundColorPressed\":{\"r\":0.40000000596046448,\"g\":0.5,\"b\":0.60000002384185791,\"a\":1.0},\"borderColor\":{\"r\":"
			  "0.46000000834465027,\"g\":0.46000000834465027,\"b\":0.46000000834465027,\"a\":1.0},\"borderColorHovered\":{\"r\":"
			  "0.46000000834465027,\"g\":0.47999998927116394,\"b\":0.49000000953674316,\"a\":1.0},\"borderColorPressed\":{\"r\":"
			  "0.46000000834465027,\"g\":0.55000001192092896,\"b\":0.63999998569488525,\"a\":1.0},\"borderThickness\":0.0050000000000000001,"
			  "\"cornerRoundness\":0.5}");
}

TEST(UiTheme, PresentKeysAreReadByTheirTypeAndMissingOnesDefault)
{
	// Covers the three states of a key: present with a value, present but null, and missing. A
	// null counts as present, so it is read by the field's type and doesn't bring back the theme's
	// default.
	HeldTheme slider("{\"type\":\"ZelUiThemeSliderRounded\",\"handleWidth\":0.1,\"trackDepth\":null,\"handleColor\":null}");
	// The cast relies on the type named in the JSON above. The reference points into the theme, so
	// it is good only while `slider` holds it.
	const auto &f = static_cast<ZelUiThemeSliderRounded *>(slider.theme)->fields;
	EXPECT_DOUBLE_EQ(f.handleWidth, 0.1);
	EXPECT_DOUBLE_EQ(f.trackDepth, 0);
	// A null colour reads as opaque black: the three colour channels are 0 but alpha is 1.
	expectColor(f.handleColor, ZelColor{0, 0, 0, 1}, "handleColor: null");
	// These two keys are absent from the JSON, so they show the slider's own defaults.
	EXPECT_DOUBLE_EQ(f.handleHeight, 0.06);
	EXPECT_DOUBLE_EQ(f.marginBetweenTrackAndLabel, 0.01);

	// A present font is read whole by the font type: its missing keys take the font type's defaults.
	HeldTheme button("{\"type\":\"ZelUiThemeButtonRounded\",\"labelFont\":{\"fontName\":\"Avenir-Medium\"}}");
	const auto &b = static_cast<ZelUiThemeButtonRounded *>(button.theme)->fields;
	EXPECT_STREQ(b.labelFont.fontName, "Avenir-Medium");
	// 24 is the point size in the button's default label font. Any other size here shows that a
	// partly given font isn't merged with that default.
	EXPECT_NE(b.labelFont.pointSize, 24);
	// The theme holds the one reference to its font's name.
	EXPECT_EQ(ZelHeap_getReferenceCount(b.labelFont.fontName), 1);
}

TEST(UiTheme, WhatNamesNoRegisteredClassIsNoTheme)
{
	// The first two texts are one word short of a registered name and one letter past it, so the
	// name must match whole. The rest have a type that isn't a string, no type, or no object at
	// all.
	for (const char *text : {"{\"type\":\"ZelUiThemeButton\"}", "{\"type\":\"ZelUiThemeButtonRoundedX\"}", "{\"type\":3}", "{}", "null", "[1]"})
	{
		HeldTheme theme(text);
		EXPECT_EQ(theme.theme, nullptr) << text;
	}
	EXPECT_EQ(ZelUiTheme_makeFromJson(nullptr), nullptr);
	// A null theme still has a summary and a text, so callers can print one without a check. Its
	// JSON is a null pointer, which is how json-c represents the JSON value null.
	EXPECT_EQ(taken(ZelUiTheme_getSummary(nullptr)), "No theme");
	EXPECT_EQ(taken(ZelUiTheme_getString(nullptr)), "null");
	EXPECT_EQ(ZelUiTheme_getJson(nullptr), nullptr);
}

TEST(UiTheme, EqualityAndOrderWithinAndAcrossClasses)
{
	// One theme of each of four classes. Their names first differ after \"ZelUiTheme\", where B <
	// G < S < T gives the order expected below.
	HeldTheme button("{\"type\":\"ZelUiThemeButtonRounded\"}");
	HeldTheme group("{\"type\":\"ZelUiThemeGroup\"}");
	HeldTheme slider("{\"type\":\"ZelUiThemeSliderRounded\"}");
	HeldTheme toggle("{\"type\":\"ZelUiThemeToggleRounded\"}");

	EXPECT_TRUE(ZelUiTheme_areEqual(nullptr, nullptr));
	EXPECT_FALSE(ZelUiTheme_areEqual(button, nullptr));
	EXPECT_FALSE(ZelUiTheme_areEqual(nullptr, button));
	// No theme sorts after any theme given here, and not before itself, so null entries gather at
	// the end of a sorted list.
	EXPECT_TRUE(ZelUiTheme_isLessThan(button, nullptr));
	EXPECT_FALSE(ZelUiTheme_isLessThan(nullptr, button));
	EXPECT_FALSE(ZelUiTheme_isLessThan(nullptr, nullptr));

	// Across classes by class name, byte-wise.
	EXPECT_FALSE(ZelUiTheme_areEqual(button, group));
	EXPECT_TRUE(ZelUiTheme_isLessThan(button, group));
	EXPECT_FALSE(ZelUiTheme_isLessThan(group, button));
	EXPECT_FALSE(ZelUiTheme_isLessThan(slider, button));
	EXPECT_TRUE(ZelUiTheme_isLessThan(slider, toggle));

	// Within a class, field by field: tolerance for equality, none for order.
	HeldTheme round3("{\"type\":\"ZelUiThemeButtonRounded\",\"cornerRoundness\":0.3}");
	EXPECT_FALSE(ZelUiTheme_areEqual(round3, button));
	// Only cornerRoundness differs, 0.3 against the default 0.5, so the comparison has to pass all
	// the equal fields before it.
	EXPECT_TRUE(ZelUiTheme_isLessThan(round3, button));
	EXPECT_FALSE(ZelUiTheme_isLessThan(button, round3));
	// 0.249999 is 0.000001 below the default 0.25: within the tolerance, so the themes are equal,
	// yet still less in order. Code must not take \"equal\" to mean that neither sorts before the
	// other.
	HeldTheme narrower("{\"type\":\"ZelUiThemeButtonRounded\",\"minimumWidth\":0.249999}");
	EXPECT_TRUE(ZelUiTheme_areEqual(narrower, button));
	EXPECT_TRUE(ZelUiTheme_isLessThan(narrower, button));
	// The first differing field decides, whatever later fields say.
	HeldTheme wideButRound("{\"type\":\"ZelUiThemeButtonRounded\",\"minimumWidth\":0.3,\"cornerRoundness\":0.1}");
	// minimumWidth comes first and 0.3 is above 0.25, so the button sorts first although its
	// cornerRoundness of 0.5 is above 0.1.
	EXPECT_TRUE(ZelUiTheme_isLessThan(button, wideButRound));
	// This margin is the slider's last field, 0.02 against the default 0.01, so a comparison that
	// stopped early would miss it.
	HeldTheme margin("{\"type\":\"ZelUiThemeSliderRounded\",\"marginBetweenTrackAndLabel\":0.02}");
	EXPECT_TRUE(ZelUiTheme_isLessThan(slider, margin));
	EXPECT_FALSE(ZelUiTheme_areEqual(slider, margin));
}

TEST(UiTheme, GroupsWithoutAListAndWithElements)
{
	// A missing \"elements\" key leaves the list pointer null, which is written as null and read
	// back as null. That is a different state from an empty list, which is written as [].
	HeldTheme empty("{\"type\":\"ZelUiThemeGroup\"}");
	std::string text = taken(ZelUiTheme_getString(empty));
	EXPECT_EQ(text, "{\"type\":\"ZelUiThemeGroup\",\"elements\":null}");
	HeldTheme again(text.c_str());
	EXPECT_EQ(static_cast<ZelUiThemeGroup *>(again.theme)->elements, nullptr);
	EXPECT_TRUE(ZelUiTheme_areEqual(empty, again));
	EXPECT_EQ(taken(ZelUiTheme_getSummary(empty)), "Widget Theme Group");

	// No array: an empty list. Unknown elements: NULL entries, kept in place.
	HeldTheme notArray("{\"type\":\"ZelUiThemeGroup\",\"elements\":5}");
	EXPECT_EQ(taken(ZelUiTheme_getString(notArray)), "{\"type\":\"ZelUiThemeGroup\",\"elements\":[]}");
	HeldTheme mixed("{\"type\":\"ZelUiThemeGroup\",\"elements\":[{\"type\":\"Nothing\"},{\"type\":\"ZelUiThemeToggleRounded\"},null]}");
	// Borrowed from the group, which keeps the list alive while `mixed` is in scope.
	ZelList_ZelUiTheme elements = static_cast<ZelUiThemeGroup *>(mixed.theme)->elements;
	// List positions count from 1. With the count known to be 3, the null at position 3 is a
	// stored entry and not a read past the end.
	ASSERT_EQ(ZelListGetCount_ZelUiTheme(elements), 3u);
	EXPECT_EQ(ZelListGetValue_ZelUiTheme(elements, 1), nullptr);
	EXPECT_EQ(typeOf(ZelListGetValue_ZelUiTheme(elements, 2)), "ZelUiThemeToggleRounded");
	EXPECT_EQ(ZelListGetValue_ZelUiTheme(elements, 3), nullptr);

	// Groups compare as their lists: item by item, shorter first.
	HeldTheme one("{\"type\":\"ZelUiThemeGroup\",\"elements\":[{\"type\":\"ZelUiThemeButtonRounded\"}]}");
	HeldTheme oneAgain("{\"type\":\"ZelUiThemeGroup\",\"elements\":[{\"type\":\"ZelUiThemeButtonRounded\"}]}");
	// The trailing null counts as an item: the first items match, so `one` sorts first because it
	// is shorter.
	HeldTheme two("{\"type\":\"ZelUiThemeGroup\",\"elements\":[{\"type\":\"ZelUiThemeButtonRounded\"},null]}");
	// Same length as `one`, so the item decides: ButtonRounded sorts before SliderRounded by class
	// name.
	HeldTheme other("{\"type\":\"ZelUiThemeGroup\",\"elements\":[{\"type\":\"ZelUiThemeSliderRounded\"}]}");
	EXPECT_TRUE(ZelUiTheme_areEqual(one, oneAgain));
	EXPECT_FALSE(ZelUiTheme_areEqual(one, two));
	EXPECT_TRUE(ZelUiTheme_isLessThan(one, two));
	EXPECT_TRUE(ZelUiTheme_isLessThan(one, other));
	EXPECT_FALSE(ZelUiTheme_isLessThan(other, one));
	// `empty` has no list at all, and still sorts before a group with one element.
	EXPECT_TRUE(ZelUiTheme_isLessThan(empty, one));
}

TEST(UiTheme, GroupsHoldTheirListAndTheListItsThemes)
{
	ZelList_ZelUiTheme list = ZelListCreate_ZelUiTheme();
	// Only the object's identity and reference count matter here, so most of the values are zero.
	ZelUiTheme button = ZelUiTheme_makeButtonRounded(0.25, 0.08, ZelFont_makeDefault(), 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0);
	ZelListAppendValue_ZelUiTheme(list, button);
	{
		// The inner scope ends this hold before the last checks. The test retains neither object
		// itself, so each count of 1 is the group's hold on the list and the list's hold on the
		// button.
		HeldTheme group(ZelUiTheme_makeGroup(list));
		EXPECT_EQ(ZelHeap_getReferenceCount(list), 1);
		EXPECT_EQ(ZelHeap_getReferenceCount(button), 1);
		EXPECT_EQ(static_cast<ZelUiThemeGroup *>(group.theme)->elements, list);
	}
	// The last release of the group released the list, which released the theme.
	EXPECT_EQ(ZelHeap_getReferenceCount(list), -1);
	// -1 is the count reported once the object is gone. Both pointers dangle by now and serve only
	// as addresses to ask about.
	EXPECT_EQ(ZelHeap_getReferenceCount(button), -1);
}

TEST(UiTheme, SpecificThemeByWidgetKind)
{
	HeldTheme toggle("{\"type\":\"ZelUiThemeToggleRounded\"}");
	// Widths of 0.5 and 0.7 keep these buttons apart from each other and from a fresh default,
	// whose width is 0.25.
	HeldTheme buttonA("{\"type\":\"ZelUiThemeButtonRounded\",\"minimumWidth\":0.5}");
	HeldTheme buttonB("{\"type\":\"ZelUiThemeButtonRounded\",\"minimumWidth\":0.7}");
	ZelList_ZelUiTheme list = ZelListCreate_ZelUiTheme();
	// The null comes first, so each search of this group has to step over it before it can find
	// anything.
	ZelListAppendValue_ZelUiTheme(list, nullptr);
	ZelListAppendValue_ZelUiTheme(list, toggle);
	ZelListAppendValue_ZelUiTheme(list, buttonA);
	ZelListAppendValue_ZelUiTheme(list, buttonB);
	HeldTheme group(ZelUiTheme_makeGroup(list));

	// Both buttons match this kind; the earlier one in the list wins.
	EXPECT_EQ(ZelUiTheme_getSpecificTheme(group, "ZelUiThemeButton"), buttonA.theme);
	EXPECT_EQ(ZelUiTheme_getSpecificTheme(group, "ZelUiThemeToggle"), toggle.theme);
	// A theme that is no group answers for itself when its class is of the kind asked for.
	EXPECT_EQ(ZelUiTheme_getSpecificTheme(buttonB, "ZelUiThemeButton"), buttonB.theme);

	// A new default each time the lookup falls through, never cached.
	struct Case
	{
		// Three ways to find nothing: a group without that kind, no theme at all, and a single
		// theme of another kind.
		ZelUiTheme theme;
		const char *base, *made;
	} cases[] = {
		{group, "ZelUiThemeSlider", "ZelUiThemeSliderRounded"},
		{nullptr, "ZelUiThemeTextField", "ZelUiThemeTextFieldRounded"},
		{buttonA, "ZelUiThemeToggle", "ZelUiThemeToggleRounded"},
	};
	for (const Case &c : cases)
	{
		HeldTheme made(ZelUiTheme_getSpecificTheme(c.theme, c.base));
		// `made` is still held here. Were it released first, the allocator could hand out the same
		// address again and the two pointers could match by chance.
		HeldTheme second(ZelUiTheme_getSpecificTheme(c.theme, c.base));
		EXPECT_EQ(typeOf(made), c.made);
		EXPECT_NE(made.theme, second.theme);
		// The fallback must have the same values as a theme read from JSON that names only its
		// type.
		HeldTheme defaults((std::string("{\"type\":\"") + c.made + "\"}").c_str());
		EXPECT_TRUE(ZelUiTheme_areEqual(made, defaults));
	}

	// Only the group's own elements are searched.
	ZelList_ZelUiTheme outer = ZelListCreate_ZelUiTheme();
	ZelList_ZelUiTheme inner = ZelListCreate_ZelUiTheme();
	ZelListAppendValue_ZelUiTheme(inner, buttonA);
	// Puts buttonA one level down, inside a group that is itself an element of the outer group.
	ZelListAppendValue_ZelUiTheme(outer, ZelUiTheme_makeGroup(inner));
	HeldTheme nested(ZelUiTheme_makeGroup(outer));
	HeldTheme fallback(ZelUiTheme_getSpecificTheme(nested, "ZelUiThemeButton"));
	EXPECT_NE(fallback.theme, buttonA.theme);
	EXPECT_EQ(typeOf(fallback), "ZelUiThemeButtonRounded");
	// The fallback has the default width 0.25 and buttonA has 0.5, so a copy of buttonA would be
	// caught as well as buttonA itself.
	EXPECT_FALSE(ZelUiTheme_areEqual(fallback, buttonA));
}
