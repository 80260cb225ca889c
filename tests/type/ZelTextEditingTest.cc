// Searching, matching and editing texts: window searches, every kind of
// comparison with and without case, split, join, insert, remove, trim, case
// changes and the text case enumeration.

#include "ZelList_ZelInteger.h"
#include "ZelList_ZelText.h"
#include "ZelList_ZelTextCase.h"
#include "ZelTextEditing.h"

#include "LogCapture.h"
#include "TextTestSupport.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace sample;

// Reads the list into a vector and then disposes of it, so a search result can be passed straight
// in and must not be used afterwards. The list must not be NULL when it is expected to hold
// positions.
std::vector<ZelInteger> positionsOf(ZelList_ZelInteger list)
{
	std::vector<ZelInteger> values;
	// List positions count from 1, so the loop runs up to and including the count.
	for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(list); ++i)
		values.push_back(ZelListGetValue_ZelInteger(list, i));
	// A search returns its list without a reference held for the caller. Taking one and giving it
	// back brings the count down to 0 and frees the list, which is why this comes after the last
	// read.
	ZelList_ZelInteger_retain(list);
	ZelList_ZelInteger_release(list);
	return values;
}

// A new list of texts retained by the test (NULL entries allowed).
ZelList_ZelText textList(std::vector<const char *> items)
{
	// The reference taken here belongs to the caller, who ends with ZelList_ZelText_release.
	ZelList_ZelText list = ZelListCreate_ZelText();
	ZelList_ZelText_retain(list);
	for (const char *item : items)
	{
		// A NULL item is appended as a NULL entry, not skipped, so the join tests can see that it
		// counts as an empty part.
		ZelText text = item ? ZelText_make(item) : nullptr;
		ZelListAppendValue_ZelText(list, text);
	}
	return list;
}

// Empties and frees the result of ZelText_split. The array is a plain allocation separate from its
// texts, so each text is taken first and the array freed last; an array of 0 parts still has to be
// freed.
std::vector<std::string> takeParts(ZelText *parts, size_t count)
{
	std::vector<std::string> texts;
	for (size_t i = 0; i < count; ++i)
		texts.push_back(take(parts[i]));
	free(parts);
	return texts;
}

