// The text type: construction, JSON, summaries, lengths in UTF-16 units,
// equality and order with canonical and width folding, substrings,
// truncation and replacement, on composed, decomposed, full-width, emoji and
// invalid samples.

#include "TextTestSupport.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

using namespace sample;

// These std::string copies let expectations join samples with +, as in "a" + composedE, where two
// plain C strings could not be added.
std::string composedE = eAcuteComposed;
std::string decomposedE = eAcuteDecomposed;

TEST_F(TextTest, ConstructionAndJson)
{
	// A null source gives an empty text here, while the data, JSON and Mac Roman makers below
	// answer null with null.
	EXPECT_EQ(take(ZelText_make(nullptr)), "");
	EXPECT_EQ(take(ZelText_make("abc")), "abc");

	// A maximum inside a multi-byte character keeps the bytes up to it.
	EXPECT_EQ(take(ZelText_makeWithMaxLength("a\xC3\xA9z", 2)), "a\xC3");
	// The literal holds a NUL at index 2, so copying ends there although the maximum of 5 allows
	// more.
	EXPECT_EQ(take(ZelText_makeWithMaxLength("ab\0cd", 5)), "ab");
	EXPECT_EQ(take(ZelText_makeWithMaxLength("abc", 0)), "");
	EXPECT_EQ(take(ZelText_makeWithMaxLength(nullptr, 3)), "");

	// A sequence cut off by the end of the data is accepted with its bytes kept, but an encoding
	// that no continuation could repair, such as the overlong C0 80, gives null. A size of zero
	// also gives null, unlike a maximum length of 0 above, which gives an empty text.
	const unsigned char cutShort[] = {'a', 0xC3};
	EXPECT_EQ(take(ZelText_makeFromData(cutShort, 2)), "a\xC3");
	const unsigned char overlong[] = {0xC0, 0x80};
	EXPECT_EQ(ZelText_makeFromData(overlong, 2), nullptr);
	EXPECT_EQ(ZelText_makeFromData(cutShort, 0), nullptr);
	EXPECT_EQ(ZelText_makeFromData(nullptr, 4), nullptr);

	EXPECT_EQ(ZelText_makeFromJson(nullptr), nullptr);
	// A JSON number is not converted to text; the result is null rather than "12".
	EXPECT_EQ(readJson("12", ZelText_makeFromJson), nullptr);
	EXPECT_EQ(take(readJson("\"a\\u00e9\"", ZelText_makeFromJson)), "a" + composedE);

	// ZelText_getString writes JSON, so a null text becomes the bare word null, and both the slash
	// and the quotation mark get a backslash.
	EXPECT_EQ(takeText(ZelText_getString(nullptr)), "null");
	ZelText quoted = hold("a/b\"c");
	EXPECT_EQ(takeText(ZelText_getString(quoted)), "\"a\\/b\\\"c\"");
	EXPECT_EQ(ZelText_getJson(nullptr), nullptr);
	ZelText_release(quoted);

	// Adopting a block registers the block itself.
	char *block = strdup("owned");
	// The pointer comes back unchanged with a count of 0, so the adopted text has no owner yet.
	// The block comes from strdup, which makes it a heap block that can be handed over; a literal
	// could not be.
	ZelText adopted = ZelText_makeWithoutCopying(block);
	EXPECT_EQ(adopted, block);
	EXPECT_EQ(ZelHeap_getReferenceCount(adopted), 0);
	EXPECT_EQ(take(adopted), "owned");
	EXPECT_EQ(ZelText_makeWithoutCopying(nullptr), nullptr);

	// Byte 8E is é in Mac Roman and comes out as the two UTF-8 bytes C3 A9.
	EXPECT_EQ(take(ZelText_makeFromMacRoman("caf\x8E")), "caf" + composedE);
	EXPECT_EQ(ZelText_makeFromMacRoman(nullptr), nullptr);

	EXPECT_EQ(takeText(ZelText_format("%d-%s-%g", 7, "x", 0.5)), "7-x-0.5");
}

