#include "ZelNodeClass.h"
#include "ZelTextClasses.h"

ZEL_CLASS_DETAILS(zel_text_cut, "Cut Text", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// Start and count pass their low 32 bits; a start below 1 counts against the count.
extern "C" void zel_text_cut__nodeEvent(ZelText text, ZelInteger startPosition, ZelInteger characterCount,
										ZelText *partialText)
{
	*partialText = ZelText_substring(text, static_cast<int32_t>(startPosition), static_cast<int32_t>(characterCount));
}
