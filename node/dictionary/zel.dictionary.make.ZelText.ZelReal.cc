/*
 * Builds a dictionary from the two lent lists on each call, keys first, then values; list lengths
 * are not compared here.
 */
#include "ZelDictionaryEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_dictionary_make_ZelText_ZelReal, "Make Dictionary", "1.0.0",
				  ",\"description\":\"Creates a dictionary from a list of keys and values.\",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_dictionary_make_ZelText_ZelReal__nodeEvent(ZelList_ZelText keys, ZelList_ZelReal values,
															   ZelDictionary_ZelText_ZelReal *dictionary)
{
	*dictionary = ZelDictionaryCreateWithLists_ZelText_ZelReal(keys, values);
}