TEST_F(TextTest, Utf8Validation)
{
	// The size is stated apart from the bytes because some samples contain a NUL and one has more
	// bytes than the check may read, so strlen would give the wrong count.
	struct Case
	{
		const char *bytes;
		size_t size;
		bool valid;
	} cases[] = {
		{"abc", 3, true},
		{"a\xC3", 2, true},                  // final sequence cut short by the size
		{"\xF0\x9F\x98", 3, true},           // ... also a four-byte one
		{"\xC0\x80", 2, false},              // overlong NUL
		{"\xE0\x80\xAF", 3, false},          // overlong slash
		{"\xED\xA0\x80", 3, false},          // surrogate
		{"\xF4\x90\x80\x80", 4, false},      // above U+10FFFF
		{"\xFF", 1, false},
		{"ok\0\xFF", 4, true},               // stops at the NUL
		{"\xF0\x9F\x98\x80", 4, true},
		{"\xC3\xA9\xC3", 2, true},           // stops after size bytes
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelText_isValidUtf8(reinterpret_cast<const unsigned char *>(c.bytes), c.size), c.valid) << c.bytes;
}

TEST_F(TextTest, LengthsCountUtf16Units)
{
	// The length counts UTF-16 units and the byte count UTF-8 bytes. The emoji takes 4 bytes and a
	// surrogate pair, hence 2 units. Text that does not decode has length 0 but keeps its byte
	// count.
	struct Case
	{
		const char *text;
		size_t length;
		size_t bytes;
	} cases[] = {
		{nullptr, 0, 0},
		{"", 0, 0},
		{"abc", 3, 3},
		{eAcuteComposed, 1, 2},
		{eAcuteDecomposed, 2, 3},
		{fullWidthA, 1, 3},
		{emoji, 2, 4},
		{invalid, 0, 3},
		{"a\xC3", 0, 2}, // cut short: does not decode
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(ZelText_length(c.text), c.length) << (c.text ? c.text : "NULL");
		EXPECT_EQ(ZelText_byteCount(c.text), c.bytes);
	}
	// Emptiness goes by bytes, not by decoded length: the invalid sample has length 0 and still
	// counts as populated.
	EXPECT_TRUE(ZelText_isEmpty(nullptr));
	EXPECT_TRUE(ZelText_isEmpty(""));
	EXPECT_TRUE(ZelText_isPopulated(invalid));
	EXPECT_TRUE(ZelText_isASCII7("abc~"));
	EXPECT_FALSE(ZelText_isASCII7(eAcuteComposed));
}

TEST_F(TextTest, EqualityFoldsCanonicalFormsAndWidthButNotCase)
{
	// Null and the empty text are different values here, and undecodable text does not equal
	// another text even when the bytes match.
	struct Case
	{
		const char *a;
		const char *b;
		bool equal;
	} cases[] = {
		{eAcuteComposed, eAcuteDecomposed, true},
		{fullWidthA, "A", true},
		{fullWidthA, "a", false},
		{"\xEF\xBD\xB1", "\xE3\x82\xA2", true}, // half-width katakana A and its ordinary form
		{"a", "A", false},
		{emoji, emoji, true},
		{emoji, "\xF0\x9F\x98\x81", false},
		{nullptr, "", false},
		{"", "", true},
		{invalid, "a\xFF\xFE", false}, // equal bytes, but neither decodes
		{"abc", "abd", false},
	};
	for (const Case &c : cases)
	{
		// A null entry skips hold, so that the comparison really receives a null pointer.
		ZelText a = c.a ? hold(c.a) : nullptr;
		ZelText b = c.b ? hold(c.b) : nullptr;
		EXPECT_EQ(ZelText_areEqual(a, b), c.equal) << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
		// Swapping the arguments checks that equality is symmetric, also where one side is null or
		// invalid.
		EXPECT_EQ(ZelText_areEqual(b, a), c.equal);
		ZelText_release(a);
		ZelText_release(b);
	}
	EXPECT_TRUE(ZelText_areEqual(nullptr, nullptr));
	// Identity is enough for equality: the same undecodable text passes as both arguments,
	// although two separate copies of it fail in the table above.
	ZelText broken = hold(invalid);
	EXPECT_TRUE(ZelText_areEqual(broken, broken)) << "the very same pointer";
	ZelText_release(broken);
}

