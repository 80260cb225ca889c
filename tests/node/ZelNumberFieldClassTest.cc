// The number field: what may be typed, numbers set from the graph in a pinned
// locale, and editing through the keyboard listener (key events injected into
// the window platform) ending in the canonical text.

#include "NumberFieldTestSupport.h"

#include "ZelLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using zel::widgettest::Entries;
using zel::widgettest::Log;
using zel::widgettest::NumberFieldNode;

class NumberFieldClass : public zel::widgettest::WidgetTest
{
};

namespace
{
/// Every text the layer tree draws, depth first.
void textsIn(ZelSceneObject object, std::vector<std::string> &texts)
{
	if (!object)
		return;
	if (ZelText text = ZelSceneObject_getText(object))
		texts.push_back(text);
	ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(object);
	for (uint64_t i = 1; i <= ZelListGetCount_ZelSceneObject(children); ++i)
		textsIn(ZelListGetValue_ZelSceneObject(children, i), texts);
}

std::vector<std::string> drawnTexts()
{
	std::vector<std::string> texts;
	textsIn(Log::lastLayer(), texts);
	return texts;
}
}

TEST_F(NumberFieldClass, CharacterValidatorTable)
{
	struct Case
	{
		const char *text;
		char32_t character;
		uint16_t position;
		bool allowDecimal;
		bool accepted;
	};
	const Case cases[] = {
		{"", U'7', 0, false, true},
		{"12", U'0', 2, false, true},
		{"", U'-', 0, false, true},
		{"12", U'-', 1, true, false},
		{"12", U'-', 2, true, false},
		{"1", U'.', 1, true, true},
		{"1", U',', 1, true, true},
		{"1,5", U'.', 3, true, false},
		{"1.5", U',', 3, true, false},
		{"1.5", U'.', 0, true, false},
		{"1", U'.', 1, false, false},
		{"1", U',', 1, false, false},
		{"1", U'a', 1, true, false},
		{"1", U' ', 1, true, false},
		{"1", U'+', 1, true, false},
		{"1", U'e', 1, true, false},
		{"1", U'\u0661', 1, true, false}, // a digit of another script
		{"1", U'\uFF0E', 1, true, false}, // a full-width full stop
	};
	for (const Case &c : cases)
		EXPECT_EQ(zel::node::number::validateCharInput(c.text, c.character, c.position, c.allowDecimal), c.accepted)
			<< "\"" << c.text << "\" + U+" << std::hex << (uint32_t)c.character << " at " << std::dec << c.position
			<< (c.allowDecimal ? " with decimals" : " without decimals");
}

TEST_F(NumberFieldClass, ParsingTakesTheLocaleAndGivesInfinityForNoNumber)
{
	zel::locale::ScopedUserLocale german("de_DE");
	EXPECT_DOUBLE_EQ(zel_ui_make_number_parseNumber("1,5"), 1.5);
	EXPECT_DOUBLE_EQ(zel_ui_make_number_parseNumber("-3"), -3);
	for (const char *none : {"", "abc", "-", ","})
		EXPECT_EQ(zel_ui_make_number_parseNumber(none), INFINITY) << "\"" << none << "\"";
	EXPECT_EQ(zel_ui_make_number_parseNumber(nullptr), INFINITY);
}

TEST_F(NumberFieldClass, SetValueIsShownInTheLocaleAndFiredOnceParsed)
{
	for (const auto &[locale, rounded] : {std::pair<const char *, const char *>{"de_DE", "1,23"}, {"en_US", "1.23"}})
	{
		zel::locale::ScopedUserLocale pinned(locale);
		NumberFieldNode field(2);
		EXPECT_EQ(field.event(false, INFINITY), (Entries{"layer"})) << "the first event: empty, nothing fired";
		EXPECT_EQ(field.text(), "");
		EXPECT_EQ(field.event(true, 1.23456), (Entries{"1.23", "layer"})) << locale;
		EXPECT_EQ(field.text(), rounded);
		EXPECT_EQ(field.event(true, 2), (Entries{"2", "layer"}));
		EXPECT_EQ(field.text(), "2") << "no trailing zeros";
		EXPECT_EQ(field.event(true, 2.000001), Entries{}) << "the same number again";
		EXPECT_EQ(field.event(true, -INFINITY), (Entries{"layer"})) << "no number: emptied, nothing fired";
		EXPECT_EQ(field.text(), "");
		EXPECT_EQ(field.event(true, 2), (Entries{"2", "layer"})) << "after no number the same value fires again";
	}
}

TEST_F(NumberFieldClass, AnEmptyFieldShowsItsPlaceholderWithReturnSignsForLineBreaks)
{
	NumberFieldNode field(2);
	field.placeholder = "15\nor more";
	field.event(true, INFINITY);
	EXPECT_EQ(drawnTexts(), std::vector<std::string>{"15⏎or more"});
	field.event(true, 3);
	EXPECT_EQ(drawnTexts(), std::vector<std::string>{"3"});
}

TEST_F(NumberFieldClass, TypingEndsInTheCanonicalNumber)
{
	zel::locale::ScopedUserLocale pinned("de_DE");
	NumberFieldNode field(2);
	field.event(false, INFINITY);
	field.type(U"5");
	EXPECT_EQ(field.text(), "") << "not focused: typing goes nowhere";
	EXPECT_EQ(Log::take(), (Entries{"layer"})) << "but the layer fires for every typed character";

	field.click();
	field.type(U"007x,5.9");
	EXPECT_EQ(field.text(), "007,59") << "letters and a second separator are refused";
	Log::take();
	field.type(U"\r");
	EXPECT_EQ(field.text(), "7,59") << "the canonical form at the end of editing";
	EXPECT_EQ(Log::take(), (Entries{"7.59", "layer"}));

	// Ending again with the same number fires no value.
	field.click();
	field.type(U"\r");
	EXPECT_EQ(Log::take(), (Entries{"layer", "layer"}));
	EXPECT_EQ(field.text(), "7,59");
}

TEST_F(NumberFieldClass, EditingEndsEmptyForNoNumberAndWholeWithoutDecimalPlaces)
{
	{
		NumberFieldNode field(2);
		field.event(false, INFINITY);
		field.click();
		field.type(U"-\r");
		EXPECT_EQ(field.text(), "");
		EXPECT_EQ(Log::take(), (Entries{"layer", "layer", "layer"})) << "no value for no number";
	}
	{
		NumberFieldNode field(0);
		field.event(false, INFINITY);
		field.click();
		field.type(U"-1.5,2\r");
		EXPECT_EQ(field.text(), "-152");
		Entries fired = Log::take();
		ASSERT_GE(fired.size(), 2u);
		EXPECT_EQ(fired[fired.size() - 2], "-152") << "the value, then the layer of the last key";
	}
}
