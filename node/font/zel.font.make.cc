/*
 * Builds a font value from the seven inputs in a single call and keeps no state; the name is not
 * retained here.
 */
#include "ZelFontEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_font_make, "Make Font", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_font_make__nodeEvent(ZelText fontName, ZelReal pointSize, ZelBoolean underlined, ZelColor color,
										 ZelHorizontalAlignment horizontalAlignment, ZelReal characterSpacing,
										 ZelReal lineSpacing, ZelFont *font)
{
	*font = ZelFont_make(fontName, pointSize, underlined, color, horizontalAlignment, characterSpacing, lineSpacing);
}
