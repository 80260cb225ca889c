// Fuzz target for the text family: texts, the text case, their lists and the
// text-to-real dictionary from JSON; making texts from bytes, Mac OS Roman
// and code points; and every search, matching and editing function on texts
// that may be NULL, empty or invalid UTF-8, with every match rule.

#include "ZelFuzzSupport.h"

#include "ZelDictionary_ZelText_ZelReal.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelList_ZelTextCase.h"
#include "ZelText.h"
#include "ZelTextCase.h"
#include "ZelTextEditing.h"

namespace
{

using namespace zel::fuzz;

/// A text that is kept (retained) until the input ends.
class Texts
{
public:
	// Runs when the case body returns, before runCase takes its second count of registered
	// objects, so texts kept here don't show up as left behind.
	~Texts()
	{
		for (ZelText text : kept)
			ZelText_release(text);
	}
	/// A new text of bytes from `data` (any bytes up to a NUL), or sometimes NULL.
	ZelText take(FuzzedDataProvider &data)
	{
		// One draw in 16 gives NULL. Once the input is used up the draw gives its minimum, 0, so
		// texts taken after that are NULL too.
		if (data.ConsumeIntegralInRange<int>(0, 15) == 0)
			return nullptr;
		return keep(ZelText_make(data.ConsumeRandomLengthString(256).c_str()));
	}
	ZelText keep(ZelText text)
	{
		// NULL passes through unrecorded. Each retain is matched by one entry in kept, so a text
		// kept twice is also released twice.
		if (text)
		{
			ZelText_retain(text);
			kept.push_back(text);
		}
		return text;
	}

private:
	std::vector<ZelText> kept;
};

/// Checks the invariants every text result keeps: a new text (not NULL) is
/// valid UTF-8 when its inputs were.
void checkValid(ZelText result, bool inputsValid, const char *what)
{
	// isValid accepts NULL, so fail is reached only with a text it can turn into a string.
	if (inputsValid && !isValid(result))
		fail(what, result);
}

void editing(FuzzedDataProvider &data)
{
	Texts texts;
	ZelText a = texts.take(data);
	ZelText b = texts.take(data);
	ZelText c = texts.take(data);
	// NULL counts as valid here. One malformed text turns off the UTF-8 checks below, but the
	// calls still run.
	bool valid = isValid(a) && isValid(b) && isValid(c);
	// Any 32-bit value, negative ones included; the same pair serves as positions and lengths in
	// the calls below.
	int32_t i = data.ConsumeIntegral<int32_t>();
	int32_t j = data.ConsumeIntegral<int32_t>();

	ZelText_length(a);
	ZelText_isASCII7(a ? a : "");
	ZelText_areEqual(a, b);
	ZelText_isLessThan(a, b);
	ZelText_isLessThanCaseInsensitive(a, b);
	ZelText_isLessThanNumeric(a, b);

	ZelText result = ZelText_substring(a, i, j);
	checkValid(result, valid, "a substring is not valid UTF-8");
	// The result may be new or one of the arguments; those are held by texts, so dropping one
	// leaves it alive for the next call.
	drop(result);
	ZelText parts[] = {a, b, c};
	drop(ZelText_append(parts, data.ConsumeIntegralInRange<size_t>(0, 3)));
	result = ZelText_truncateWithEllipsis(a, i, j);
	checkValid(result, valid, "a truncated text is not valid UTF-8");
	drop(result);
	result = ZelText_replace(a, b, c);
	checkValid(result, valid, "a replaced text is not valid UTF-8");
	drop(result);

	ZelText_findFirstOccurrence(a, b, data.ConsumeIntegral<uint64_t>());
	ZelText_findLastOccurrence(a, b);
	ZelList_ZelInteger occurrences = ZelText_findOccurrences(a, b);
	ZelList_ZelInteger_retain(occurrences);
	ZelList_ZelInteger_release(occurrences);

	// Every match rule, with and without case, both ways round.
	for (uint32_t kind = ZelTextComparison_Equals; kind <= ZelTextComparison_MatchesRegEx + 1; ++kind)
		for (bool caseSensitive : {true, false})
		{
			// The last kind is one past MatchesRegEx, hence the cast from a plain number.
			ZelTextMatchRule rule = {static_cast<ZelTextComparison>(kind), caseSensitive};
			ZelText_compare(a, rule, b);
			ZelText_compare(b, rule, a);
		}

	for (uint32_t textCase = 0; textCase <= 4; ++textCase)
	{
		result = ZelText_changeCase(a, static_cast<ZelTextCase>(textCase));
		checkValid(result, valid, "a text in another case is not valid UTF-8");
		drop(result);
	}
	result = ZelText_insert(a, i, b);
	checkValid(result, valid, "an insertion is not valid UTF-8");
	drop(result);
	result = ZelText_removeAt(a, i, j);
	checkValid(result, valid, "a removal is not valid UTF-8");
	drop(result);
	drop(ZelText_trim(a));

	bool includeEmpty = data.ConsumeBool();
	size_t partCount = 0;
	ZelText *split = ZelText_split(a, b, includeEmpty, &partCount);
	ZelList_ZelText list = ZelListCreate_ZelText();
	ZelList_ZelText_retain(list);
	// partCount starts at 0, so the loop reads nothing if the split reports no parts.
	for (size_t k = 0; k < partCount; ++k)
	{
		checkValid(split[k], valid, "a part of a split is not valid UTF-8");
		ZelListAppendValue_ZelText(list, split[k]);
	}
	// Frees only the array. The parts get no release of their own here: they were handed to the
	// list, which is released last.
	free(split);
	drop(ZelText_appendWithSeparator(list, b, includeEmpty));
	ZelList_ZelText_release(list);
}

void bytes(FuzzedDataProvider &data)
{
	Texts texts;
	std::string bytes = data.ConsumeRandomLengthString(512);
	const unsigned char *raw = reinterpret_cast<const unsigned char *>(bytes.data());
	ZelText_isValidUtf8(raw, bytes.size());
	texts.keep(ZelText_makeFromData(raw, bytes.size()));
	// The limit may be one more than the size: for 5 bytes it runs from 0 to 6, where 6 takes in
	// the terminating NUL.
	texts.keep(ZelText_makeWithMaxLength(bytes.c_str(), data.ConsumeIntegralInRange<size_t>(0, bytes.size() + 1)));
	ZelText roman = texts.keep(ZelText_makeFromMacRoman(bytes.c_str()));
	if (!isValid(roman))
		fail("a text from Mac OS Roman is not valid UTF-8", roman);
	ZelText text = texts.keep(ZelText_make(bytes.c_str()));
	size_t count = 0;
	uint32_t *points = ZelText_getUtf32Values(text, &count);
	ZelText back = texts.keep(ZelText_makeFromUtf32(points, count));
	// A text that yields no code points is not compared.
	if (count > 0 && !ZelText_areEqual(back, text))
		fail("a text's code points do not make it again", text, back ? back : "<NULL>");
	free(points);

	std::vector<uint32_t> fuzzed;
	// Whole numbers only: with 10 bytes left, two are read and 2 bytes stay unused. They may be
	// surrogates or lie beyond U+10FFFF, and the text made from them must still be valid or NULL.
	while (data.remaining_bytes() >= 4 && fuzzed.size() < 64)
		fuzzed.push_back(data.ConsumeIntegral<uint32_t>());
	ZelText made = texts.keep(ZelText_makeFromUtf32(fuzzed.data(), fuzzed.size()));
	if (!isValid(made))
		fail("a text from code points is not valid UTF-8", made);
}

void dictionary(FuzzedDataProvider &data)
{
	Texts texts;
	json_object *keys = parse(data.ConsumeRandomLengthString(512));
	json_object *values = parse(data.ConsumeRandomLengthString(512));
	ZelList_ZelText keyList = ZelList_ZelText_makeFromJson(keys);
	ZelList_ZelReal valueList = ZelList_ZelReal_makeFromJson(values);
	// New objects start at a count of 0, so both lists are retained before the dictionary is made
	// from them.
	ZelList_ZelText_retain(keyList);
	ZelList_ZelReal_retain(valueList);
	json_object_put(keys);
	json_object_put(values);
	// The lists come from separate texts, so their lengths may differ.
	ZelDictionary_ZelText_ZelReal dictionary = ZelDictionaryCreateWithLists_ZelText_ZelReal(keyList, valueList);
	ZelDictionary_ZelText_ZelReal_retain(dictionary);
	for (int step = 0; step < 4 && data.remaining_bytes() > 0; ++step)
	{
		// texts is declared first and so destroyed last: keys outlive the dictionary's release
		// below.
		ZelText key = texts.take(data);
		if (data.ConsumeBool())
			ZelDictionarySetKeyValue_ZelText_ZelReal(dictionary, key, data.ConsumeFloatingPoint<double>());
		else
			ZelDictionaryGetValueForKey_ZelText_ZelReal(dictionary, key);
	}
	std::string text = take(ZelDictionary_ZelText_ZelReal_getString(dictionary));
	free(ZelDictionary_ZelText_ZelReal_getSummary(dictionary));
	json_object *json = parse(text);
	// Starts from the edited dictionary's text and compares the texts of the next two readings
	// with each other.
	checkValue(ZEL_FUZZ_CONVENTION(ZelDictionary_ZelText_ZelReal), json);
	json_object_put(json);
	ZelDictionary_ZelText_ZelReal_release(dictionary);
	ZelList_ZelReal_release(valueList);
	ZelList_ZelText_release(keyList);
}

std::vector<Case> cases()
{
	// runCase picks by the input's last byte modulo the number of entries: with these 8, a last
	// byte of 13 gives index 5, editing. Adding or reordering entries changes which case a saved
	// input runs.
	return {
		valueCase("text", ZEL_FUZZ_CONVENTION(ZelText)),
		valueCase("text-case", ZEL_FUZZ_CONVENTION(ZelTextCase)),
		valueCase("dictionary-text-real", ZEL_FUZZ_CONVENTION(ZelDictionary_ZelText_ZelReal)),
		listCase("list-text", ZEL_FUZZ_LIST_FULL(ZelText)),
		listCase("list-text-case", ZEL_FUZZ_LIST_REDUCED(ZelTextCase)),
		{"editing", editing},
		{"bytes", bytes},
		{"dictionary", dictionary},
	};
}

}

// The case list is built once, at the first input, and kept in a static.
ZEL_FUZZ_TARGET(cases)
