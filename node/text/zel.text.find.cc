#include "ZelNodeClass.h"
#include "ZelTextEntries.h"
#include "ZelTextEditing.h"

ZEL_CLASS_DETAILS(zel_text_find, "Find Text", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// Every start position, overlapping ones included; no list when nothing can match.
extern "C" void zel_text_find__nodeEvent(ZelText text, ZelText textToFind, ZelList_ZelInteger *occurrences)
{
	*occurrences = ZelText_findOccurrences(text, textToFind);
}
