// Keyboard layouts by their XKB names: what the keys of a German keyboard type
// with the modifiers as the platform hands them to a layout, dead keys with
// the compose table, the null layout, and a layout XKB doesn't know.

#include "ZelKeyboardLayoutPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000, capsLock = 0x10000;

/// Virtual key codes by the US key's name.
enum : uint16_t
{
	keyA = 0, keyZ = 6, keyX = 7, keyC = 8, keyE = 14, keyY = 16, key1 = 18, keyEqual = 24, keyQ = 12, keyU = 32,
	keyReturn = 36, keySemicolon = 41, keyTab = 48, keySpace = 49, keyGrave = 50, keyDelete = 51, keyEscape = 53,
	keypadClear = 71, keypadEnter = 76, keypad1 = 83, leftArrow = 123,
};

std::string typed(zel::keyboard::Layout &layout, uint16_t code, uint64_t flags, uint32_t *deadKeyState)
{
	char *text = layout.characters(code, flags, deadKeyState);
	std::string copy = text ? text : "(null)";
	free(text);
	return copy;
}

std::unique_ptr<zel::keyboard::Layout> german()
{
	std::string why;
	std::unique_ptr<zel::keyboard::Layout> layout = zel::keyboard::makeLayoutFromNames("de", "", "", "en_US.UTF-8", &why);
	EXPECT_TRUE(layout) << why;
	return layout;
}

}

TEST(ZelKeyboardLayout, AGermanKeyboardTypesWithThePlatformsModifiers)
{
	std::unique_ptr<zel::keyboard::Layout> layout = german();
	ASSERT_TRUE(layout);
	struct Row
	{
		const char *what;
		uint16_t code;
		uint64_t flags;
		const char *typed;
	};
	const Row rows[] = {
		{"a letter", keyA, 0, "a"},
		{"Shift", keyA, shift, "A"},
		{"Caps Lock is not looked at", keyA, capsLock, "a"},
		{"Command: the control character", keyA, command, "\x01"},
		{"Command+C", keyC, command, "\x03"},
		{"Control: the capital letter", keyA, control, "A"},
		{"Y and Z change places", keyY, 0, "z"},
		{"Z types y", keyZ, 0, "y"},
		{"a letter of its own", keySemicolon, 0, "\xC3\xB6"},
		{"Shift on a digit", key1, shift, "!"},
		{"Option: the third level", keyQ, option, "@"},
		{"Option on E", keyE, option, "\xE2\x82\xAC"},
		{"the keypad types digits", keypad1, 0, "1"},
		{"keypad Enter", keypadEnter, 0, "\r"},
		{"keypad Clear types nothing", keypadClear, 0, ""},
		{"Return", keyReturn, 0, "\r"},
		{"Tab", keyTab, 0, "\t"},
		{"Space", keySpace, 0, " "},
		{"Delete", keyDelete, 0, "\b"},
		{"Escape", keyEscape, 0, "\x1B"},
		{"a key without characters", leftArrow, 0, ""},
		{"a code of no key", 200, 0, ""},
	};
	for (const Row &row : rows)
	{
		uint32_t dead = 0;
		EXPECT_EQ(typed(*layout, row.code, row.flags, &dead), row.typed) << row.what;
		EXPECT_EQ(dead, 0u) << row.what;
	}
}

TEST(ZelKeyboardLayout, DeadKeysCombineWithTheNextKey)
{
	std::unique_ptr<zel::keyboard::Layout> layout = german();
	ASSERT_TRUE(layout);
	struct Row
	{
		const char *what;
		std::vector<uint16_t> codes;  ///< each typed with no modifiers but Shift as given
		std::vector<std::string> typed;
	};
	// On this layout the key right of ß is a dead acute, the key left of 1 a dead circumflex.
	const Row rows[] = {
		{"acute, then e", {keyEqual, keyE}, {"", "\xC3\xA9"}},
		{"circumflex, then u", {keyGrave, keyU}, {"", "\xC3\xBB"}},
		{"circumflex, then a letter it makes nothing with", {keyGrave, keyX}, {"", "^x"}},
		{"circumflex, then Space: the accent alone", {keyGrave, keySpace}, {"", "^"}},
		{"circumflex and acute wait together for the vowel", {keyGrave, keyEqual, keyA}, {"", "", "\xE1\xBA\xA5"}},
	};
	for (const Row &row : rows)
	{
		uint32_t dead = 0;
		for (size_t i = 0; i < row.codes.size(); ++i)
		{
			EXPECT_EQ(typed(*layout, row.codes[i], 0, &dead), row.typed[i]) << row.what << ", key " << i;
			EXPECT_EQ(dead != 0, row.typed[i].empty()) << row.what << ": a dead key leaves the state set, " << i;
		}
		EXPECT_EQ(dead, 0u) << row.what;
	}
}

TEST(ZelKeyboardLayout, LayoutsAreSharedBetweenThreads)
{
	std::unique_ptr<zel::keyboard::Layout> layout = german();
	ASSERT_TRUE(layout);
	// Each thread keeps its own dead-key state; the layout serialises the rest.
	std::vector<std::thread> threads;
	std::vector<int> wrong(4, 0);
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < 200; ++i)
			{
				uint32_t dead = 0;
				if (typed(*layout, keyEqual, 0, &dead) != "" || typed(*layout, keyE, 0, &dead) != "\xC3\xA9")
					++wrong[t];
			}
		});
	for (std::thread &thread : threads)
		thread.join();
	EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ZelKeyboardLayout, TheNullLayoutAndUnknownNames)
{
	std::unique_ptr<zel::keyboard::Layout> none = zel::keyboard::makeNullLayout();
	uint32_t dead = 0;
	EXPECT_EQ(none->characters(keyA, 0, &dead), nullptr);

	std::string why;
	EXPECT_EQ(zel::keyboard::makeLayoutFromNames("no-such-layout", "", "", "", &why), nullptr);
	EXPECT_NE(why.find("no-such-layout"), std::string::npos) << why;

	// The process's layout is whatever was installed last.
	std::shared_ptr<zel::keyboard::Layout> named = german();
	std::shared_ptr<zel::keyboard::Layout> before = zel::keyboard::setLayout(named);
	EXPECT_EQ(zel::keyboard::currentLayout(), named);
	zel::keyboard::setLayout(before);
}
