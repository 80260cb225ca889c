// Keys, modifier keys, mouse buttons, cursors, window levels, multisampling
// and interaction types: their JSON, summaries, tables and the key-code bridge.

#include "TypeTestSupport.h"

#include "ZelCursor.h"
#include "ZelInteractionType.h"
#include "ZelKey.h"
#include "ZelKeyboardLayout.h"
#include "ZelKeyboardLayoutPlatform.h"
#include "ZelList_ZelCursor.h"
#include "ZelList_ZelKey.h"
#include "ZelList_ZelModifierKey.h"
#include "ZelList_ZelMouseButton.h"
#include "ZelList_ZelMultisample.h"
#include "ZelModifierKey.h"
#include "ZelMouseButton.h"
#include "ZelMultisample.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

/// Reads JSON text with `read`.
template <typename Reader>
auto fromJson(const char *text, Reader read)
{
	return readJson(text, read);
}

/// The values of a list, then releases it (new lists have count 0).
template <typename List, typename Count, typename Get>
std::vector<uint32_t> listValues(List list, Count count, Get get)
{
	std::vector<uint32_t> values;
	// Lists are read from position 1 up to and including the count, so an empty list gives an
	// empty vector.
	for (uint64_t i = 1; i <= count(list); ++i)
		values.push_back(get(list, i));
	// The values are copied out first, because this pair takes the count from 0 to 1 and back to
	// 0, which ends the list's life.
	ZelRetain(list);
	ZelRelease(list);
	return values;
}

/// Installs a keyboard layout for the life of the object.
struct LayoutScope
{
	// Installing the new layout hands back the old one, which is kept for the destructor. Scopes
	// can be nested: they end in reverse order, so each puts back what it found.
	explicit LayoutScope(zel::input::KeyboardLayout layout) : previous(zel::input::setKeyboardLayout(std::move(layout))) {}
	~LayoutScope() { zel::input::setKeyboardLayout(previous); }
	zel::input::KeyboardLayout previous;
};

}

TEST(ZelKey, NamesRoundTripAndCodesFollowTheTable)
{
	std::set<std::string> names;
	for (ZelKey key = 0; key < ZelKey_Count; ++key)
	{
		json_object *json = ZelKey_getJson(key);
		// Copied into a string because json-c owns the text it returns, and json_object_put below
		// frees it along with the object.
		std::string name = json_object_get_string(json);
		EXPECT_EQ(ZelKey_makeFromJson(json), key) << name;
		json_object_put(json);
		names.insert(name);
		int code = zel::input::getMacVirtualKeyCode(key);
		// ZelKey_Any stands for no single key, so only the other keys must be found again from
		// their own code.
		if (key != ZelKey_Any)
		{
			EXPECT_EQ(ZelKey_makeFromMacVirtualKeyCode(static_cast<uint16_t>(code)), key) << name;
		}
	}
	// The set drops duplicates, so two keys sharing one name would bring the size below 118.
	EXPECT_EQ(names.size(), 118u);

	struct Row
	{
		const char *name;
		int code;
	};
	// Fixed pairs back up the round trip above, which would still pass if two keys had their codes
	// swapped in both directions.
	const Row rows[] = {{"A", 0},   {"S", 1},         {"B", 11},      {"L", 37},      {"Grave", 50},   {"KeypadDecimal", 65},
						{"Keypad8", 91}, {"Keypad9", 92}, {"Return", 36}, {"Tab", 48},    {"Function", 63}, {"F17", 64},
						{"F20", 90}, {"F5", 96},      {"F15", 113},   {"UpArrow", 126}, {"Yen", 93},    {"Eisu", 102},
						{"Kana", 104}};
	for (const Row &row : rows)
	{
		std::string json = std::string("\"") + row.name + "\"";
		ZelKey key = fromJson(json.c_str(), ZelKey_makeFromJson);
		EXPECT_EQ(zel::input::getMacVirtualKeyCode(key), row.code) << row.name;
	}
	EXPECT_EQ(fromJson("\"A\"", ZelKey_makeFromJson), 1u);
	EXPECT_EQ(fromJson("\"Kana\"", ZelKey_makeFromJson), 117u);
	// Names are matched with their case, and a number is not taken for a key code: 36 is the code
	// of Return, yet as JSON it reads as ZelKey_Any.
	EXPECT_EQ(fromJson("\"a\"", ZelKey_makeFromJson), ZelKey_Any);
	EXPECT_EQ(fromJson("36", ZelKey_makeFromJson), ZelKey_Any);
	// 118 is the first value after Kana, the last key at 117. Its JSON is a quoted empty string
	// and its summary is empty.
	EXPECT_EQ(takeText(ZelKey_getString(118)), "\"\"");
	EXPECT_EQ(takeText(ZelKey_getSummary(118)), "");

	std::vector<uint32_t> allowed = listValues(ZelKey_getAllowedValues(), ZelListGetCount_ZelKey, ZelListGetValue_ZelKey);
	ASSERT_EQ(allowed.size(), 118u);
	// Each value equals its index, so the list runs from 0 to 117 in order and without gaps.
	for (uint32_t i = 0; i < allowed.size(); ++i)
		EXPECT_EQ(allowed[i], i);
}