// Positions count UTF-16 units from 1, and 0 means not found. An emoji outside the basic plane
// takes two units, so in an "a", emoji, "b" text the "b" is at 4.
TEST_F(TextTest, WindowSearches)
{
	// An empty or NULL text to find matches at once: the first occurrence is 1 even with a start
	// of 5, and the last is one past the end, 3 + 1 = 4 for "abc" and 0 + 1 = 1 for NULL.
	EXPECT_EQ(ZelText_findFirstOccurrence("abc", "", 5), 1u);
	EXPECT_EQ(ZelText_findFirstOccurrence(nullptr, nullptr, 5), 1u);
	EXPECT_EQ(ZelText_findLastOccurrence("abc", ""), 4u);
	EXPECT_EQ(ZelText_findLastOccurrence(nullptr, ""), 1u);
	// The list form gives NULL, not an empty list, when there is nothing to find, the text is
	// empty, or the text is shorter than what is sought.
	EXPECT_EQ(ZelText_findOccurrences("abc", ""), nullptr);
	EXPECT_EQ(ZelText_findOccurrences("", "a"), nullptr);
	EXPECT_EQ(ZelText_findOccurrences("ab", "abc"), nullptr);

	struct Case
	{
		const char *text;
		const char *toFind;
		// Applies to the first occurrence alone; `last` and `all` cover the whole text. For
		// "abcabc" and "bc" from 3, the window at 2 is passed over and `first` is 5, while `all`
		// is still {2, 5}.
		uint64_t start;
		uint64_t first;
		uint64_t last;
		// Matches may overlap: "aa" in "aaa" is found at 1 and at 2.
		std::vector<ZelInteger> all;
	} cases[] = {
		{"aaa", "aa", 1, 1, 2, {1, 2}},
		{"abc", "x", 1, 0, 0, {}},
		{"abcabc", "bc", 3, 5, 5, {2, 5}},
		{"abc", "c", 0, 3, 3, {3}}, // a start of 0 searches from 1
		{"abc", "a", 2, 0, 1, {1}},
		{"abc", "a", UINT64_MAX, 0, 1, {1}},
		{"x\xEF\xBC\xA1yA", "A", 1, 2, 4, {2, 4}},         // width-insensitive
		{"x\xEF\xBC\xA1yA", "\xEF\xBC\xA1", 3, 4, 4, {2, 4}},
		{"xAy", "a", 1, 0, 0, {}},                           // case-sensitive
		{"cafe\xCC\x81 e\xCC\x81", "e\xCC\x81", 1, 4, 7, {4, 7}},
		{"caf\xC3\xA9", "e\xCC\x81", 1, 0, 0, {}},           // windows of exactly the length to find
		{"e\xCC\x81\xCC\xA3", "e\xCC\xA3\xCC\x81", 1, 1, 1, {1}}, // canonical reordering of marks
		{"a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1, 2, 5, {2, 5}},
		{"a\xF0\x9F\x98\x80" "b", "b", 1, 4, 4, {4}},
		{"a\xF0\x9F\x98\x80", replacement, 1, 2, 3, {2, 3}}, // each half of a cut pair reads as U+FFFD
		{invalid, "a", 1, 0, 0, {}},
		{"abc", invalid, 1, 0, 0, {}},
	};
	for (const Case &c : cases)
	{
		// Builds a std::string from the text, so a row here must not hold NULL; NULL texts are
		// checked after the loop.
		SCOPED_TRACE(std::string(c.text) + " / " + c.toFind);
		EXPECT_EQ(ZelText_findFirstOccurrence(c.text, c.toFind, c.start), c.first);
		EXPECT_EQ(ZelText_findLastOccurrence(c.text, c.toFind), c.last);
		ZelList_ZelInteger all = ZelText_findOccurrences(c.text, c.toFind);
		// A text of length 0 gives no list, while a search that finds nothing in a longer text
		// gives an empty one, as for "x" in "abc". A row whose text is shorter than the text to
		// find would fail here, since that gives NULL too.
		if (ZelText_length(c.text) == 0)
			EXPECT_EQ(all, nullptr);
		else
		{
			ASSERT_NE(all, nullptr);
			EXPECT_EQ(positionsOf(all), c.all);
		}
	}
	// With something to find, a NULL text reports 0, unlike the empty search at the top, which
	// reports 1.
	EXPECT_EQ(ZelText_findFirstOccurrence(nullptr, "a", 1), 0u);
	EXPECT_EQ(ZelText_findLastOccurrence(nullptr, "a"), 0u);
}

// Runs each row twice, once per case setting. Wildcards must cover the whole text, so "a*" rejects
// "xabc", while a regular expression may match anywhere, so "b" accepts "abc". A comparison kind
// outside the enumeration matches nothing, even for equal texts.
TEST_F(TextTest, CompareEveryKindWithAndWithoutCase)
{
	struct Case
	{
		const char *text1;
		ZelTextComparison kind;
		const char *text2;
		bool caseSensitive;
		// May be true where `caseSensitive` is false for a reason other than letter case: "abc"
		// contains `invalid` here because the lower-cased `invalid` is empty, and every text
		// contains the empty text.
		bool caseInsensitive;
	} cases[] = {
		{eAcuteComposed, ZelTextComparison_Equals, eAcuteDecomposed, true, true},
		{"ABC", ZelTextComparison_Equals, "abc", false, true},
		{fullWidthA, ZelTextComparison_Equals, "a", false, true},
		{"\xC3\x89t\xC3\xA9", ZelTextComparison_Equals, "\xC3\xA9T\xC3\x89", false, true}, // Été / éTÉ
		// Without case both sides are lower-cased first, and text that does
		// not decode lower-cases to the empty text.
		{invalid, ZelTextComparison_Equals, "a\xFF\xFE", false, true},
		{nullptr, ZelTextComparison_Equals, nullptr, true, true},

		{"Hello World", ZelTextComparison_Contains, "WORLD", false, true},
		{"Hello World", ZelTextComparison_Contains, "lo W", true, true},
		{nullptr, ZelTextComparison_Contains, "", true, true},
		{"x\xEF\xBC\xA1y", ZelTextComparison_Contains, "A", true, true},
		{"ab\xF0\x9F\x98\x80", ZelTextComparison_Contains, emoji, true, true},
		{"abc", ZelTextComparison_Contains, invalid, false, true},

		{"\xEF\xBC\xA1" "bc", ZelTextComparison_BeginsWith, "A", true, true},
		{"ABC", ZelTextComparison_BeginsWith, "ab", false, true},
		{"abc", ZelTextComparison_BeginsWith, "", true, true},
		{"ab", ZelTextComparison_BeginsWith, "abc", false, false},
		{"e\xCC\x81z", ZelTextComparison_BeginsWith, "e\xCC\x81", true, true},

		{"abc", ZelTextComparison_EndsWith, "BC", false, true},
		{"a\xF0\x9F\x98\x80", ZelTextComparison_EndsWith, emoji, true, true},
		{"abc", ZelTextComparison_EndsWith, "abcd", false, false},
		{nullptr, ZelTextComparison_EndsWith, nullptr, true, true},

		{"caf\xC3\xA9", ZelTextComparison_MatchesWildcard, "caf?", true, true},
		{"abc", ZelTextComparison_MatchesWildcard, "a*", true, true},
		{"xabc", ZelTextComparison_MatchesWildcard, "a*", false, false},
		{"ABC", ZelTextComparison_MatchesWildcard, "a*", false, true},
		{"a/.b", ZelTextComparison_MatchesWildcard, "a*b", true, true},
		{"\xF0\x9F\x98\x80x", ZelTextComparison_MatchesWildcard, "?x", true, true},
		{"a*", ZelTextComparison_MatchesWildcard, "a\\*", true, true},
		{"ab", ZelTextComparison_MatchesWildcard, "a\\*", false, false},
		{"", ZelTextComparison_MatchesWildcard, nullptr, true, true},
		{"x", ZelTextComparison_MatchesWildcard, "", false, false},
		{nullptr, ZelTextComparison_MatchesWildcard, "*", true, true},

		{"abc", ZelTextComparison_MatchesRegEx, "b", true, true},
		{"abc", ZelTextComparison_MatchesRegEx, "^b", false, false},
		{"ABC", ZelTextComparison_MatchesRegEx, "b", false, true},
		{"a b", ZelTextComparison_MatchesRegEx, "^\\S+$", false, false},
		{"ab", ZelTextComparison_MatchesRegEx, "^\\S+$", true, true},
		{"   ", ZelTextComparison_MatchesRegEx, "\\S+", false, false}, // \S keeps its meaning without case
		{"caf\xC3\xA9", ZelTextComparison_MatchesRegEx, "^caf.$", true, true},
		{"CAF\xC3\x89", ZelTextComparison_MatchesRegEx, "^caf\xC3\xA9$", false, true},
		{nullptr, ZelTextComparison_MatchesRegEx, "^$", true, true},
		{"", ZelTextComparison_MatchesRegEx, "", true, true},

		{"abc", static_cast<ZelTextComparison>(9), "abc", false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.text1 ? c.text1 : "NULL") + " kind " + std::to_string(c.kind) + " " + (c.text2 ? c.text2 : "NULL"));
		// The texts are held at a count of 1, so the checks after the comparisons show whether
		// either call kept or dropped a reference. A NULL text has no count and is left out of
		// those checks.
		ZelText text1 = c.text1 ? hold(c.text1) : nullptr;
		ZelText text2 = c.text2 ? hold(c.text2) : nullptr;
		EXPECT_EQ(ZelText_compare(text1, {c.kind, true}, text2), c.caseSensitive);
		EXPECT_EQ(ZelText_compare(text1, {c.kind, false}, text2), c.caseInsensitive);
		if (text1)
		{
			EXPECT_EQ(ZelHeap_getReferenceCount(text1), 1);
		}
		if (text2)
		{
			EXPECT_EQ(ZelHeap_getReferenceCount(text2), 1);
		}
		ZelText_release(text1);
		ZelText_release(text2);
	}
}

