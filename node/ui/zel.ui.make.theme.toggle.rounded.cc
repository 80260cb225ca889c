/*
 * Builds a rounded toggle theme from its inputs and writes it to the output, keeping no state
 * between events. The label and the checkbox's background and border have five colours each:
 * normal, hovered, pressed, toggled, and toggled and hovered. The checkmark and its border have
 * only the first three. This long run of colours is passed on by position and shares one type, so
 * the compiler cannot notice two that change places; the order here has to match that of
 * ZelUiTheme_makeToggleRounded.
 */
#include "ZelNodeClass.h"
#include "ZelUiEntries.h"

ZEL_CLASS_DETAILS(zel_ui_make_theme_toggle_rounded, "Make Toggle Button Theme (Rounded)", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" void zel_ui_make_theme_toggle_rounded__nodeEvent(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered,
	ZelColor labelColorPressed, ZelColor labelColorToggled, ZelColor labelColorToggledAndHovered, ZelColor checkmarkColor,
	ZelColor checkmarkColorHovered, ZelColor checkmarkColorPressed, ZelColor checkmarkBorderColor, ZelColor checkmarkBorderColorHovered,
	ZelColor checkmarkBorderColorPressed, ZelColor checkboxBackgroundColor, ZelColor checkboxBackgroundColorHovered,
	ZelColor checkboxBackgroundColorPressed, ZelColor checkboxBackgroundColorToggled, ZelColor checkboxBackgroundColorToggledAndHovered,
	ZelColor checkboxBorderColor, ZelColor checkboxBorderColorHovered, ZelColor checkboxBorderColorPressed, ZelColor checkboxBorderColorToggled,
	ZelColor checkboxBorderColorToggledAndHovered, ZelReal checkboxBorderThickness, ZelReal checkboxCornerRoundness,
	ZelReal marginBetweenCheckboxAndLabel, ZelUiTheme *theme)
{
	*theme = ZelUiTheme_makeToggleRounded(labelFont, labelColor, labelColorHovered, labelColorPressed, labelColorToggled,
		labelColorToggledAndHovered, checkmarkColor, checkmarkColorHovered, checkmarkColorPressed, checkmarkBorderColor,
		checkmarkBorderColorHovered, checkmarkBorderColorPressed, checkboxBackgroundColor, checkboxBackgroundColorHovered,
		checkboxBackgroundColorPressed, checkboxBackgroundColorToggled, checkboxBackgroundColorToggledAndHovered, checkboxBorderColor,
		checkboxBorderColorHovered, checkboxBorderColorPressed, checkboxBorderColorToggled, checkboxBorderColorToggledAndHovered,
		checkboxBorderThickness, checkboxCornerRoundness, marginBetweenCheckboxAndLabel);
}