TEST_F(TextTest, OrderIsCodeUnitOrderOfFoldedForms)
{
	// Plain order compares code units, so Z (5A) comes before a (61), and ignoring case reverses
	// that. "9" is not below "10" because 39 is greater than 31. Undecodable text is less than
	// nothing here, and "b" is not less than it either.
	struct Case
	{
		const char *a;
		const char *b;
		bool less;
		bool lessIgnoringCase;
	} cases[] = {
		{"Z", "a", true, false},
		{"a", "Z", false, true},
		{"ab", "abc", true, true}, // a proper prefix first
		{"abc", "ab", false, false},
		{"b", nullptr, true, true}, // NULL after every text
		{nullptr, "b", false, false},
		{nullptr, nullptr, false, false},
		{eAcuteComposed, eAcuteDecomposed, false, false}, // equal forms
		{eAcuteDecomposed, eAcuteComposed, false, false},
		{fullWidthA, "B", true, true}, // Ａ sorts as A
		{"f", eAcuteComposed, false, false}, // é sorts as e + accent, before f
		{eAcuteComposed, "f", true, true},
		{invalid, "b", false, false},
		{"b", invalid, false, false},
		{"9", "10", false, false},
		{"a", emoji, true, true},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(ZelText_isLessThan(c.a, c.b), c.less) << (c.a ? c.a : "NULL") << " < " << (c.b ? c.b : "NULL");
		EXPECT_EQ(ZelText_isLessThanCaseInsensitive(c.a, c.b), c.lessIgnoringCase) << (c.a ? c.a : "NULL") << " < " << (c.b ? c.b : "NULL");
	}
	// The numeric order reads the texts as numbers, so 9 comes before 10. The quoted "nan" is not
	// below 1, which shows that it does not read as 0.
	EXPECT_TRUE(ZelText_isLessThanNumeric("9", "10"));
	EXPECT_FALSE(ZelText_isLessThanNumeric("10", "9"));
	EXPECT_TRUE(ZelText_isLessThanNumeric("-1.5", nullptr)) << "no document reads as 0";
	EXPECT_FALSE(ZelText_isLessThanNumeric("\"nan\"", "1"));
}

TEST_F(TextTest, SubstringClampsAndNeverSplitsAPairIntoInvalidUtf8)
{
	// Positions count from 1 in UTF-16 units, and the range is laid out before it is clipped.
	// Start 0 with length 3 covers positions 0, 1 and 2, which leaves "ab"; start -2 with length 5
	// covers -2 to 2, also "ab". Start 1 with INT32_MAX has an end beyond 32 bits, so the sum must
	// not be formed in int32_t.
	struct Case
	{
		const char *text;
		int32_t start;
		int32_t length;
		std::string expected;
	} cases[] = {
		{"abcdef", 0, 3, "ab"},
		{"abcdef", 5, 10, "ef"},
		{"abcdef", 7, 1, ""},
		{"abcdef", 2, 0, ""},
		{"abcdef", -2, 3, ""},
		{"abcdef", -2, 5, "ab"},
		{"abcdef", 3, -1, ""},
		{"abcdef", 1, INT32_MAX, "abcdef"},
		{"abcdef", INT32_MIN, INT32_MAX, ""},
		{nullptr, 1, 3, ""},
		{invalid, 1, 1, ""},
		{"x\xC3\xA9y", 2, 1, composedE},
		{"xe\xCC\x81y", 2, 1, "e"},            // a unit of the decomposed form
		{"x\xEF\xBC\xA1y", 2, 2, std::string(fullWidthA) + "y"},
		{"a\xF0\x9F\x98\x80" "b", 2, 2, emoji},
		{"a\xF0\x9F\x98\x80" "b", 2, 1, replacement}, // the lead half
		{"a\xF0\x9F\x98\x80" "b", 3, 2, std::string(replacement) + "b"}, // the trail half
	};
	for (const Case &c : cases)
	{
		std::string result = take(ZelText_substring(c.text, c.start, c.length));
		EXPECT_EQ(result, c.expected) << (c.text ? c.text : "NULL") << " " << c.start << " " << c.length;
		// A lone half of a surrogate pair has no valid UTF-8 form, which is why the table expects
		// the replacement character for it.
		EXPECT_TRUE(ZelText_isValidUtf8(reinterpret_cast<const unsigned char *>(result.c_str()), result.size()));
	}
}

