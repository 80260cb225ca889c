// Text and font classes called as the generated code calls them: each output
// goes through a port that retains it, as in a composition.

#include "ZelFontEntries.h"
#include "ZelLocale.h"
#include "ZelNodeTestKit.h"
#include "ZelTextEntries.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace zel::nodetest;

using MaybeText = std::optional<std::string>;
// Stands for a null text, which the tests keep apart from an empty one: joining two skipped empty
// parts gives absent, while cutting zero characters gives "".
const MaybeText absent = std::nullopt;

// The text a class writes to its port; nullopt for no text.
MaybeText portText(const std::function<void(ZelText *)> &entry)
{
	// The port releases its text when this function returns, so the characters are copied into a
	// std::string first. The event flag is ignored, as the entries tested through here write only
	// a text.
	Output<ZelText> port(nullptr, ZelText_retain, ZelText_release);
	port.run([&](ZelText *out, bool *) { entry(out); });
	return port.value ? MaybeText(port.value) : absent;
}

// The pointer is borrowed from the argument and is valid only while that MaybeText lives
// unchanged. The callers pass fields of their case tables, which outlive the call.
ZelText textArg(const MaybeText &text)
{
	return text ? text->c_str() : nullptr;
}

ZelList_ZelText makeTexts(const std::vector<std::string> &items)
{
	// The list is returned without a retain; the caller puts it in a Held, which manages its
	// reference.
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const std::string &item : items)
		ZelListAppendValue_ZelText(list, ZelText_make(item.c_str()));
	return list;
}

TEST(AppendTexts, JoinsWithOrWithoutEmptyParts)
{
	struct Case
	{
		std::vector<std::string> items;
		bool listAbsent, includeEmpty;
		MaybeText expected;
	};
	// The separator goes between the parts that are kept. Two empty parts that count give a lone
	// "-", but when they are skipped nothing is left and the output is no text at all, the same as
	// for an empty or a missing list.
	const Case cases[] = {
		{{"a", "", "b"}, false, true, "a--b"},
		{{"a", "", "b"}, false, false, "a-b"},
		{{"", ""}, false, false, absent},
		{{"", ""}, false, true, "-"},
		{{}, false, true, absent},
		{{}, true, true, absent},
	};
	for (const Case &c : cases)
	{
		Held<ZelList_ZelText> list(c.listAbsent ? nullptr : makeTexts(c.items), ZelList_ZelText_retain,
								   ZelList_ZelText_release);
		EXPECT_EQ(portText([&](ZelText *out) { zel_text_append__nodeEvent(list, "-", c.includeEmpty, out); }),
				  c.expected)
			<< c.items.size() << " items, empty parts " << c.includeEmpty;
	}
}

TEST(CountAndCutText, CountInUtf16Units)
{
	// In the fourth text "a" and "b" count 1 each and the board 2, giving 4; the accented letter
	// is two bytes but one unit. The literal is split before "b" because b is a hex digit and
	// would otherwise be read as part of the \xAC escape.
	const std::pair<MaybeText, ZelInteger> counts[] = {
		{"abc", 3}, {"", 0}, {absent, 0}, {"a\xF0\x9F\x8E\xAC" "b", 4} /* a clapper board beyond the BMP counts 2 */,
		{"caf\xC3\xA9", 4}, {std::string("\xFF\xFE"), 0} /* not UTF-8 */};
	for (const auto &[text, expected] : counts)
	{
		// Starts at -1 so that an expected 0 proves the class wrote it.
		ZelInteger count = -1;
		zel_text_countCharacters__nodeEvent(textArg(text), &count);
		EXPECT_EQ(count, expected) << text.value_or("<absent>");
	}

	struct Cut
	{
		MaybeText text;
		ZelInteger start, count;
		MaybeText expected;
	};
	// Positions start at 1, and the range is laid out first and then clipped to the text. Start 0
	// with count 3 covers positions 0, 1 and 2, of which only 1 and 2 exist, so "ab" comes out;
	// start -5 with count 3 ends at -3 and gives nothing. An absent text gives an empty one, not
	// null.
	const Cut cuts[] = {
		{"abcdef", 2, 3, "bcd"}, {"abcdef", 0, 3, "ab"}, {"abcdef", 5, 10, "ef"}, {"abcdef", 7, 1, ""},
		{"abcdef", -5, 3, ""},   {"abcdef", -1, 4, "ab"}, {"abcdef", 3, 0, ""},  {absent, 1, 3, ""},
		// Only the low 32 bits count: 2^32 + 2 starts at 2.
		{"abcdef", (ZelInteger(1) << 32) + 2, 2, "bc"},
		// A cut never keeps half of a character beyond the BMP (the clapper board is units 2 and 3).
		{"a\xF0\x9F\x8E\xAC" "b", 1, 2, "a"}, {"a\xF0\x9F\x8E\xAC" "b", 3, 2, "b"},
		{"a\xF0\x9F\x8E\xAC" "b", 1, 3, "a\xF0\x9F\x8E\xAC"}, {"a\xF0\x9F\x8E\xAC" "b", 3, 1, ""},
		{"\xC3\xA9\xF0\x9F\x8E\xAC", 0, 3, "\xC3\xA9"},
	};
	for (const Cut &c : cuts)
		EXPECT_EQ(portText([&](ZelText *out) { zel_text_cut__nodeEvent(textArg(c.text), c.start, c.count, out); }),
				  c.expected)
			<< c.start << " " << c.count;
}

