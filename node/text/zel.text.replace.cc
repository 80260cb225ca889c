#include "ZelNodeClass.h"
#include "ZelTextEntries.h"

ZEL_CLASS_DETAILS(zel_text_replace, "Replace Text", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// May write the text itself back (a missing text to find): the port retains before it releases.
extern "C" void zel_text_replace__nodeEvent(ZelText text, ZelText textToFind, ZelText replacement,
											ZelText *modifiedText)
{
	*modifiedText = ZelText_replace(text, textToFind, replacement);
}