TEST(ZelKey, CodesWithoutAKeyGiveAny)
{
	// The first ten codes are gaps inside the range 0 to 126; 127, 200 and 65535 lie past it. Both
	// kinds must give ZelKey_Any rather than an error or a neighbouring key.
	for (uint16_t code : {10, 52, 54, 66, 68, 70, 77, 108, 110, 112, 127, 200, 65535})
		EXPECT_EQ(ZelKey_makeFromMacVirtualKeyCode(code), ZelKey_Any) << code;
	int named = 0;
	for (uint16_t code = 0; code <= 126; ++code)
		named += ZelKey_makeFromMacVirtualKeyCode(code) != ZelKey_Any;
	// Codes 0 to 126 are 127 values, and the ten gaps listed above leave 117. A key added to or
	// lost from the table changes this number.
	EXPECT_EQ(named, 117);
	EXPECT_EQ(ZelKey_makeFromMacVirtualKeyCode(36), ZelKey_Return);

	for (uint16_t code = 0; code < 300; ++code)
	{
		// ZelKey_Any matches even codes that belong to no key, such as 10 or 299, while a named
		// key matches its own code alone.
		EXPECT_TRUE(ZelKey_doesMacVirtualKeyCodeMatch(code, ZelKey_Any));
		EXPECT_EQ(ZelKey_doesMacVirtualKeyCodeMatch(code, ZelKey_Return), code == 36) << code;
	}
}

