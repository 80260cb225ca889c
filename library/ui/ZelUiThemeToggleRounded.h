/*
 * Holds the look of a toggle button as plain values and ties them to the theme class that draws
 * with them. ToggleRoundedFields lists the values and, through forEachField, gives each one a name
 * and a default. RoundedTheme takes that struct as a template argument and supplies the
 * constructors, while render reads the values to choose colours and sizes.
 */
#pragma once
/**
 * ZelUiThemeToggleRounded: the toggle-button theme — a rounded check box
 * with a check mark while toggled and a label to its right, coloured by
 * pressed, toggled and hovered state. The default toggle theme of
 * ZelUiTheme_getSpecificTheme.
 *
 * Ownership, threads and JSON rules: ZelUiTheme.h. The theme holds one
 * reference to its label font's name.
 */

#include "ZelUiTheme.h"
#include "ZelUiThemeFields.h"

namespace zel::ui
{
/// The fields in field order (JSON keys, maker parameters, comparison).
struct ToggleRoundedFields
{
	// Sets the size of the box as well as the label, since the box is scaled from this font's line
	// height. Its own colour is multiplied by the label colour for the current state.
	ZelFont labelFont;
	ZelColor labelColor;
	ZelColor labelColorHovered;
	ZelColor labelColorPressed;
	ZelColor labelColorToggled;
	// Used only while not pressed; the pressed colour wins over it.
	ZelColor labelColorToggledAndHovered;
	ZelColor checkmarkColor;
	ZelColor checkmarkColorHovered;
	ZelColor checkmarkColorPressed;
	ZelColor checkmarkBorderColor;
	ZelColor checkmarkBorderColorHovered;
	ZelColor checkmarkBorderColorPressed;
	ZelColor checkboxBackgroundColor;
	ZelColor checkboxBackgroundColorHovered;
	ZelColor checkboxBackgroundColorPressed;
	ZelColor checkboxBackgroundColorToggled;
	ZelColor checkboxBackgroundColorToggledAndHovered;
	ZelColor checkboxBorderColor;
	ZelColor checkboxBorderColorHovered;
	ZelColor checkboxBorderColorPressed;
	ZelColor checkboxBorderColorToggled;
	ZelColor checkboxBorderColorToggledAndHovered;
	// Added on each side of the fill, so a thicker border makes the whole box larger instead of
	// shrinking its inside.
	ZelReal checkboxBorderThickness;
	// Applies to the border's outer edge; render derives a smaller roundness for the fill.
	ZelReal checkboxCornerRoundness;
	// The gap from the box's right edge to the start of the label. It also counts towards the
	// width used for centring.
	ZelReal marginBetweenCheckboxAndLabel;

	// Calls visit with a key, a member pointer and a default for each field. The visitor must
	// accept ZelFont, ZelColor and ZelReal members, and the calls must keep the order of the
	// declarations above. A new field needs a line here and a matching maker parameter.
	template <typename Visit>
	static void forEachField(Visit &&visit)
	{
		using R = ToggleRoundedFields;
		// White leaves the label colours unchanged when they are multiplied in; another font
		// colour would tint every state.
		visit("labelFont", &R::labelFont, ZelFont{"Avenir-Medium", 24, false, {1, 1, 1, 1}, ZelHorizontalAlignment_Center, 1, 1});
		visit("labelColor", &R::labelColor, ZelColor{0.7f, 0.7f, 0.7f, 0.7f});
		visit("labelColorHovered", &R::labelColorHovered, ZelColor{0.7f, 0.7f, 0.7f, 0.8f});
		visit("labelColorPressed", &R::labelColorPressed, ZelColor{0.7f, 0.7f, 0.7f, 0.9f});
		visit("labelColorToggled", &R::labelColorToggled, ZelColor{0.7f, 0.7f, 0.7f, 0.8f});
		visit("labelColorToggledAndHovered", &R::labelColorToggledAndHovered, ZelColor{0.7f, 0.7f, 0.7f, 0.9f});
		visit("checkmarkColor", &R::checkmarkColor, ZelColor{1, 1, 1, 0.9f});
		visit("checkmarkColorHovered", &R::checkmarkColorHovered, ZelColor{1, 1, 1, 1});
		visit("checkmarkColorPressed", &R::checkmarkColorPressed, ZelColor{1, 1, 1, 0.9f});
		visit("checkmarkBorderColor", &R::checkmarkBorderColor, ZelColor{0, 0, 0, 0.5f});
		visit("checkmarkBorderColorHovered", &R::checkmarkBorderColorHovered, ZelColor{0, 0, 0, 0.5f});
		visit("checkmarkBorderColorPressed", &R::checkmarkBorderColorPressed, ZelColor{0, 0, 0, 1});
		visit("checkboxBackgroundColor", &R::checkboxBackgroundColor, ZelColor{0.4f, 0.4f, 0.4f, 1});
		visit("checkboxBackgroundColorHovered", &R::checkboxBackgroundColorHovered, ZelColor{0.43f, 0.43f, 0.43f, 1});
		visit("checkboxBackgroundColorPressed", &R::checkboxBackgroundColorPressed, ZelColor{0.4f, 0.5f, 0.6f, 1});
		visit("checkboxBackgroundColorToggled", &R::checkboxBackgroundColorToggled, ZelColor{0.4f, 0.6f, 0.8f, 1});
		visit("checkboxBackgroundColorToggledAndHovered", &R::checkboxBackgroundColorToggledAndHovered, ZelColor{0.4f, 0.62f, 0.84f, 1});
		visit("checkboxBorderColor", &R::checkboxBorderColor, ZelColor{0.46f, 0.46f, 0.46f, 1});
		visit("checkboxBorderColorHovered", &R::checkboxBorderColorHovered, ZelColor{0.46f, 0.48f, 0.49f, 1});
		visit("checkboxBorderColorPressed", &R::checkboxBorderColorPressed, ZelColor{0.46f, 0.55f, 0.64f, 1});
		visit("checkboxBorderColorToggled", &R::checkboxBorderColorToggled, ZelColor{0.46f, 0.64f, 0.82f, 1});
		visit("checkboxBorderColorToggledAndHovered", &R::checkboxBorderColorToggledAndHovered, ZelColor{0.46f, 0.66f, 0.86f, 1});
		visit("checkboxBorderThickness", &R::checkboxBorderThickness, 0.005);
		visit("checkboxCornerRoundness", &R::checkboxCornerRoundness, 0.5);
		visit("marginBetweenCheckboxAndLabel", &R::marginBetweenCheckboxAndLabel, 0.025);
	}
};
/// Whether the class registered at load (always true once loaded).
bool toggleRoundedRegistered();
}

// Passes itself to RoundedTheme as the first argument, so the base can refer to this class's own
// static members.
class ZelUiThemeToggleRounded : public zel::ui::RoundedTheme<ZelUiThemeToggleRounded, ZelUiThemeToggle, zel::ui::ToggleRoundedFields>
{
public:
	static const std::string type;
	static constexpr const char *summary = "Toggle Button Theme (Rounded)";
	using RoundedTheme::RoundedTheme;

	// Returns a new layer group, or NULL while the rendered layers know no window size, so callers
	// must check the result.
	ZelLayer render(ZelRenderedLayers renderedLayers, ZelText label, ZelPoint2d position, ZelAnchor anchor, bool isHovered, bool isPressed,
					bool isToggled) override;
};
