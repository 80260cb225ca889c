#pragma once
/**
 * Make Dictionary: a dictionary from a list of keys and a list of values
 * (ZelNodeClass.h). The dictionary holds the two list handles themselves.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelDictionaryEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelDictionary_ZelText_ZelReal.h"

