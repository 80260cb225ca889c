#pragma once
/**
 * Text classes: join, count, cut, find, replace, split, and format a number.
 * Stateless; each entry point follows the node-class contract (ZelNodeClass.h):
 * inputs lent, new texts and lists written unretained for the port to keep.
 * Lengths and positions count UTF-16 units from 1; a missing text or one that
 * is not UTF-8 reads as empty.
 */

#include "ZelBoolean.h"
#include "ZelInteger.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelText.h"
#include "ZelNumberFormat.h"
#include "ZelReal.h"
#include "ZelText.h"

extern "C" {

void zel_text_append__nodeEvent(ZelList_ZelText texts, ZelText separator, ZelBoolean includeEmptyParts,
								ZelText *compositeText);
void zel_text_countCharacters__nodeEvent(ZelText text, ZelInteger *characterCount);
void zel_text_cut__nodeEvent(ZelText text, ZelInteger startPosition, ZelInteger characterCount, ZelText *partialText);
void zel_text_find__nodeEvent(ZelText text, ZelText textToFind, ZelList_ZelInteger *occurrences);
void zel_text_format_number__nodeEvent(ZelReal value, ZelNumberFormat format, ZelInteger minimumIntegerDigits,
									   ZelInteger minimumDecimalPlaces, ZelInteger decimalPlaces,
									   ZelBoolean showThousandSeparator, ZelText *text);
void zel_text_replace__nodeEvent(ZelText text, ZelText textToFind, ZelText replacement, ZelText *modifiedText);
void zel_text_split_ZelText__nodeEvent(ZelText text, ZelText separator, ZelBoolean includeEmptyParts,
									   ZelList_ZelText *splitTexts);

}
