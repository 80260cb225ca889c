// The console's text: append-only lines, typing reported as characters,
// words and lines, refused edits, invalid UTF-8, selection and scrolling.

#include "ZelConsoleText.h"

#include <gtest/gtest.h>

#include <vector>

using zel::console::ConsoleText;

namespace {

struct Reports
{
	std::vector<std::u16string> characters, words, lines;
	// The three callbacks capture `this`, so the Reports object has to stay alive and in place for
	// as long as the returned Typed is used.
	ConsoleText::Typed typed()
	{
		return {[this](const std::u16string &t) { characters.push_back(t); }, [this](const std::u16string &t) { words.push_back(t); },
			[this](const std::u16string &t) { lines.push_back(t); }};
	}
};

// The starting text is typed with a null Typed, so it is accepted without reporting anything and
// later reports come from the edit under test alone.
ConsoleText withText(const std::u16string &initial)
{
	ConsoleText text;
	EXPECT_TRUE(text.type(initial, nullptr));
	return text;
}

TEST(ConsoleText, TypingReportsCharactersAndTheWordsAndLinesTheyEnd)
{
	struct Case
	{
		std::u16string before, typed;
		std::vector<std::u16string> characters, words, lines;
	};
	// A word reaches back to the last space or newline, a line to the last newline: after
	// "one\ntwo three", Return ends the word "three" and the line "two three". In the paste case
	// the space and the newline each end a word, yet both report "x", because words are looked up
	// in the text as it stood before the paste, without the pasted "a" or "b".
	std::vector<Case> cases = {
		{u"hello world", u" ", {u" "}, {u"world"}, {}},
		{u"hello world", u"\n", {u"\n"}, {u"world"}, {u"hello world"}},
		{u"hello ", u" ", {u" "}, {}, {}},                       // an empty word is not reported
		{u"", u"\n", {u"\n"}, {}, {}},                             // nor an empty line
		{u"one\ntwo three", u"\n", {u"\n"}, {u"three"}, {u"two three"}},
		{u"x", u"a b\n", {u"a", u" ", u"b", u"\n"}, {u"x", u"x"}, {u"x"}},  // a paste reports from the text before it
		{u"caf\u00e9", u"\t", {u"\t"}, {u"caf\u00e9"}, {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(zel::console::utf16ToUtf8(c.before) + " + " + zel::console::utf16ToUtf8(c.typed));
		ConsoleText text = withText(c.before);
		Reports reports;
		ConsoleText::Typed typed = reports.typed();
		ASSERT_TRUE(text.type(c.typed, &typed));
		EXPECT_EQ(reports.characters, c.characters);
		EXPECT_EQ(reports.words, c.words);
		EXPECT_EQ(reports.lines, c.lines);
		EXPECT_EQ(text.getText(), c.before + c.typed);
	}
}

TEST(ConsoleText, OnlyChangesAtTheEndOfTheCommittedTextAreAccepted)
{
	ConsoleText text = withText(u"hello");
	Reports reports;
	ConsoleText::Typed typed = reports.typed();
	EXPECT_FALSE(text.shouldChangeText(2, 0, u"x", &typed)) << "typing inside the text";
	EXPECT_FALSE(text.deleteBackward()) << "Backspace";
	// The range starts at 3 and is 2 long, so it ends at 5, the end of "hello". The next one ends
	// at 4 and would leave the "o" behind it, so it is refused.
	EXPECT_TRUE(text.shouldChangeText(3, 2, u"x", nullptr)) << "the marked text counts as not yet committed";
	EXPECT_FALSE(text.shouldChangeText(3, 1, u"x", nullptr));
	EXPECT_TRUE(reports.characters.empty()) << "a refused change reports nothing";
	// This also shows that shouldChangeText only answers: the change accepted above has not been
	// made.
	EXPECT_EQ(text.getText(), u"hello");
}

TEST(ConsoleText, AppendsWholeLinesAndRefusesInvalidUtf8)
{
	ConsoleText text;
	EXPECT_TRUE(text.appendLine("a"));
	EXPECT_TRUE(text.appendLine("b"));
	EXPECT_TRUE(text.appendLine(nullptr)) << "NULL is the empty line";
	EXPECT_TRUE(text.appendLine("\xF0\x9F\x8E\xAC clip"));
	EXPECT_EQ(text.getTextUtf8(), "a\nb\n\n\xF0\x9F\x8E\xAC clip\n");
	// In order: a byte that UTF-8 never uses, an overlong form, an encoded surrogate, a sequence
	// cut short after valid text, and a code point above U+10FFFF. Refusal covers the whole line,
	// so the "abc" in front of the cut sequence isn't kept either.
	for (const char *bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "abc\xE2\x82", "\xF4\x90\x80\x80"})
	{
		SCOPED_TRACE(bad);
		EXPECT_FALSE(text.appendLine(bad));
	}
	EXPECT_EQ(text.getTextUtf8(), "a\nb\n\n\xF0\x9F\x8E\xAC clip\n");
	text.clear();
	EXPECT_EQ(text.getText(), u"");
}

TEST(ConsoleText, TheViewFollowsNewLinesOnlyWhileAtTheEnd)
{
	ConsoleText text;
	// Each appended line ends in a newline, so an empty last line follows the text and takes one
	// of the three visible rows: ten lines show as "9", "10" and "".
	text.setVisibleLineCount(3);
	for (int i = 1; i <= 10; ++i)
		text.appendLine(std::to_string(i).c_str());
	EXPECT_TRUE(text.isScrolledToEnd());
	EXPECT_EQ(text.getVisibleTextUtf8(), "9\n10\n");
	// The first visible line moves from index 8 to 3, which shows "4", "5" and "6".
	text.scrollBy(-5);
	EXPECT_FALSE(text.isScrolledToEnd());
	std::string shown = text.getVisibleTextUtf8();
	EXPECT_EQ(shown, "4\n5\n6");
	text.appendLine("11");
	EXPECT_EQ(text.getVisibleTextUtf8(), shown) << "scrolled up: appending doesn't move the view";
	// Scrolling too far in either direction stops at the first line or at the end.
	text.scrollBy(-100);
	EXPECT_EQ(text.getFirstVisibleLine(), 0u);
	text.scrollBy(100);
	EXPECT_TRUE(text.isScrolledToEnd());
	text.appendLine("12");
	EXPECT_EQ(text.getVisibleTextUtf8(), "11\n12\n");
	text.type(u"typed", nullptr);
	EXPECT_EQ(text.getVisibleTextUtf8(), "11\n12\ntyped");
}

TEST(ConsoleText, SelectionIsClampedToTheText)
{
	ConsoleText text = withText(u"hello world");
	EXPECT_FALSE(text.hasSelection());
	// The arguments are a start and a length: from 6, only 5 of the 100 characters exist. A start
	// of 50 lies past the end and leaves nothing selected.
	text.select(6, 100);
	EXPECT_EQ(text.selectedText(), u"world");
	text.select(50, 2);
	EXPECT_FALSE(text.hasSelection());
	text.selectAll();
	EXPECT_EQ(text.selectedText(), u"hello world");
	text.clear();
	EXPECT_FALSE(text.hasSelection());
}

}  // namespace
