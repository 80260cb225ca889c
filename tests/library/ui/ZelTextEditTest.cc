// The editing model: the key bindings as tables of (text, cursor and
// selection, keys) → (text, cursor and selection), undo of a replacement in
// two steps, word and line selection, the line limit, truncation, the
// clipboard, and edits of whole code points.

#include "../text/TextTestSupport.h"
#include "ZelApp.h"
#include "ZelClipboard.h"
#include "ZelDispatch.h"
#include "ZelTextEdit.h"
#include "ZelWindowPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
enum : uint32_t
{
	Shift = 2,
	Control = 4,
	Option = 8,
	Command = 16,
};

struct Key
{
	uint32_t modifiers, character;
};

/// An editing state over a text, with no laid-out text (the whole text is one row).
struct Editor
{
	ZelTextEditSlot slot;
	STB_TexteditState state;
	Editor(const char *text, int cursor, int lineLimit = 1, int selectionStart = -1, int selectionEnd = -1)
	{
		ZelTextEdit_initialize(&state, lineLimit);
		zel::ui::setSlotText(&slot, ZelText_make(text));
		state.cursor = cursor;
		state.select_start = selectionStart < 0 ? cursor : selectionStart;
		state.select_end = selectionEnd < 0 ? cursor : selectionEnd;
	}
	~Editor() { zel::ui::setSlotText(&slot, nullptr); }
	void press(Key key) { stb_textedit_key(&slot, &state, ZelTextEdit_combineKeyAndModifier(key.character, key.modifiers)); }
	void type(const char32_t *characters)
	{
		for (; *characters; ++characters)
			press({0, (uint32_t)*characters});
	}
	std::string text() const { return slot.text ? slot.text : ""; }
};

void startNullWindowSystem()
{
	ZelDispatch_setMainThread();
	ZelWindowPlatform_install(false);
	ZelApp_init(true);
}
}

TEST(TextEdit, KeyBindings)
{
	struct Case
	{
		const char *text;
		int cursor, selectionStart, selectionEnd;
		std::vector<Key> keys;
		const char *expectedText;
		int expectedCursor, expectedStart, expectedEnd;
	} cases[] = {
		{"hello world", 8, -1, -1, {{Option, 28}}, "hello world", 6, 8, 8},
		{"hello world", 8, -1, -1, {{Option, 29}}, "hello world", 11, 8, 8},
		{"hello world", 8, -1, -1, {{Shift | Option, 28}}, "hello world", 6, 8, 6},
		{"ab\ncd", 5, -1, -1, {{Command, 8}}, "ab\n", 3, 5, 5},
		{"ab\ncd", 2, -1, -1, {{Command, 127}}, "ab\ncd", 2, 2, 2},
		{"ab\ncd", 0, -1, -1, {{Command, 127}}, "\ncd", 0, 0, 0},
		{"abc", 3, -1, -1, {{0, 127}}, "abc", 3, 3, 3},
		{"abc", 0, -1, -1, {{0, 8}}, "abc", 0, 0, 0},
		{"abc", 2, -1, -1, {{Shift, 8}}, "ac", 1, 2, 2},
		{"abc", 1, -1, -1, {{0, 28}, {0, 28}, {0, 28}}, "abc", 0, 1, 1},
		{"abc", 1, -1, -1, {{0, 29}, {0, 29}, {0, 29}}, "abc", 3, 1, 1},
		{"abcd", 0, 1, 3, {{0, 28}}, "abcd", 1, 1, 1},
		{"abcd", 0, 1, 3, {{0, 29}}, "abcd", 3, 3, 3},
		{"abcd", 2, -1, -1, {{Shift, 29}, {Shift, 29}}, "abcd", 4, 2, 4},
		{"abcd", 2, -1, -1, {{Shift, 28}, {Shift, 28}, {Shift, 28}}, "abcd", 0, 2, 0},
		{"abcd", 2, -1, -1, {{Command, 1}}, "abcd", 4, 4, 0},
		{"abcd", 2, -1, -1, {{Control, 69}}, "abcd", 4, 0, 0},
		{"abcd", 2, -1, -1, {{Control, 65}}, "abcd", 0, 0, 0},
		{"abcd", 2, -1, -1, {{Shift | Control, 69}}, "abcd", 4, 2, 4},
		{"abcd", 2, -1, -1, {{0, 4}}, "abcd", 4, 4, 4},
		{"abcd", 2, -1, -1, {{Shift, 1}}, "abcd", 0, 2, 0},
		// A single-line field: Up and Down go to the ends, with Shift selecting.
		{"abcd", 2, -1, -1, {{0, 30}}, "abcd", 0, 0, 0},
		{"abcd", 2, -1, -1, {{0, 31}}, "abcd", 4, 0, 0},
		{"abcd", 2, -1, -1, {{Shift, 30}}, "abcd", 0, 2, 0},
		{"abcd", 2, -1, -1, {{Shift, 31}}, "abcd", 4, 2, 4},
		{"one two", 7, -1, -1, {{Option, 8}}, "one ", 4, 4, 4},
		{"one two", 0, -1, -1, {{Option, 127}}, " two", 0, 0, 0},
		{"abcd", 0, 1, 3, {{0, 'x'}}, "axd", 2, 2, 2},
		// Unbound control characters insert nothing; Return becomes a line feed, refused at the limit.
		{"ab", 1, -1, -1, {{0, 13}, {0, 2}, {0, 27}}, "ab", 1, 1, 1},
		// Key values that carry no code point insert nothing.
		{"ab", 1, -1, -1, {{0, 0xD800}, {0, 0x110000}, {Command, 26}}, "ab", 1, 1, 1},
		// Whole code points: an emoji is one position, removed whole.
		{"a\xF0\x9F\x99\x81" "b", 2, -1, -1, {{0, 8}}, "ab", 1, 2, 2},
		{"a\xF0\x9F\x99\x81" "b", 1, -1, -1, {{Shift, 29}, {0, U'\U0001F600'}}, "a\xF0\x9F\x98\x80" "b", 2, 2, 2},
	};
	for (const Case &c : cases)
	{
		Editor editor(c.text, c.cursor, 1, c.selectionStart, c.selectionEnd);
		for (Key key : c.keys)
			editor.press(key);
		std::string what = std::string(c.text) + " @" + std::to_string(c.cursor) + " key " + std::to_string(c.keys[0].modifiers) + "+" +
						   std::to_string(c.keys[0].character);
		EXPECT_EQ(editor.text(), c.expectedText) << what;
		EXPECT_EQ(editor.state.cursor, c.expectedCursor) << what;
		if (c.expectedStart != c.expectedEnd || editor.state.select_start != editor.state.select_end)
		{
			EXPECT_EQ(editor.state.select_start, c.expectedStart) << what;
			EXPECT_EQ(editor.state.select_end, c.expectedEnd) << what;
		}
	}
}