TEST(FindText, ListsOverlappingOccurrencesOrNoList)
{
	struct Case
	{
		MaybeText text, toFind;
		std::optional<std::vector<ZelInteger>> expected;  // nullopt: no list
	};
	// A search that runs but finds nothing gives an empty list, as for "x" in "banana". No list
	// comes out when either text is absent or the text is shorter than the one to find. In "aaaa"
	// the search moves on by one unit after a hit, hence 1, 2 and 3.
	const Case cases[] = {
		{"aaaa", "aa", std::vector<ZelInteger>{1, 2, 3}},
		{"banana", "an", std::vector<ZelInteger>{2, 4}},
		{"banana", "x", std::vector<ZelInteger>{}},
		{"\xF0\x9F\x8E\xAC" "a", "a", std::vector<ZelInteger>{3}},  // positions in UTF-16 units
		{"", "x", std::nullopt},
		{"ab", "abc", std::nullopt},
		{absent, "a", std::nullopt},
		{"abc", absent, std::nullopt},
	};
	for (const Case &c : cases)
	{
		Output<ZelList_ZelInteger> port(nullptr, ZelList_ZelInteger_retain, ZelList_ZelInteger_release);
		port.run([&](ZelList_ZelInteger *out, bool *) { zel_text_find__nodeEvent(textArg(c.text), textArg(c.toFind), out); });
		if (!c.expected)
		{
			// The row ends here because there is no list to count or read.
			EXPECT_EQ(port.value, nullptr) << c.text.value_or("<absent>");
			continue;
		}
		std::vector<ZelInteger> found;
		// List positions start at 1, so the count itself is the last valid index.
		for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(port.value); ++i)
			found.push_back(ZelListGetValue_ZelInteger(port.value, i));
		EXPECT_EQ(found, *c.expected) << *c.text;
	}
}

TEST(ReplaceText, ReplacesEveryOccurrence)
{
	struct Case
	{
		MaybeText text, toFind, replacement, expected;
	};
	// An absent replacement acts like an empty one: taking both "an" out of "banana" leaves "ba".
	// In "aaa" the first two letters become "b" and the search goes on behind them, so the last
	// "a" stays.
	const Case cases[] = {
		{"banana", "a", "b", "bbnbnb"},
		{"aaa", "aa", "b", "ba"},  // without overlaps, from the start
		{"banana", "an", absent, "ba"},
		{"banana", "an", "", "ba"},
		{absent, "a", "b", absent},
	};
	for (const Case &c : cases)
		EXPECT_EQ(portText([&](ZelText *out) {
					  zel_text_replace__nodeEvent(textArg(c.text), textArg(c.toFind), textArg(c.replacement), out);
				  }),
				  c.expected)
			<< c.text.value_or("<absent>");

	// A missing text to find gives the text value itself; the port keeps it alive.
	Held<ZelText> text(ZelText_make("same"), ZelText_retain, ZelText_release);
	Output<ZelText> port(nullptr, ZelText_retain, ZelText_release);
	port.run([&](ZelText *out, bool *) { zel_text_replace__nodeEvent(text, nullptr, "x", out); });
	// Compares addresses: a new text with the same characters would fail.
	EXPECT_EQ(port.value, text.get());
	EXPECT_EQ(references(text.get()), 2);
}