TEST_F(TextTest, AppendSkipsNullAndUndecodableParts)
{
	// An undecodable part is dropped whole, so its leading valid bytes do not appear either. A
	// count of 0 gives null, but a list of one null part gives an empty text.
	ZelText parts[] = {"a", nullptr, invalid, emoji, ""};
	EXPECT_EQ(ZelText_append(parts, 0), nullptr);
	EXPECT_EQ(take(ZelText_append(parts, 5)), std::string("a") + emoji);
	ZelText onlyNull[] = {nullptr};
	EXPECT_EQ(take(ZelText_append(onlyNull, 1)), "");
}

TEST_F(TextTest, TruncationKeepsShortTextsAndCutsLongOnes)
{
	ZelText text = hold("abcdef");
	// The last argument picks what is kept: 1 keeps the first three units with the ellipsis
	// behind, 0 the last three with the ellipsis in front, and 2 the last three with the ellipsis
	// behind.
	EXPECT_EQ(take(ZelText_truncateWithEllipsis(text, 3, 1)), std::string("abc") + ellipsis);
	EXPECT_EQ(take(ZelText_truncateWithEllipsis(text, 3, 0)), std::string(ellipsis) + "def");
	EXPECT_EQ(take(ZelText_truncateWithEllipsis(text, 3, 2)), std::string("def") + ellipsis);
	EXPECT_EQ(take(ZelText_truncateWithEllipsis(text, 0, 1)), ellipsis);
	// When nothing needs cutting the argument itself comes back, so it must not be released as if
	// it were a new text.
	EXPECT_EQ(ZelText_truncateWithEllipsis(text, 6, 1), text) << "the text itself";
	EXPECT_EQ(ZelText_truncateWithEllipsis(text, -1, 1), text) << "a negative maximum keeps every text";
	EXPECT_EQ(ZelHeap_getReferenceCount(text), 1) << "the argument is neither retained nor released";
	ZelText_release(text);

	EXPECT_EQ(take(ZelText_truncateWithEllipsis(nullptr, 3, 1)), "");

	// A cut inside the emoji: the result stays valid UTF-8, maximum + 1 units long.
	ZelText withEmoji = hold("ab\xF0\x9F\x98\x80");
	// The text has 4 units: a, b, lead and trail. Keeping 3 leaves a lone lead half, which becomes
	// one replacement character, and the ellipsis makes 4 units again.
	ZelText cut = ZelText_truncateWithEllipsis(withEmoji, 3, 1);
	EXPECT_EQ(ZelText_length(cut), 4u);
	EXPECT_EQ(take(cut), std::string("ab") + replacement + ellipsis);
	ZelText_release(withEmoji);

	// The units are x, e and the accent, so a maximum of 2 drops the accent: truncation cuts
	// inside a combining sequence, which replacement below refuses to do.
	ZelText decomposed = hold("xe\xCC\x81");
	EXPECT_EQ(take(ZelText_truncateWithEllipsis(decomposed, 2, 1)), std::string("xe") + ellipsis);
	ZelText_release(decomposed);
}