TEST_F(TextTest, InvalidRegularExpressionLogsOnceAndMatchesNothing)
{
	// Has to exist before the comparison, so that the line logged while compiling the pattern is
	// captured.
	LogCapture log;
	EXPECT_FALSE(ZelText_compare("a(b", {ZelTextComparison_MatchesRegEx, true}, "("));
	std::vector<ZelLogRecord> lines = log.lines();
	ASSERT_EQ(lines.size(), 1u);
	// rfind with a position of 0 can match only at the very start, so this tests the prefix and
	// leaves the rest of the message open.
	EXPECT_EQ(lines[0].message.rfind("Error compiling regular expression: ", 0), 0u) << lines[0].message;
}

TEST_F(TextTest, PathologicalRegularExpressionsStayBounded)
{
	// Each of these once made the matcher allocate gigabytes or run without
	// end. Stacked repetitions mean what one would; counts beyond the
	// matcher's budget are refused with one log line.
	struct Case
	{
		const char *pattern;
		const char *text;
		bool matches;
		// Kept apart from `matches` because a refused pattern and an ordinary mismatch both return
		// false; the log line tells them apart. The second row is a mismatch without a refusal.
		bool refused;
	};
	// Nested counts multiply: three levels of {1000} ask for 1000 x 1000 x 1000 copies of "a", a
	// thousand million, so short patterns can exceed the budget too.
	const Case cases[] = {
		{"r++++++++++++++++++++++t", "rrrrt", true, false},
		{"lllllllllllllfllllllp++++++++++++++++++++++++++++++++ll?pll?lle", "rrrrt", false, false},
		{"(((a{1000}){1000}){1000})", "aaaa", false, true},
		{"a{100000}", "aaaa", false, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.pattern);
		// A fresh capture for each row, so that lines from an earlier pattern do not count towards
		// this one.
		LogCapture log;
		EXPECT_EQ(ZelText_compare(c.text, {ZelTextComparison_MatchesRegEx, true}, c.pattern), c.matches);
		std::vector<ZelLogRecord> lines = log.lines();
		// Stops the test on a wrong count, because lines[0] is read next.
		ASSERT_EQ(lines.size(), c.refused ? 1u : 0u);
		if (c.refused)
		{
			EXPECT_EQ(lines[0].message.rfind("Error compiling regular expression: ", 0), 0u) << lines[0].message;
		}
	}
}

