/*
 * Builds a rounded slider theme from its inputs and writes it to the output, keeping no state
 * between events. The handle has colours for normal, hovered and pressed, while the label and the
 * two parts of the track have only normal and hovered ones. The arguments are passed by position
 * in the order of the inputs, and neighbours often share a type, so a new or moved input must
 * change place in both lists or values end up in the wrong role unnoticed.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"

ZEL_CLASS_DETAILS(zel_ui_make_theme_slider_rounded, "Make Slider Theme (Rounded)", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_ui_make_theme_slider_rounded__nodeEvent(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered,
	ZelReal handleWidth, ZelReal handleHeight, ZelReal handleBorderThickness, ZelReal handleCornerRoundness, ZelColor handleColor,
	ZelColor handleColorHovered, ZelColor handleColorPressed, ZelColor handleBorderColor, ZelColor handleBorderColorHovered,
	ZelColor handleBorderColorPressed, ZelReal trackDepth, ZelReal trackBorderThickness, ZelReal trackCornerRoundness,
	ZelColor activeTrackColor, ZelColor activeTrackColorHovered, ZelColor activeTrackBorderColor, ZelColor activeTrackBorderColorHovered,
	ZelColor inactiveTrackColor, ZelColor inactiveTrackColorHovered, ZelColor inactiveTrackBorderColor, ZelColor inactiveTrackBorderColorHovered,
	ZelReal marginBetweenTrackAndLabel, ZelUiTheme *theme)
{
	*theme = ZelUiTheme_makeSliderRounded(labelFont, labelColor, labelColorHovered, handleWidth, handleHeight, handleBorderThickness,
		handleCornerRoundness, handleColor, handleColorHovered, handleColorPressed, handleBorderColor, handleBorderColorHovered,
		handleBorderColorPressed, trackDepth, trackBorderThickness, trackCornerRoundness, activeTrackColor, activeTrackColorHovered,
		activeTrackBorderColor, activeTrackBorderColorHovered, inactiveTrackColor, inactiveTrackColorHovered, inactiveTrackBorderColor,
		inactiveTrackBorderColorHovered, marginBetweenTrackAndLabel);
}