TEST(ZelKey, SummariesFollowTheKeyboardLayout)
{
	struct Row
	{
		const char *key;
		const char *withUs;
		const char *withoutLayout;
	};
	// A and Slash show the typed text when there is a layout and their own name when there is
	// none. Keypad1 gets the space in its summary only from the layout, whereas KeypadEnter,
	// KeypadClear and KeypadComma read the same both ways. Space, the arrow and "any" keep their
	// names throughout.
	const Row rows[] = {
		{"A", "a", "A"},
		{"Slash", "/", "Slash"},
		{"Keypad1", "Keypad 1", "Keypad1"},
		{"KeypadEnter", "Keypad Enter", "Keypad Enter"},
		{"KeypadClear", "Keypad Clear", "Keypad Clear"},
		{"KeypadComma", "Keypad ,", "Keypad ,"},
		{"Space", "Space", "Space"},
		{"LeftArrow", "LeftArrow", "LeftArrow"},
		{"any", "any", "any"},
	};
	for (const Row &row : rows)
	{
		std::string json = std::string("\"") + row.key + "\"";
		ZelKey key = fromJson(json.c_str(), ZelKey_makeFromJson);
		{
			// The inner block ends this scope before the null layout goes in, so the two
			// expectations never share a layout.
			LayoutScope us(zel::input::usKeyboardLayout);
			EXPECT_EQ(takeText(ZelKey_getSummary(key)), row.withUs) << row.key;
		}
		// A null function means that no layout is installed, and summaries must then come from the
		// keys' own names.
		LayoutScope none(nullptr);
		EXPECT_EQ(takeText(ZelKey_getSummary(key)), row.withoutLayout) << row.key;
	}

	// A layout that types the same for every key: the space and control
	// characters are unusable, other texts are taken whole.
	for (const char *typed : {" ", "\x01", ""})
	{
		LayoutScope fixed([typed](uint16_t, uint64_t, uint32_t *) { return zel::type::copyText(typed); });
		// Key 1 is A. With nothing usable typed, the summary falls back to that name, in capitals,
		// and not to the "a" of the US layout.
		EXPECT_EQ(takeText(ZelKey_getSummary(1)), "A");
	}
	// The text is one letter, é, in two UTF-8 bytes. Code that took only the first byte, or only
	// ASCII, would fail here.
	LayoutScope wide([](uint16_t, uint64_t, uint32_t *) { return zel::type::copyText("\xC3\xA9"); });
	EXPECT_EQ(takeText(ZelKey_getSummary(1)), "\xC3\xA9");
	// For a keypad key the typed text follows the prefix "Keypad ", whatever the layout types.
	EXPECT_EQ(takeText(ZelKey_getSummary(57)), "Keypad \xC3\xA9");
}

TEST(ZelKey, SummariesOnAGermanLayout)
{
	std::string why;
	std::shared_ptr<zel::keyboard::Layout> german = zel::keyboard::makeLayoutFromNames("de", "", "", "en_US.UTF-8", &why);
	ASSERT_TRUE(german) << why;
	// The lambda holds its own share of the layout, so the layout lives as long as the installed
	// function or a copy of it does.
	LayoutScope de([german](uint16_t code, uint64_t flags, uint32_t *dead) { return german->characters(code, flags, dead); });
	struct Row
	{
		const char *key;
		const char *summary;
	};
	// Keys are named by their place on a US keyboard, so Y types "z" and Z types "y" in German.
	// The escaped bytes are ö and ß in UTF-8, and the decimal key of the keypad types a comma.
	const Row rows[] = {
		{"A", "a"},
		{"Y", "z"},
		{"Z", "y"},
		{"Semicolon", "\xC3\xB6"},
		{"Minus", "\xC3\x9F"},
		{"Keypad1", "Keypad 1"},
		{"KeypadDecimal", "Keypad ,"},
		{"KeypadEnter", "Keypad Enter"},
		{"KeypadClear", "Keypad Clear"},
		{"Equal", "Equal"},  // a dead key types nothing by itself
		{"Space", "Space"},
	};
	for (const Row &row : rows)
	{
		std::string json = std::string("\"") + row.key + "\"";
		EXPECT_EQ(takeText(ZelKey_getSummary(fromJson(json.c_str(), ZelKey_makeFromJson))), row.summary) << row.key;
	}
}

TEST(ZelKey, TheUsLayoutOfXkbTypesAsTheUsTable)
{
	std::string why;
	std::unique_ptr<zel::keyboard::Layout> xkb = zel::keyboard::makeLayoutFromNames("us", "", "", "en_US.UTF-8", &why);
	ASSERT_TRUE(xkb) << why;
	// Every key of the main block, plain and with Shift; letters with Command and Control too.
	for (uint16_t code = 0; code <= 50; ++code)
	{
		if (code == 10)
			continue;  // the ISO key, which a US keyboard has not
		bool letter = false;
		{
			uint32_t dead = 0;
			// The US table decides what counts as a letter: exactly one byte from a to z when
			// typed without modifiers.
			std::string plain = takeText(zel::input::usKeyboardLayout(code, 0, &dead));
			letter = plain.size() == 1 && plain[0] >= 'a' && plain[0] <= 'z';
		}
		// Code 0 types "a" and is compared with four flag sets; code 18 types "1" and is compared
		// with two. Keys that are not letters are left out for Command and Control, so nothing is
		// claimed about them there.
		std::vector<uint64_t> flagSets = {0, ZelModifierFlag_Shift};
		if (letter)
			flagSets.insert(flagSets.end(), {ZelModifierFlag_Command, ZelModifierFlag_Control});
		for (uint64_t flags : flagSets)
		{
			// Starts at zero for each flag set, so that a pending dead key can't reach into the
			// next comparison.
			uint32_t dead = 0;
			EXPECT_EQ(takeText(xkb->characters(code, flags, &dead)), takeText(zel::input::usKeyboardLayout(code, flags, &dead)))
				<< "code " << code << ", flags 0x" << std::hex << flags;
		}
	}
}