TEST_F(TextTest, RegularExpressionSyntaxAndAnchors)
{
	struct Case
	{
		const char *text;
		const char *pattern;
		bool matches;
	};
	const Case cases[] = {
		{"ab12", "^[[:alpha:]]+[[:digit:]]{2}$", true},
		{"ab1", "^[[:alpha:]]+[[:digit:]]{2}$", false},
		{"cat", "^(dog|cat)$", true},
		{"a word", "\\bword\\b", true},
		{"swordfish", "\\bword\\b", false},
		{"x1", "\\d", true},
		{"a\nb", "a.b", true},   // "." crosses a newline
		{"a\nb", "^b", false},   // "^" and "$" anchor at the ends of the text only
		{"a\nb", "a$", false},
		{"a+b", "a\\+b", true},
		{"caf\xC3\xA9", "^caf[\xC3\xA9\xC3\xA8]$", true},  // bracket expressions of characters, not bytes
		{"ab\xFF", "b", true},   // a text that is not UTF-8 is still searched
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelText_compare(c.text, {ZelTextComparison_MatchesRegEx, true}, c.pattern), c.matches) << c.text << " ~ " << c.pattern;

	// Long texts match in linear time; this pattern backtracks exponentially in a naive matcher.
	std::string text(20000, 'a');
	// The text has no "b", so the answer must be false, and a backtracking matcher would reach it
	// only after trying every way to divide the 20000 letters among the three alternatives.
	EXPECT_FALSE(ZelText_compare(text.c_str(), {ZelTextComparison_MatchesRegEx, true}, "^(a|aa|a?a)*b$"));
}

TEST_F(TextTest, MatchingRunsInsideALocaleBlock)
{
	// Starts as false, so the test also fails if the block is never run.
	bool matched = false;
	ZelText_performWithUTF8Locale([&](locale_t) { matched = ZelText_compare("abc", {ZelTextComparison_MatchesRegEx, true}, "b+"); });
	EXPECT_TRUE(matched);
}

