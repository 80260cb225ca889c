// The text-to-real dictionary and the list of texts: lookups, JSON round
// trips, summaries and their caps.

#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelList_ZelText.h"

#include "TextTestSupport.h"
#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Counts occurrences of `needle` in `haystack`.
size_t countOf(const std::string &haystack, const std::string &needle)
{
	size_t count = 0;
	// The search goes on behind each match, so overlapping matches are not counted. The needle
	// must not be empty: the position would then never advance and the loop would not end.
	for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
		++count;
	return count;
}

// Returns a new, empty dictionary on which the caller holds one reference; each use must be paired
// with one release.
ZelDictionary_ZelText_ZelReal heldDictionary()
{
	ZelDictionary_ZelText_ZelReal dictionary = ZelDictionaryCreate_ZelText_ZelReal();
	ZelDictionary_ZelText_ZelReal_retain(dictionary);
	return dictionary;
}

TEST_F(TextTest, DictionaryLookupIsByteWiseAndFindsTheFirstKey)
{
	ZelDictionary_ZelText_ZelReal dictionary = heldDictionary();
	ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, ZelText_make("x"), 1);
	// Setting an existing key does not replace its value here: the pair is added behind the first
	// one, and lookup stops at the first match, so "x" still gives 1.
	ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, ZelText_make("x"), 2);
	ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, ZelText_make(sample::eAcuteDecomposed), 3);
	// A null key can be stored, but looking up null gives 0 and not this 4.
	ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, nullptr, 4);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, "x"), 1);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, "X"), 0);
	// The composed and the decomposed form look the same but differ in bytes, so only the stored
	// form is found. Text list comparison, tested at the end of this file, treats the two as
	// equal.
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, sample::eAcuteComposed), 0);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, sample::eAcuteDecomposed), 3);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, nullptr), 0);
	ZelDictionary_ZelText_ZelReal_release(dictionary);

	// More keys than values: the value list clamps.
	ZelDictionary_ZelText_ZelReal_release(dictionary = heldDictionary());
	dictionary = heldDictionary();
	for (const char *key : {"a", "b", "c"})
		ZelListAppendValue_ZelText(dictionary.keys, ZelText_make(key));
	// Key "c" is at position 3 while the only value is at position 1. Reading a list past its end
	// gives its last value, hence 7.
	ZelListAppendValue_ZelReal(dictionary.values, 7);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, "c"), 7);
	ZelDictionary_ZelText_ZelReal_release(dictionary);

	// Both lists are null, so there is nothing to retain or release. Lookup gives 0, and the
	// summary is the same as for a dictionary without entries.
	ZelDictionary_ZelText_ZelReal none = ZelDictionaryCreateWithLists_ZelText_ZelReal(nullptr, nullptr);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(none, "a"), 0);
	ZelDictionarySetKeyValue_ZelText_ZelReal(none, "a", 1); // NULL lists are left alone
	EXPECT_EQ(takeText(ZelDictionary_ZelText_ZelReal_getSummary(none)), "Empty dictionary");
}

TEST_F(TextTest, DictionaryRoundTripsThroughJson)
{
	ZelDictionary_ZelText_ZelReal dictionary = heldDictionary();
	ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, ZelText_make("a"), 1);
	ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, ZelText_make("b/\xC3\xA9"), 2.5);
	std::string text = takeText(ZelDictionary_ZelText_ZelReal_getString(dictionary));
	// The slash is written escaped, bytes beyond ASCII are kept as they are, and whole reals keep
	// a ".0". Reading this text back and writing it again must give the identical text.
	EXPECT_EQ(text, "{\"keys\":[\"a\",\"b\\/\xC3\xA9\"],\"values\":[1.0,2.5]}");
	ZelDictionary_ZelText_ZelReal_release(dictionary);

	ZelDictionary_ZelText_ZelReal read = readJson(text.c_str(), ZelDictionary_ZelText_ZelReal_makeFromJson);
	// A dictionary read from JSON must be retained by its user before the release at the end, just
	// like a created one.
	ZelDictionary_ZelText_ZelReal_retain(read);
	EXPECT_EQ(takeText(ZelDictionary_ZelText_ZelReal_getString(read)), text);
	EXPECT_EQ(ZelDictionaryGetValueForKey_ZelText_ZelReal(read, "b/\xC3\xA9"), 2.5);
	ZelDictionary_ZelText_ZelReal_release(read);

	// JSON that is no object leaves both lists null instead of empty, and they are written back as
	// null.
	ZelDictionary_ZelText_ZelReal number = readJson("3", ZelDictionary_ZelText_ZelReal_makeFromJson);
	EXPECT_EQ(number.keys, nullptr);
	EXPECT_EQ(number.values, nullptr);
	EXPECT_EQ(takeText(ZelDictionary_ZelText_ZelReal_getString(number)), "{\"keys\":null,\"values\":null}");
	EXPECT_EQ(takeText(ZelDictionary_ZelText_ZelReal_getSummary(number)), "Empty dictionary");

	// A member of the wrong type and a missing member differ: "keys" is present but no array and
	// gives an empty list, while the absent "values" gives null. Code that uses such a dictionary
	// has to cope with one list being null.
	ZelDictionary_ZelText_ZelReal partial = readJson("{\"keys\":7}", ZelDictionary_ZelText_ZelReal_makeFromJson);
	ZelDictionary_ZelText_ZelReal_retain(partial);
	EXPECT_NE(partial.keys, nullptr) << "a member that is no array gives an empty list";
	EXPECT_EQ(ZelListGetCount_ZelText(partial.keys), 0u);
	EXPECT_EQ(partial.values, nullptr);
	ZelDictionary_ZelText_ZelReal_release(partial);
}

