/*
 * Implements a text-to-real dictionary as two parallel lists, where a key's position is also the
 * position of its value. Lookups scan the keys from the start, so their cost grows with the count,
 * and additions append to both lists. JSON and reference handling come from a structure
 * description of the two members.
 */
#include "ZelDictionary_ZelText_ZelReal.h"

#include "ZelStructure.h"

#include <cstdlib>
#include <cstring>
#include <string>

ZEL_TYPE_MODULE_DETAILS(ZelDictionary_ZelText_ZelReal, "Dictionary: Text to Real", "A set of text keys, each mapped to a real number.", "[]",
						"[\"ZelList_ZelText\",\"ZelList_ZelReal\",\"ZelReal\",\"ZelText\"]")

extern "C" ZelDictionary_ZelText_ZelReal ZelDictionaryCreate_ZelText_ZelReal(void)
{
	return {ZelListCreate_ZelText(), ZelListCreate_ZelReal()};
}

extern "C" ZelDictionary_ZelText_ZelReal ZelDictionaryCreateWithLists_ZelText_ZelReal(ZelList_ZelText keys, ZelList_ZelReal values)
{
	return {keys, values};
}

extern "C" ZelReal ZelDictionaryGetValueForKey_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key)
{
	if (!key)
		return 0;
	uint64_t count = ZelListGetCount_ZelText(dictionary.keys);
	// List positions start at 1, so the last key is at the count itself.
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelText candidate = ZelListGetValue_ZelText(dictionary.keys, i);
		if (candidate && strcmp(candidate, key) == 0)
			return ZelListGetValue_ZelReal(dictionary.values, i);
	}
	return 0;
}

extern "C" void ZelDictionarySetKeyValue_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key, ZelReal value)
{
	// No search for an equal key is made. Both appends belong together, since only equal positions
	// tie a value to its key.
	ZelListAppendValue_ZelText(dictionary.keys, key);
	ZelListAppendValue_ZelReal(dictionary.values, value);
}

namespace
{
using Keys = ZEL_UNCOMPARED_HANDLE_KIND(ZelList_ZelText);
using Values = ZEL_UNCOMPARED_HANDLE_KIND(ZelList_ZelReal);
// The two lists, position by position; an absent one is no list.
constexpr zel::type::Structure dictionaryStructure{
	// member, JSON key, default
	zel::type::field<Keys>(&ZelDictionary_ZelText_ZelReal::keys, "keys", nullptr),
	zel::type::field<Values>(&ZelDictionary_ZelText_ZelReal::values, "values", nullptr),
};
}

ZEL_STRUCTURE_DEFINE_JSON(ZelDictionary_ZelText_ZelReal, dictionaryStructure)
ZEL_STRUCTURE_DEFINE_REFERENCES(ZelDictionary_ZelText_ZelReal, dictionaryStructure)

extern "C" char *ZelDictionary_ZelText_ZelReal_getSummary(ZelDictionary_ZelText_ZelReal dictionary)
{
	const uint64_t count = ZelListGetCount_ZelText(dictionary.keys);
	if (count == 0)
		return zel::type::copyText("Empty dictionary");
	std::string summary = "Dictionary containing " + std::to_string(count) + (count == 1 ? " item" : " items") + ": <table>";
	size_t shown = 0;
	uint64_t k = 1;
	// The byte limit is tested before a row, so the row that crosses it is still shown whole. With
	// 300-byte keys and one-byte values, the total goes 301, 602, and the table ends after two
	// rows.
	for (; k <= count && k <= 20 && shown <= 400; ++k)
	{
		ZelText key = ZelListGetValue_ZelText(dictionary.keys, k);
		char *keySummary = ZelText_getSummary(key);
		char *valueSummary = ZelReal_getSummary(ZelListGetValue_ZelReal(dictionary.values, k));
		summary += "<tr><td>";
		summary += keySummary;
		summary += "</td><td> \xE2\x86\x92 ";
		summary += valueSummary;
		summary += "</td></tr>";
		// Only the key's own bytes and the value's text are counted, not the markup; a NULL key
		// counts as 0.
		shown += (key ? strlen(key) : 0) + strlen(valueSummary);
		free(keySummary);
		free(valueSummary);
	}
	// Here k is the first position not shown: 20 short keys leave it at 21 and add nothing, while
	// a 21st brings the ellipsis row.
	if (k <= count)
		summary += "<tr><td colspan=\"2\">\xE2\x80\xA6</td></tr>";
	summary += "</table>";
	return zel::type::copyText(summary.c_str());
}