TEST_F(TextTest, ReplaceMatchesCanonicalEquivalentsWithoutOverlap)
{
	// Matching runs from the left and goes on after each match, so "aaa" gives "b" for the first
	// two letters and keeps the third. A null replacement deletes the matches, and an empty search
	// text matches nothing.
	struct Case
	{
		const char *text;
		const char *toFind;
		const char *replacement;
		std::string expected;
	} cases[] = {
		{"aaa", "aa", "b", "ba"},
		{"a-b-c", "-", nullptr, "abc"},
		{"abc", "", "x", "abc"},
		{"abc", "x", "y", "abc"},
		{"Abc", "a", "x", "Abc"}, // case matters
		{"caf\xC3\xA9!", "e\xCC\x81", "E", "cafE!"},
		{"cafe\xCC\x81!", "\xC3\xA9", "E", "cafE!"},
		{"cafe\xCC\x81", "e", "x", "cafe\xCC\x81"}, // a combining sequence is not cut
		{"x\xEF\xBC\xA1x", "A", "b", "x\xEF\xBC\xA1x"}, // no width folding here
		{"a\xF0\x9F\x98\x80" "a", "\xF0\x9F\x98\x80", "-", "a-a"},
		{invalid, "a", "b", ""}, // text that does not decode counts as empty
	};
	for (const Case &c : cases)
		EXPECT_EQ(take(ZelText_replace(c.text, c.toFind, c.replacement)), c.expected) << c.text << " / " << c.toFind;

	ZelText text = hold("abc");
	// A null or undecodable search text, or an undecodable replacement, gives back the same
	// pointer instead of a copy.
	EXPECT_EQ(ZelText_replace(text, nullptr, "x"), text);
	EXPECT_EQ(ZelText_replace(text, invalid, "x"), text);
	EXPECT_EQ(ZelText_replace(text, "b", invalid), text);
	EXPECT_EQ(ZelText_replace(nullptr, "b", "x"), nullptr);
	ZelText_release(text);
}

TEST_F(TextTest, SummaryEscapesAndCaps)
{
	EXPECT_EQ(takeText(ZelText_getSummary(nullptr)), "<code>&#0;</code>");
	EXPECT_EQ(takeText(ZelText_getSummary("")), "<code>&#0;</code>");
	// Only < and & are escaped; > and quotation marks pass through.
	EXPECT_EQ(takeText(ZelText_getSummary("a<b&c")), "<code>a&lt;b&amp;c</code>");
	EXPECT_EQ(takeText(ZelText_getSummary("a>b \"q\"")), "<code>a>b \"q\"</code>");
	EXPECT_EQ(takeText(ZelText_getSummary(invalid)), "<code></code>") << "text that does not decode shows as empty";
	EXPECT_EQ(takeText(ZelText_getSummary("<\xCC\xB8")), "<code>&lt;\xCC\xB8</code>") << "a combining mark does not hide a <";

	// The cap is 1024 units: exactly 1024 stay whole, while 1026 are cut to 1024 plus an ellipsis.
	std::string longText(1024, 'x');
	ZelText exact = hold(longText.c_str());
	EXPECT_EQ(takeText(ZelText_getSummary(exact)), "<code>" + longText + "</code>");
	EXPECT_EQ(ZelHeap_getReferenceCount(exact), 1) << "the summary releases only its own intermediates";
	ZelText_release(exact);

	ZelText longer = hold((longText + "yz").c_str());
	EXPECT_EQ(takeText(ZelText_getSummary(longer)), "<code>" + longText + ellipsis + "</code>");
	ZelText_release(longer);
}

TEST_F(TextTest, Utf32ImportAndExport)
{
	std::string text = std::string("a") + emoji;
	// The starting value 99 shows that the call writes the count itself.
	size_t count = 99;
	uint32_t *points = ZelText_getUtf32Values(text.c_str(), &count);
	ASSERT_EQ(count, 2u);
	EXPECT_EQ(points[0], 'a');
	EXPECT_EQ(points[1], 0x1F600u);
	EXPECT_EQ(take(ZelText_makeFromUtf32(points, count)), text);
	EXPECT_EQ(take(ZelText_makeFromUtf32(points, 0)), "");
	free(points);

	EXPECT_EQ(ZelText_getUtf32Values(nullptr, &count), nullptr);
	EXPECT_EQ(count, 0u);
	EXPECT_EQ(ZelText_getUtf32Values(invalid, &count), nullptr);
	EXPECT_EQ(count, 0u);
	// One value that is no valid code point empties the whole result, so the leading a is lost as
	// well.
	const uint32_t surrogate[] = {'a', 0xD800};
	EXPECT_EQ(take(ZelText_makeFromUtf32(surrogate, 2)), "");
	const uint32_t tooLarge[] = {0x110000};
	EXPECT_EQ(take(ZelText_makeFromUtf32(tooLarge, 1)), "");
}

}