TEST_F(TextTest, DictionarySummaryCaps)
{
	ZelDictionary_ZelText_ZelReal one = heldDictionary();
	ZelDictionarySetKeyValue_ZelText_ZelReal(one, ZelText_make("a<b"), 1.5);
	// The key is escaped for HTML, so "<" in a key cannot break the table. One entry uses the
	// singular "item".
	EXPECT_EQ(takeText(ZelDictionary_ZelText_ZelReal_getSummary(one)),
			  "Dictionary containing 1 item: <table><tr><td><code>a&lt;b</code></td><td> \xE2\x86\x92 1.5</td></tr></table>");
	ZelDictionary_ZelText_ZelReal_release(one);

	// The closing row with an ellipsis that stands for the entries left out. Summaries that were
	// cut must end with exactly this text.
	const std::string more = "<tr><td colspan=\"2\">\xE2\x80\xA6</td></tr></table>";

	ZelDictionary_ZelText_ZelReal many = heldDictionary();
	for (int i = 0; i < 25; ++i)
		ZelDictionarySetKeyValue_ZelText_ZelReal(many, ZelText_make(("k" + std::to_string(i)).c_str()), i);
	std::string summary = takeText(ZelDictionary_ZelText_ZelReal_getSummary(many));
	// The heading gives the full count of 25 even though only 20 rows follow. Comparing rfind at
	// position 0 with 0 tests for a prefix.
	EXPECT_EQ(summary.rfind("Dictionary containing 25 items: <table>", 0), 0u);
	EXPECT_EQ(countOf(summary, "<tr><td><code>"), 20u);
	EXPECT_EQ(summary.substr(summary.size() - more.size()), more);
	ZelDictionary_ZelText_ZelReal_release(many);

	// Exactly 20 entries fit without an ellipsis row. The key is the same each time, yet there are
	// 20 rows, since repeated keys are kept as separate entries.
	ZelDictionary_ZelText_ZelReal exactlyTwenty = heldDictionary();
	for (int i = 0; i < 20; ++i)
		ZelDictionarySetKeyValue_ZelText_ZelReal(exactlyTwenty, ZelText_make("k"), i);
	summary = takeText(ZelDictionary_ZelText_ZelReal_getSummary(exactlyTwenty));
	EXPECT_EQ(countOf(summary, "<tr><td><code>"), 20u);
	EXPECT_EQ(countOf(summary, "colspan"), 0u);
	ZelDictionary_ZelText_ZelReal_release(exactlyTwenty);

	// Here the size limit stops the table, well before the limit of 20 rows. Size is checked
	// before a row is added: after one key of 300 bytes there is still room, after two, 600 bytes,
	// there is none.
	ZelDictionary_ZelText_ZelReal longKeys = heldDictionary();
	for (int i = 0; i < 5; ++i)
		ZelDictionarySetKeyValue_ZelText_ZelReal(longKeys, ZelText_make(std::string(300, 'a' + i).c_str()), i);
	summary = takeText(ZelDictionary_ZelText_ZelReal_getSummary(longKeys));
	EXPECT_EQ(countOf(summary, "<tr><td><code>"), 2u);
	EXPECT_EQ(summary.substr(summary.size() - more.size()), more);
	ZelDictionary_ZelText_ZelReal_release(longKeys);
}

TEST_F(TextTest, TextListSortsAndComparesByTextOrder)
{
	// The escapes are doubled so that the JSON parser decodes them, not the C++ compiler. The
	// fullwidth A (U+FF21) and the two forms of é show that sorting does not go by bytes.
	ZelList_ZelText list = readJson("[\"b\",\"\\uff21\",null,\"a\",\"Z\",\"e\\u0301\",\"\\u00e9\"]", ZelList_ZelText_makeFromJson);
	ZelList_ZelText_retain(list);
	// The fullwidth A sorts with the letter A and so before "Z", capitals come before small
	// letters, and null goes last.
	ZelListSort_ZelText(list);
	EXPECT_EQ(takeText(ZelList_ZelText_getString(list)),
			  "[\"\xEF\xBC\xA1\",\"Z\",\"a\",\"b\",\"e\xCC\x81\",\"\xC3\xA9\",null]");
	// Duplicates are left out of a new list; the sorted list keeps its seven entries, so the two
	// lists compare unequal.
	ZelList_ZelText unique = ZelListRemoveDuplicates_ZelText(list);
	ZelList_ZelText_retain(unique);
	EXPECT_EQ(ZelListGetCount_ZelText(unique), 6u) << "the two forms of \xC3\xA9 are equal";
	EXPECT_FALSE(ZelList_ZelText_areEqual(list, unique));
	ZelList_ZelText_release(unique);
	ZelList_ZelText_release(list);
}

}