TEST(ZelKey, UsLayoutTypesWithTheModifierQuirks)
{
	LayoutScope us(zel::input::usKeyboardLayout);
	uint32_t dead = 0;
	struct Row
	{
		uint16_t code;
		uint64_t flags;
		const char *typed;
	};
	// Command turns a letter into the control character of its place in the alphabet: code 8 is
	// "c", the third letter, and types 0x03. Control gives the capital instead, and Command leaves
	// the digit "1" as it is. The arrow at code 123 types an empty text.
	const Row rows[] = {
		{0, 0, "a"}, {0, ZelModifierFlag_Shift, "A"}, {0, ZelModifierFlag_Command, "\x01"},
		{8, ZelModifierFlag_Command, "\x03"}, {9, ZelModifierFlag_Command, "\x16"}, {7, ZelModifierFlag_Command, "\x18"},
		{6, ZelModifierFlag_Command, "\x1a"}, {0, ZelModifierFlag_Control, "A"}, {18, ZelModifierFlag_Shift, "!"},
		{18, ZelModifierFlag_Command, "1"}, {36, 0, "\r"}, {76, 0, "\x03"}, {123, 0, ""},
	};
	for (const Row &row : rows)
		EXPECT_EQ(takeText(ZelKey_getCharactersForMacVirtualKeyCode(row.code, row.flags, &dead)), row.typed) << row.code;
	LayoutScope none(nullptr);
	// Without a layout the result is a null pointer, which callers must tell apart from the empty
	// text of a key that types nothing.
	EXPECT_EQ(ZelKey_getCharactersForMacVirtualKeyCode(0, 0, &dead), nullptr);
}

