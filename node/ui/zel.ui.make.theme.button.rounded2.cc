/*
 * Builds a rounded button theme from its inputs and writes it to the output, keeping no state
 * between events. The colours come in threes for normal, hovered and pressed; as they share one
 * type, two swapped arguments would still compile.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"

ZEL_CLASS_DETAILS(zel_ui_make_theme_button_rounded2, "Make Action Button Theme (Rounded)", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

// The padding input counts one side; the theme keeps both sides together.
extern "C" void zel_ui_make_theme_button_rounded2__nodeEvent(ZelReal minimumWidth, ZelReal minimumHeight, ZelFont labelFont,
	ZelAnchor labelAnchor, ZelPoint2d labelPadding, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed,
	ZelColor backgroundColor, ZelColor backgroundColorHovered, ZelColor backgroundColorPressed, ZelColor borderColor,
	ZelColor borderColorHovered, ZelColor borderColorPressed, ZelReal borderThickness, ZelReal cornerRoundness, ZelUiTheme *theme)
{
	// A padding of 10 by 5 becomes 20 by 10.
	ZelPoint2d padding = ZelPoint2d_make(labelPadding.x * 2, labelPadding.y * 2);
	*theme = ZelUiTheme_makeButtonRounded(minimumWidth, minimumHeight, labelFont, labelAnchor, padding, labelColor, labelColorHovered,
		labelColorPressed, backgroundColor, backgroundColorHovered, backgroundColorPressed, borderColor, borderColorHovered, borderColorPressed,
		borderThickness, cornerRoundness);
}
