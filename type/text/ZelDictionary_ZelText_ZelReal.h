#pragma once
/**
 * ZelDictionary_ZelText_ZelReal: text keys mapped to reals.
 *
 * A value held by copy: the key list and the value list, paired by position.
 * Either list may be NULL (empty). Nothing keeps the two the same length: the
 * keys count, and a value is read with the list's clamping (past the end the
 * last value, none 0). Keys need not be distinct; a lookup finds the first key
 * with exactly the same bytes.
 *
 * Ownership: the dictionary owns only its lists. Retaining or releasing it
 * retains or releases both lists (which hold their elements). Summaries and
 * JSON texts are malloc'ed; the caller frees them.
 *
 * Threads: reading from several threads at once is safe; SetKeyValue changes
 * both lists and must not run while another thread uses the dictionary.
 */

#include "ZelList_ZelReal.h"
#include "ZelList_ZelText.h"
#include "ZelTypeConvention.h"

struct ZelDictionary_ZelText_ZelReal
{
	ZelList_ZelText keys;
	ZelList_ZelReal values;
};

ZEL_MODULE_DETAILS_DECLARE(ZelDictionary_ZelText_ZelReal)

extern "C" {

/// Two new empty lists (count 0 each).
ZelDictionary_ZelText_ZelReal ZelDictionaryCreate_ZelText_ZelReal(void);
/// The given lists, neither copied nor retained.
ZelDictionary_ZelText_ZelReal ZelDictionaryCreateWithLists_ZelText_ZelReal(ZelList_ZelText keys, ZelList_ZelReal values);
/// The value of the first key with the bytes of `key`; 0 when none (a NULL key,
/// and NULL keys in the list, match nothing).
ZelReal ZelDictionaryGetValueForKey_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key);
/// Appends the key and the value (an equal earlier key keeps being found first).
/// A NULL list is left alone.
void ZelDictionarySetKeyValue_ZelText_ZelReal(ZelDictionary_ZelText_ZelReal dictionary, ZelText key, ZelReal value);
/// The lists from the members "keys" and "values"; a missing member, or JSON
/// that is no object, gives a NULL list; a member that is no array an empty one.
ZelDictionary_ZelText_ZelReal ZelDictionary_ZelText_ZelReal_makeFromJson(json_object *json);
/// {"keys": …, "values": …}, a NULL list as JSON null.
json_object *ZelDictionary_ZelText_ZelReal_getJson(ZelDictionary_ZelText_ZelReal dictionary);
char *ZelDictionary_ZelText_ZelReal_getString(ZelDictionary_ZelText_ZelReal dictionary);
/// "Empty dictionary", or "Dictionary containing N item(s): <table>" with at
/// most 20 rows, stopping once the keys and values shown exceed 400 bytes,
/// then a "…" row when keys are left over.
char *ZelDictionary_ZelText_ZelReal_getSummary(ZelDictionary_ZelText_ZelReal dictionary);
void ZelDictionary_ZelText_ZelReal_retain(ZelDictionary_ZelText_ZelReal dictionary);
void ZelDictionary_ZelText_ZelReal_release(ZelDictionary_ZelText_ZelReal dictionary);

}
