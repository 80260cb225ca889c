#include "ZelNodeClass.h"
#include "ZelTextEntries.h"
#include "ZelTextEditing.h"

ZEL_CLASS_DETAILS(zel_text_append, "Append Texts", "1.2.0", ",\"node\":{\"exampleCompositions\":[]}")

// No text (not an empty one) when nothing is joined.
extern "C" void zel_text_append__nodeEvent(ZelList_ZelText texts, ZelText separator, ZelBoolean includeEmptyParts,
										   ZelText *compositeText)
{
	*compositeText = ZelText_appendWithSeparator(texts, separator, includeEmptyParts);
}