// Separators are compared unit by unit, with none of the width or accent folding that the searches
// apply. An empty separator cuts between UTF-16 units, so an emoji comes apart into two halves
// that each read as U+FFFD.
TEST_F(TextTest, Split)
{
	struct Case
	{
		const char *text;
		const char *separator;
		// Decides whether empty parts are kept, including those before a leading and after a
		// trailing separator: "a,b," has three parts with them and two without. An empty text has
		// no parts either way.
		bool includeEmpty;
		std::vector<std::string> parts;
	} cases[] = {
		{"a,b,", ",", true, {"a", "b", ""}},
		{"a,b,", ",", false, {"a", "b"}},
		{"a,,b", ",", true, {"a", "", "b"}},
		{"a,,b", ",", false, {"a", "b"}},
		{",a", ",", true, {"", "a"}},
		{",", ",", true, {"", ""}},
		{",", ",", false, {}},
		{"", ",", true, {}},
		{"a--b--", "--", true, {"a", "b", ""}},
		{"abc", "x", false, {"abc"}},
		{"a\xC3\xB1" "b", "", false, {"a", "\xC3\xB1", "b"}},
		{"a\xF0\x9F\x98\x80", "", true, {"a", replacement, replacement}},
		{"x\xC3\xA9y", "e\xCC\x81", true, {"x\xC3\xA9y"}}, // exact units: no canonical match
		{"x\xEF\xBC\xA1y", "A", true, {"x\xEF\xBC\xA1y"}},
		{"a\xF0\x9F\x98\x80" "b", "\xF0\x9F\x98\x80", true, {"a", "b"}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.text) + " / " + c.separator);
		// A value that no row expects, so a count that was not written shows up.
		size_t count = 99;
		ZelText *parts = ZelText_split(c.text, c.separator, c.includeEmpty, &count);
		// No parts is not a failure: "," without empty parts still gives an array, with a count of
		// 0.
		ASSERT_NE(parts, nullptr);
		EXPECT_EQ(takeParts(parts, count), c.parts);
	}
	// Set to 99 again to show that a failed split, which returns NULL, also writes a count of 0.
	size_t count = 99;
	EXPECT_EQ(ZelText_split(nullptr, ",", true, &count), nullptr);
	EXPECT_EQ(count, 0u);
	EXPECT_EQ(ZelText_split("a,b", nullptr, true, &count), nullptr);
	EXPECT_EQ(ZelText_split(invalid, ",", true, &count), nullptr);
	EXPECT_EQ(ZelText_split("a,b", invalid, true, &count), nullptr);
	EXPECT_EQ(count, 0u);
}

TEST_F(TextTest, JoinWithSeparator)
{
	EXPECT_EQ(ZelText_appendWithSeparator(nullptr, ",", true), nullptr);

	ZelList_ZelText empty = textList({});
	EXPECT_EQ(ZelText_appendWithSeparator(empty, ",", true), nullptr);
	ZelList_ZelText_release(empty);

	ZelList_ZelText blanks = textList({"", nullptr, ""});
	// With blanks left out nothing remains to join, and the result is NULL as for an empty list.
	// With blanks kept, three empty entries are joined by two separators.
	EXPECT_EQ(ZelText_appendWithSeparator(blanks, ",", false), nullptr);
	EXPECT_EQ(take(ZelText_appendWithSeparator(blanks, ",", true)), ",,");
	ZelList_ZelText_release(blanks);

	ZelList_ZelText mixed = textList({"a", "", emoji, nullptr, "b"});
	EXPECT_EQ(take(ZelText_appendWithSeparator(mixed, ", ", false)), std::string("a, ") + emoji + ", b");
	// Both the empty and the NULL entry count as parts here, so two separators stand on each side
	// of the emoji.
	EXPECT_EQ(take(ZelText_appendWithSeparator(mixed, "-", true)), std::string("a--") + emoji + "--b");
	EXPECT_EQ(take(ZelText_appendWithSeparator(mixed, nullptr, true)), std::string("a") + emoji + "b");
	ZelList_ZelText_release(mixed);
}

