/*
 * Ties each text case to its JSON name and display title in one table, from which the enumeration
 * macro defines the type's functions, with sentence case as the fallback.
 */
#include "ZelTextCase.h"

#include "ZelList_ZelTextCase.h"

namespace
{
const zel::type::EnumerationValue textCases[] = {
	{ZelTextCase_Lower, "lower", "Lowercase all"},
	{ZelTextCase_Upper, "upper", "Uppercase all"},
	{ZelTextCase_Word, "word", "Uppercase first letter of each word"},
	{ZelTextCase_Sentence, "sentence", "Uppercase first letter of each sentence"},
};
}

ZEL_ENUMERATION_DEFINE(ZelTextCase, zel::type::Enumeration(textCases, ZelTextCase_Sentence))
ZEL_TYPE_MODULE_DETAILS(ZelTextCase, "Text Case", "How to change the case of a text.", "[]", "[\"ZelList_ZelTextCase\"]")
