/*
 * Splits a text at a separator into an array of parts, then moves these in order into a new list
 * for the output.
 */
#include "ZelNodeClass.h"
#include "ZelTextEntries.h"
#include "ZelTextEditing.h"

#include <cstdlib>

ZEL_CLASS_DETAILS(zel_text_split_ZelText, "Split Text", "1.0.0",
				  ",\"node\":{\"exampleCompositions\":[]}" ZEL_SPECIALIZED_1("zel.text.split", "ZelText"))

// Always a list, empty when there are no parts.
extern "C" void zel_text_split_ZelText__nodeEvent(ZelText text, ZelText separator, ZelBoolean includeEmptyParts,
												  ZelList_ZelText *splitTexts)
{
	size_t count = 0;
	ZelText *parts = ZelText_split(text, separator, includeEmptyParts, &count);
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (size_t i = 0; i < count; ++i)
		ZelListAppendValue_ZelText(list, parts[i]);
	// Frees the array alone, not the texts in it, which the list now refers to.
	free(parts);
	*splitTexts = list;
}
