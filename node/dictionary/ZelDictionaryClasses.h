#pragma once
/**
 * Make Dictionary: a dictionary from a list of keys and a list of values
 * (ZelNodeClass.h). The dictionary holds the two list handles themselves.
 */

#include "ZelDictionary_ZelText_ZelReal.h"

extern "C" {

void zel_dictionary_make_ZelText_ZelReal__nodeEvent(ZelList_ZelText keys, ZelList_ZelReal values,
													ZelDictionary_ZelText_ZelReal *dictionary);

}