TEST(SplitText, PartsWithAndWithoutEmptyOnes)
{
	struct Case
	{
		MaybeText text, separator;
		bool includeEmpty;
		std::vector<std::string> parts;
	};
	// An empty separator cuts between characters. An empty or absent text, or an absent separator,
	// gives a list without parts even when empty parts are included.
	const Case cases[] = {
		{"a//b/", "/", false, {"a", "b"}},
		{"a//b/", "/", true, {"a", "", "b", ""}},  // a trailing separator gives one more, empty, part
		{"/a", "/", true, {"", "a"}},
		{"abc", "", false, {"a", "b", "c"}},
		{"a::b", "::", false, {"a", "b"}},
		{"", "/", true, {}},
		{absent, "/", true, {}},
		{"a/b", absent, true, {}},
	};
	for (const Case &c : cases)
	{
		Output<ZelList_ZelText> port(nullptr, ZelList_ZelText_retain, ZelList_ZelText_release);
		port.run([&](ZelList_ZelText *out, bool *) {
			zel_text_split_ZelText__nodeEvent(textArg(c.text), textArg(c.separator), c.includeEmpty, out);
		});
		// An assertion that ends the test, since the loop below needs a list to read from.
		ASSERT_NE(port.value, nullptr) << "split always makes a list";
		std::vector<std::string> parts;
		for (uint64_t i = 1; i <= ZelListGetCount_ZelText(port.value); ++i)
			parts.push_back(ZelListGetValue_ZelText(port.value, i));
		EXPECT_EQ(parts, c.parts) << c.text.value_or("<absent>") << " empty parts " << c.includeEmpty;
	}
}

TEST(FormatNumber, FollowsThePinnedLocale)
{
	struct Case
	{
		const char *locale;
		ZelNumberFormat format;
		double value;
		ZelInteger minimumInteger, minimumDecimals, decimals;
		bool thousands;
		std::string expected;
	};
	// Rounding 1234.5 to no decimals goes to the even neighbour 1234, not up to 1235. A minimum of
	// 3 integer digits pads 7 to "007", and the percentage format multiplies by 100, so 0.25 reads
	// "25%".
	const Case cases[] = {
		{"en_US", ZelNumberFormat_Decimal, 1234.5, 1, 2, 2, true, "1,234.50"},
		{"de_DE", ZelNumberFormat_Decimal, 1234.5, 1, 2, 2, true, "1.234,50"},
		{"en_US", ZelNumberFormat_Decimal, 1234.5, 1, 0, 0, false, "1234"},  // half-even
		{"en_US", ZelNumberFormat_Decimal, 7, 3, 0, 0, false, "007"},
		{"en_US", ZelNumberFormat_Percentage, 0.25, 1, 0, 0, false, "25%"},
	};
	for (const Case &c : cases)
	{
		// Made inside the loop so that it covers this row's call and ends before the next row sets
		// its own locale. The expected separators then do not depend on the machine's settings.
		zel::locale::ScopedUserLocale pinned(c.locale);
		EXPECT_EQ(portText([&](ZelText *out) {
					  zel_text_format_number__nodeEvent(c.value, c.format, c.minimumInteger, c.minimumDecimals,
														c.decimals, c.thousands, out);
				  }),
				  c.expected)
			<< c.locale << " " << c.value;
	}
}

TEST(MakeFont, HoldsTheSevenParts)
{
	ZelFont font{};
	ZelColor red = ZelColor_makeWithRGBA(1, 0, 0, 1);
	// The numeric arguments 24, 1, 1.5 and 2 all differ, so two of them stored in each other's
	// field would show up below.
	zel_font_make__nodeEvent("Serif", 24, 1, red, ZelHorizontalAlignment_Right, 1.5, 2, &font);
	EXPECT_STREQ(font.fontName, "Serif");
	EXPECT_EQ(font.pointSize, 24);
	EXPECT_EQ(font.underline, 1u);
	EXPECT_EQ(font.color.r, 1);
	EXPECT_EQ(font.alignment, ZelHorizontalAlignment_Right);
	EXPECT_EQ(font.characterSpacing, 1.5);
	EXPECT_EQ(font.lineSpacing, 2);
}

}
