#include "ZelNodeClass.h"
#include "ZelTextEntries.h"

ZEL_CLASS_DETAILS(zel_text_countCharacters, "Count Characters", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// UTF-16 units: a character beyond the Basic Multilingual Plane counts 2.
extern "C" void zel_text_countCharacters__nodeEvent(ZelText text, ZelInteger *characterCount)
{
	*characterCount = static_cast<ZelInteger>(ZelText_length(text));
}