TEST(TextEdit, UndoOfReplacingEverythingTakesTwoSteps)
{
	Editor editor("old text", 3);
	editor.press({Command, 1});
	editor.press({0, 'x'});
	EXPECT_EQ(editor.text(), "x");
	editor.press({Command, 26});
	EXPECT_EQ(editor.text(), "");
	editor.press({Command, 26});
	EXPECT_EQ(editor.text(), "old text");
	editor.press({Shift | Command, 26});
	EXPECT_EQ(editor.text(), "");
	editor.press({Command, 25});
	EXPECT_EQ(editor.text(), "x");
}

TEST(TextEdit, LineLimitAndTruncation)
{
	Editor two("ab\ncd", 5, 2);
	two.press({0, 13});
	EXPECT_EQ(two.text(), "ab\ncd");
	Editor room("ab", 2, 2);
	room.press({0, 13});
	room.type(U"c");
	EXPECT_EQ(room.text(), "ab\nc");
	EXPECT_EQ(ZelTextEdit_lineCount(&room.slot), 2);

	struct
	{
		const char *text;
		int64_t lines;
		const char *expected;
	} cases[] = {{"a\nb\nc", 2, "a\nb"}, {"a\nb\nc", 3, "a\nb\nc"}, {"a\nb\nc", 1, "a"}, {"\n\n", 1, ""}, {"abc", 1, "abc"}};
	for (auto &c : cases)
	{
		ZelText truncated = ZelTextEdit_truncateLines(ZelText_make(c.text), c.lines);
		EXPECT_STREQ(truncated, c.expected) << c.text << " to " << c.lines;
	}
}