TEST(ZelModifierKey, JsonTableAndFlagMatching)
{
	EXPECT_EQ(fromJson("\"shift\"", ZelModifierKey_makeFromJson), ZelModifierKey_Shift);
	EXPECT_EQ(fromJson("\"none\"", ZelModifierKey_makeFromJson), ZelModifierKey_None);
	// Only the exact lower-case names are read. A capital, a number, null or an empty string gives
	// ZelModifierKey_Any, not ZelModifierKey_None.
	for (const char *json : {"\"Shift\"", "2", "null", "\"\""})
		EXPECT_EQ(fromJson(json, ZelModifierKey_makeFromJson), ZelModifierKey_Any) << json;
	EXPECT_EQ(ZelModifierKey_makeFromJson(nullptr), ZelModifierKey_Any);
	EXPECT_EQ(takeText(ZelModifierKey_getString(ZelModifierKey_Command)), "\"command\"");
	// 6 is 4 + 2, two of the listed values together. The enumeration holds single modifiers only,
	// so a combination has no text.
	EXPECT_EQ(takeText(ZelModifierKey_getString(static_cast<ZelModifierKey>(6))), "\"\"");
	EXPECT_EQ(takeText(ZelModifierKey_getSummary(static_cast<ZelModifierKey>(6))), "");
	EXPECT_EQ(takeText(ZelModifierKey_getSummary(ZelModifierKey_Option)), "Option");
	// The values run from highest to lowest and are not consecutive, so they can't be produced by
	// counting up from 0.
	EXPECT_EQ(listValues(ZelModifierKey_getAllowedValues(), ZelListGetCount_ZelModifierKey, ZelListGetValue_ZelModifierKey),
			  (std::vector<uint32_t>{65535, 16, 8, 4, 2, 0}));

	const uint64_t shift = ZelModifierFlag_Shift, control = ZelModifierFlag_Control, option = ZelModifierFlag_Option,
				   command = ZelModifierFlag_Command, caps = ZelModifierFlag_CapsLock, fn = ZelModifierFlag_Function;
	struct Row
	{
		uint64_t flags;
		ZelModifierKey key;
		bool matches;
	};
	// A modifier matches when its own flag is set, whatever else is held: Shift and Command
	// together match either one. ZelModifierKey_None fails when Shift is down, but Caps Lock and
	// Function don't count against it. The combined value 6 doesn't match even with Shift set.
	const Row rows[] = {
		{shift | command, ZelModifierKey_Shift, true},   {shift | command, ZelModifierKey_Command, true},
		{shift | command, ZelModifierKey_Option, false}, {shift, ZelModifierKey_None, false},
		{caps, ZelModifierKey_None, true},               {fn, ZelModifierKey_None, true},
		{0, ZelModifierKey_None, true},                  {control, ZelModifierKey_Control, true},
		{option, ZelModifierKey_Option, true},           {0, ZelModifierKey_Shift, false},
		{0, ZelModifierKey_Any, true},                   {shift, static_cast<ZelModifierKey>(6), false},
	};
	for (const Row &row : rows)
		EXPECT_EQ(ZelModifierKey_doMacEventFlagsMatch(row.flags, row.key), row.matches) << row.flags << " " << row.key;
}

