/*
 * Builds a rounded text field theme from its inputs and writes it to the output, keeping no state
 * between events. Text, background and border each have a normal, a hovered and an active colour.
 * Unlike the rounded button theme's label padding, textPadding is passed on without doubling.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"

ZEL_CLASS_DETAILS(zel_ui_make_theme_text_rounded, "Make Text Field Theme (Rounded)", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_ui_make_theme_text_rounded__nodeEvent(ZelFont font, ZelAnchor textAnchor, ZelPoint2d textPadding, ZelColor textColor,
	ZelColor textColorHovered, ZelColor textColorActive, ZelColor backgroundColor, ZelColor backgroundColorHovered,
	ZelColor backgroundColorActive, ZelColor borderColor, ZelColor borderColorHovered, ZelColor borderColorActive, ZelReal borderThickness,
	ZelColor cursorColor, ZelColor selectionColor, ZelReal cornerRoundness, ZelUiTheme *theme)
{
	*theme = ZelUiTheme_makeTextFieldRounded(font, textAnchor, textPadding, textColor, textColorHovered, textColorActive, backgroundColor,
		backgroundColorHovered, backgroundColorActive, borderColor, borderColorHovered, borderColorActive, borderThickness, cursorColor,
		selectionColor, cornerRoundness);
}
