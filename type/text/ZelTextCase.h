#pragma once
/**
 * ZelTextCase: how ZelText_changeCase changes a text. An enumeration of the
 * value-type convention (ZelEnumeration.h) without comparisons. Every JSON
 * value other than "lower", "upper" and "word" reads as sentence case, and
 * every value outside the table writes as "sentence".
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelTextCase : uint32_t
{
	ZelTextCase_Lower = 0,    ///< "lower", "Lowercase all"
	ZelTextCase_Upper = 1,    ///< "upper", "Uppercase all"
	ZelTextCase_Word = 2,     ///< "word", "Uppercase first letter of each word"
	ZelTextCase_Sentence = 3, ///< "sentence", "Uppercase first letter of each sentence"
};

ZEL_ENUMERATION_DECLARE(ZelTextCase)