TEST(ZelMouseButton, JsonAndSummaries)
{
	EXPECT_EQ(fromJson("\"right\"", ZelMouseButton_makeFromJson), ZelMouseButton_Right);
	EXPECT_EQ(fromJson("\"any\"", ZelMouseButton_makeFromJson), ZelMouseButton_Any);
	// A text or number that can't be read gives the left button, not ZelMouseButton_Any, which
	// needs the exact text "any".
	EXPECT_EQ(fromJson("\"Any\"", ZelMouseButton_makeFromJson), ZelMouseButton_Left);
	EXPECT_EQ(fromJson("2", ZelMouseButton_makeFromJson), ZelMouseButton_Left);
	EXPECT_EQ(takeText(ZelMouseButton_getSummary(ZelMouseButton_Middle)), "Middle");
	EXPECT_EQ(takeText(ZelMouseButton_getSummary(static_cast<ZelMouseButton>(7))), "");
	EXPECT_EQ(takeText(ZelMouseButton_getString(static_cast<ZelMouseButton>(7))), "\"\"");
	EXPECT_EQ(listValues(ZelMouseButton_getAllowedValues(), ZelListGetCount_ZelMouseButton, ZelListGetValue_ZelMouseButton),
			  (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(ZelMultisample, OnlyTheSampleStringsRead)
{
	// Sample counts must be strings: the number 4 reads as off. So do "16", which is not among the
	// values, and "4x", which is the form used in summaries and not in JSON.
	for (const char *json : {"\"off\"", "\"16\"", "4", "null", "\"4x\""})
		EXPECT_EQ(fromJson(json, ZelMultisample_makeFromJson), ZelMultisample_Off) << json;
	EXPECT_EQ(fromJson("\"2\"", ZelMultisample_makeFromJson), ZelMultisample_2);
	EXPECT_EQ(fromJson("\"8\"", ZelMultisample_makeFromJson), ZelMultisample_8);
	EXPECT_EQ(takeText(ZelMultisample_getString(ZelMultisample_4)), "\"4\"");
	EXPECT_EQ(takeText(ZelMultisample_getSummary(ZelMultisample_4)), "4x");
	// 3 lies between two valid counts but is not rounded to either; both texts treat it as off.
	EXPECT_EQ(takeText(ZelMultisample_getString(static_cast<ZelMultisample>(3))), "\"off\"");
	EXPECT_EQ(takeText(ZelMultisample_getSummary(static_cast<ZelMultisample>(3))), "Off");
	EXPECT_TRUE(ZelMultisample_isLessThan(ZelMultisample_Off, ZelMultisample_2));
	EXPECT_TRUE(ZelMultisample_isLessThan(ZelMultisample_4, ZelMultisample_8));
	EXPECT_FALSE(ZelMultisample_isLessThan(ZelMultisample_8, ZelMultisample_8));
	EXPECT_EQ(listValues(ZelMultisample_getAllowedValues(), ZelListGetCount_ZelMultisample, ZelListGetValue_ZelMultisample),
			  (std::vector<uint32_t>{0, 2, 4, 8}));
}

TEST(ZelCursor, KeysSummariesAndLevels)
{
	EXPECT_EQ(fromJson("\"none\"", ZelCursor_makeFromJson), ZelCursor_None);
	// 5 is a valid cursor value, but a JSON number is not accepted in place of the name, so this
	// gives ZelCursor_None.
	EXPECT_EQ(fromJson("5.0", ZelCursor_makeFromJson), ZelCursor_None);
	EXPECT_EQ(fromJson("\"i-beam\"", ZelCursor_makeFromJson), ZelCursor_IBeam);
	EXPECT_EQ(fromJson("\"hand-closed\"", ZelCursor_makeFromJson), ZelCursor_HandClosed);
	EXPECT_EQ(takeText(ZelCursor_getString(ZelCursor_HandOpen)), "\"hand-open\"");
	// 9 is past the last cursor, 6. JSON and summary both treat it as no cursor, so the written
	// text can be read back.
	EXPECT_EQ(takeText(ZelCursor_getString(static_cast<ZelCursor>(9))), "\"none\"");
	EXPECT_EQ(takeText(ZelCursor_getSummary(static_cast<ZelCursor>(9))), "No cursor");
	EXPECT_EQ(takeText(ZelCursor_getSummary(ZelCursor_Circle)), "Circle");
	EXPECT_FALSE(ZelCursor_isPopulated(ZelCursor_None));
	EXPECT_TRUE(ZelCursor_isPopulated(ZelCursor_Crosshair));
	EXPECT_EQ(listValues(ZelCursor_getAllowedValues(), ZelListGetCount_ZelCursor, ZelListGetValue_ZelCursor),
			  (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));

	EXPECT_STREQ(ZelWindowLevel_getLabel(ZelWindowLevel_Background), "Background");
	EXPECT_STREQ(ZelWindowLevel_getLabel(ZelWindowLevel_Floating), "Floating");
	EXPECT_STREQ(ZelWindowLevel_getLabel(static_cast<ZelWindowLevel>(7)), "Unknown");
}

TEST(ZelInteractionType, StringsOnlyAndOutOfRangeTexts)
{
	EXPECT_EQ(fromJson("\"dragStart\"", ZelInteractionType_makeFromJson), ZelInteractionType_DragStart);
	EXPECT_EQ(fromJson("5", ZelInteractionType_makeFromJson), ZelInteractionType_None);
	EXPECT_EQ(fromJson("\"Drag\"", ZelInteractionType_makeFromJson), ZelInteractionType_None);
	EXPECT_EQ(takeText(ZelInteractionType_getString(ZelInteractionType_Canceled)), "\"canceled\"");
	EXPECT_EQ(takeText(ZelInteractionType_getSummary(ZelInteractionType_DragFinish)), "DragFinish");
	// JSON and summary differ for a value out of range: JSON writes "none", which can be read
	// back, and the summary is empty.
	EXPECT_EQ(takeText(ZelInteractionType_getString(static_cast<ZelInteractionType>(99))), "\"none\"");
	EXPECT_EQ(takeText(ZelInteractionType_getSummary(static_cast<ZelInteractionType>(99))), "");
}