TEST(TextEdit, WordAndLineSelection)
{
	Editor word("hello world", 8, 2);
	ZelTextEdit_selectFromCursorToSeparator(&word.slot, &word.state, ZelTextEdit_isSeparator);
	EXPECT_EQ(word.state.select_start, 6);
	EXPECT_EQ(word.state.select_end, 11);
	Editor line("one two\nthree four", 10, 2);
	ZelTextEdit_selectFromCursorToSeparator(&line.slot, &line.state, ZelTextEdit_isSeparator);
	EXPECT_EQ(line.state.select_start, 8);
	EXPECT_EQ(line.state.select_end, 13);
	ZelTextEdit_selectFromCursorToSeparator(&line.slot, &line.state, ZelTextEdit_isNewLine);
	EXPECT_EQ(line.state.select_start, 8);
	EXPECT_EQ(line.state.select_end, 18);

	// Without a laid-out text, clicks and drags put the cursor at 0.
	stb_textedit_click(&word.slot, &word.state, 0.3f, 0.1f);
	EXPECT_EQ(word.state.cursor, 0);
	EXPECT_EQ(word.state.select_end, 0);
	EXPECT_FALSE(stb_textedit_drag(&word.slot, &word.state, 0.5f, 0));
}

TEST(TextEdit, CutCopyAndPasteThroughTheClipboard)
{
	startNullWindowSystem();
	Editor editor("abc def", 0, 2, 4, 7);
	ZelTextEdit_copy(&editor.slot, &editor.state);
	EXPECT_STREQ(ZelClipboard_getContents(), "def");
	EXPECT_TRUE(ZelTextEdit_cut(&editor.slot, &editor.state));
	EXPECT_EQ(editor.text(), "abc ");
	EXPECT_FALSE(ZelTextEdit_cut(&editor.slot, &editor.state));

	ZelClipboard_setText(ZelText_make("one\ntwo\nthree"));
	Editor twoLines("x\ny", 1, 2);
	ZelTextEdit_paste(&twoLines.slot, &twoLines.state);
	EXPECT_EQ(twoLines.text(), "xone\ny");
	EXPECT_EQ(twoLines.state.cursor, 4);
	Editor roomy("x", 1, 2);
	ZelTextEdit_paste(&roomy.slot, &roomy.state);
	EXPECT_EQ(roomy.text(), "xone\ntwo");
	roomy.press({Command, 26});
	EXPECT_EQ(roomy.text(), "x");
}

TEST(TextEdit, RowsOfALaidOutText)
{
	// The laid-out text of a field's rendering, in scene units.
	Layout layout("abc\nabc\n", pinnedFont(24), true);
	ZelImageTextData_convertToZelCoordinates(layout.get(), 1024, 1);
	struct Case
	{
		int cursor, selectionStart;
		Key key;
		int expectedCursor, expectedStart, expectedEnd;
	} cases[] = {
		{1, -1, {0, 31}, 5, 5, 5},		 // Down keeps the column
		{6, -1, {0, 30}, 2, 2, 2},		 // Up keeps the column
		{5, -1, {Shift, 30}, 1, 5, 1},	 // Shift+Up selects to there
		{8, -1, {0, 31}, 8, 8, 8},		 // nothing below the last row
		{5, -1, {0, 1}, 4, 4, 4},		 // Home: the row's start
		{5, -1, {0, 4}, 7, 7, 7},		 // End: before the row's line feed
		{1, -1, {Shift, 4}, 3, 1, 3},	 // Shift+End selects to it
		{1, 2, {0, 31}, 6, 6, 6},		 // a selection collapses high before moving down
	};
	for (const Case &c : cases)
	{
		Editor editor("abc\nabc\n", c.cursor, 3, c.selectionStart, c.selectionStart < 0 ? -1 : c.cursor);
		editor.state.textData = layout.get();
		editor.press(c.key);
		std::string what = "from " + std::to_string(c.cursor) + " key " + std::to_string(c.key.modifiers) + "+" + std::to_string(c.key.character);
		EXPECT_EQ(editor.state.cursor, c.expectedCursor) << what;
		// Without a selection the two ends are not looked at.
		if (c.expectedStart != c.expectedEnd || editor.state.select_start != editor.state.select_end)
		{
			EXPECT_EQ(editor.state.select_start, c.expectedStart) << what;
			EXPECT_EQ(editor.state.select_end, c.expectedEnd) << what;
		}
	}
	// The goal column stays while moving through a shorter row.
	Editor editor("abc\na\nabc", 3, 3);
	Layout ragged("abc\na\nabc", pinnedFont(24), true);
	ZelImageTextData_convertToZelCoordinates(ragged.get(), 1024, 1);
	editor.state.textData = ragged.get();
	editor.press({0, 31});
	EXPECT_EQ(editor.state.cursor, 5);
	// The last row has no line feed to stop before: the walk stops one short of its end.
	editor.press({0, 31});
	EXPECT_EQ(editor.state.cursor, 8);
}