TEST_F(TextTest, InsertAndRemove)
{
	struct InsertCase
	{
		const char *text;
		// The new text goes in front of the unit at this position, counted from 1. Values below 1
		// mean the front and values past the end mean the end. Position 3 in "a", emoji, "b" falls
		// between the emoji's halves, and each half then reads as U+FFFD.
		int32_t position;
		const char *newText;
		std::string expected;
	} inserts[] = {
		{"abc", 10, "X", "abcX"},
		{"abc", 4, "X", "abcX"},
		{"abc", 0, "X", "Xabc"},
		{"abc", INT32_MIN, "X", "Xabc"},
		{"abc", 2, "X", "aXbc"},
		{"abc", 3, "X", "abXc"},
		{"a\xF0\x9F\x98\x80" "b", 4, "X", "a\xF0\x9F\x98\x80X" "b"},
		{"a\xF0\x9F\x98\x80" "b", 3, "X", std::string("a") + replacement + "X" + replacement + "b"},
		{"xe\xCC\x81", 3, "X", "xeX\xCC\x81"},
		{invalid, 2, "X", "X"},
	};
	for (const InsertCase &c : inserts)
		EXPECT_EQ(take(ZelText_insert(c.text, c.position, c.newText)), c.expected) << c.text << " " << c.position;

	struct RemoveCase
	{
		const char *text;
		// The range is clipped to the text, not moved into it: a start of 0 with a length of 3
		// covers 0, 1 and 2, so only two units of "abcdef" go, leaving "cdef". A start of -5 with
		// a length of 3 ends before the text and removes nothing.
		int32_t start;
		// May be so large that start plus length does not fit in an int32_t, as with 3 and
		// INT32_MAX; everything from the start onwards is then removed.
		int32_t length;
		std::string expected;
	} removals[] = {
		{"abcdef", 0, 3, "cdef"},
		{"abcdef", 2, 2, "adef"},
		{"abcdef", 5, 100, "abcd"},
		{"abcdef", 3, INT32_MAX, "ab"},
		{"abc", 4, 1, "abc"},
		{"abc", 2, 0, "abc"},
		{"abc", -5, 3, "abc"},
		{nullptr, 1, 1, ""},
		{"a\xF0\x9F\x98\x80" "b", 2, 2, "ab"},
		{"x\xC3\xA9y", 2, 1, "xy"},
		{"xe\xCC\x81y", 3, 1, "xey"},
	};
	for (const RemoveCase &c : removals)
		EXPECT_EQ(take(ZelText_removeAt(c.text, c.start, c.length)), c.expected) << (c.text ? c.text : "NULL") << " " << c.start;
}

// White space inside the text stays. A text of nothing but white space becomes the empty text,
// while NULL stays NULL.
TEST_F(TextTest, Trim)
{
	EXPECT_EQ(take(ZelText_trim("  a b\t")), "a b");
	EXPECT_EQ(take(ZelText_trim("\n\n")), "");
	EXPECT_EQ(take(ZelText_trim("")), "");
	EXPECT_EQ(take(ZelText_trim("\v\f\r x \xC2\xA0")), "x \xC2\xA0") << "bytes from 0x80 up are not white space";
	EXPECT_EQ(ZelText_trim(nullptr), nullptr);
}

// Upper case may lengthen a text, as when the German sharp s becomes "SS". Word and sentence case
// also lower the other letters: "HELLO! how ARE you?" becomes "Hello! How are you?".
TEST_F(TextTest, ChangeCaseInTheUserLocale)
{
	struct Case
	{
		const char *text;
		ZelTextCase textCase;
		std::string expected;
	} cases[] = {
		{"ABC def", ZelTextCase_Lower, "abc def"},
		{"\xC3\x80" "B", ZelTextCase_Lower, "\xC3\xA0" "b"},
		{"stra\xC3\x9F" "e", ZelTextCase_Upper, "STRASSE"},
		{"hELLO wORLD", ZelTextCase_Word, "Hello World"},
		{"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80x", ZelTextCase_Word, "\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80X"},
		{"hello. world", ZelTextCase_Sentence, "Hello. World"},
		{"HELLO! how ARE you? fine.", ZelTextCase_Sentence, "Hello! How are you? Fine."},
		{"stra\xC3\x9F" "e. \xC3\xA9t\xC3\xA9", ZelTextCase_Sentence, "Stra\xC3\x9F" "e. \xC3\x89t\xC3\xA9"},
		{"", ZelTextCase_Sentence, ""},
		{"MiXed", static_cast<ZelTextCase>(9), "MiXed"},
		{invalid, ZelTextCase_Upper, ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(take(ZelText_changeCase(c.text, c.textCase)), c.expected) << c.text << " case " << c.textCase;
	EXPECT_EQ(ZelText_changeCase(nullptr, ZelTextCase_Upper), nullptr);

	ZelText text = hold("abc");
	ZelText copy = ZelText_changeCase(text, static_cast<ZelTextCase>(9));
	EXPECT_NE(copy, text) << "an unchanged copy, not the text itself";
	// Called for its effect alone: it disposes of the copy.
	take(copy);
	ZelText_release(text);

	// Stays in force until the end of the test, so the checks that expect the usual mapping come
	// before it. In Turkish, "i" becomes the dotted capital U+0130, not a plain "I".
	zel::locale::ScopedUserLocale turkish("tr_TR");
	EXPECT_EQ(take(ZelText_changeCase("i\xC3\xA9", ZelTextCase_Upper)), "\xC4\xB0\xC3\x89");
}

TEST_F(TextTest, ArgumentsAreNeverReleased)
{
	ZelText text = hold("abc");
	ZelText other = hold("X");
	// With nothing to change, these four calls return the argument itself and not a new text, so
	// there is no result to dispose of. The calls below make new texts, which are taken.
	EXPECT_EQ(ZelText_insert(text, 2, nullptr), text);
	EXPECT_EQ(ZelText_insert(nullptr, 2, other), other);
	EXPECT_EQ(ZelText_replace(text, nullptr, other), text);
	EXPECT_EQ(ZelText_truncateWithEllipsis(text, 3, 1), text);
	take(ZelText_insert(text, 2, other));
	take(ZelText_removeAt(text, 2, 1));
	take(ZelText_changeCase(text, ZelTextCase_Upper));
	take(ZelText_trim(text));
	ZelText_compare(text, {ZelTextComparison_EndsWith, false}, other);
	ZelText_compare(text, {ZelTextComparison_MatchesWildcard, false}, other);
	// Still the one reference from hold: the calls neither dropped it nor kept one of their own.
	EXPECT_EQ(ZelHeap_getReferenceCount(text), 1);
	EXPECT_EQ(ZelHeap_getReferenceCount(other), 1);
	ZelText_release(text);
	ZelText_release(other);
}

TEST(ZelTextCaseTest, Enumeration)
{
	EXPECT_EQ(readJson("\"lower\"", ZelTextCase_makeFromJson), ZelTextCase_Lower);
	EXPECT_EQ(readJson("\"upper\"", ZelTextCase_makeFromJson), ZelTextCase_Upper);
	EXPECT_EQ(readJson("\"word\"", ZelTextCase_makeFromJson), ZelTextCase_Word);
	EXPECT_EQ(readJson("\"sentence\"", ZelTextCase_makeFromJson), ZelTextCase_Sentence);
	// Names are matched with case, and anything unknown reads as Sentence.
	EXPECT_EQ(readJson("\"Upper\"", ZelTextCase_makeFromJson), ZelTextCase_Sentence);
	// A JSON number is not taken as the enumeration's value: 1 is ZelTextCase_Upper, yet it reads
	// as Sentence.
	EXPECT_EQ(readJson("1", ZelTextCase_makeFromJson), ZelTextCase_Sentence);
	EXPECT_EQ(ZelTextCase_makeFromJson(nullptr), ZelTextCase_Sentence);
	// A value outside the enumeration is written as the same fallback, so it reads back as
	// Sentence.
	EXPECT_EQ(jsonText(ZelTextCase_getJson(static_cast<ZelTextCase>(7))), "\"sentence\"");
	EXPECT_EQ(takeText(ZelTextCase_getString(ZelTextCase_Word)), "\"word\"");
	EXPECT_EQ(takeText(ZelTextCase_getSummary(ZelTextCase_Upper)), "Uppercase all");
	EXPECT_EQ(takeText(ZelTextCase_getSummary(static_cast<ZelTextCase>(7))), "Uppercase first letter of each sentence");

	ZelList_ZelTextCase allowed = ZelTextCase_getAllowedValues();
	// Holds the list through the reads below; the release at the end gives it up.
	ZelList_ZelTextCase_retain(allowed);
	ASSERT_EQ(ZelListGetCount_ZelTextCase(allowed), 4u);
	// List positions start at 1 and the enumeration at 0, so position i + 1 holds the value i;
	// position 4 holds Sentence, which is 3.
	for (uint32_t i = 0; i < 4; ++i)
		EXPECT_EQ(ZelListGetValue_ZelTextCase(allowed, i + 1), i);
	EXPECT_EQ(takeText(ZelList_ZelTextCase_getString(allowed)), "[\"lower\",\"upper\",\"word\",\"sentence\"]");
	ZelList_ZelTextCase_release(allowed);
}

}
