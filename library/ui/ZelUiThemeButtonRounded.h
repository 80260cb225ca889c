#pragma once
/**
 * ZelUiThemeButtonRounded: the action-button theme — a rounded rectangle with
 * a border and an anchored text label, in idle, hovered and pressed colours.
 * The default button theme of ZelUiTheme_getSpecificTheme.
 *
 * Ownership, threads and JSON rules: ZelUiTheme.h. The theme holds one
 * reference to its label font's name.
 */

#include "ZelUiTheme.h"
#include "ZelUiThemeFields.h"

namespace zel::ui
{
/// The fields in field order (JSON keys, maker parameters, comparison).
struct ButtonRoundedFields
{
	ZelReal minimumWidth;
	ZelReal minimumHeight;
	ZelFont labelFont;
	ZelAnchor labelPosition;
	ZelPoint2d labelPadding;
	ZelColor labelColor;
	ZelColor labelColorHovered;
	ZelColor labelColorPressed;
	ZelColor backgroundColor;
	ZelColor backgroundColorHovered;
	ZelColor backgroundColorPressed;
	ZelColor borderColor;
	ZelColor borderColorHovered;
	ZelColor borderColorPressed;
	ZelReal borderThickness;
	ZelReal cornerRoundness;

	template <typename Visit>
	static void forEachField(Visit &&visit)
	{
		using R = ButtonRoundedFields;
		visit("minimumWidth", &R::minimumWidth, 0.25);
		visit("minimumHeight", &R::minimumHeight, 0.08);
		visit("labelFont", &R::labelFont, ZelFont{"Avenir-Medium", 24, false, {1, 1, 1, 1}, ZelHorizontalAlignment_Center, 1, 1});
		visit("labelPosition", &R::labelPosition, ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Center));
		visit("labelPadding", &R::labelPadding, ZelPoint2d{0.03f, 0.0f});
		visit("labelColor", &R::labelColor, ZelColor{1, 1, 1, 0.7f});
		visit("labelColorHovered", &R::labelColorHovered, ZelColor{1, 1, 1, 1});
		visit("labelColorPressed", &R::labelColorPressed, ZelColor{1, 1, 1, 1});
		visit("backgroundColor", &R::backgroundColor, ZelColor{0.4f, 0.4f, 0.4f, 1});
		visit("backgroundColorHovered", &R::backgroundColorHovered, ZelColor{0.4f, 0.42f, 0.44f, 1});
		visit("backgroundColorPressed", &R::backgroundColorPressed, ZelColor{0.4f, 0.5f, 0.6f, 1});
		visit("borderColor", &R::borderColor, ZelColor{0.46f, 0.46f, 0.46f, 1});
		visit("borderColorHovered", &R::borderColorHovered, ZelColor{0.46f, 0.48f, 0.49f, 1});
		visit("borderColorPressed", &R::borderColorPressed, ZelColor{0.46f, 0.55f, 0.64f, 1});
		visit("borderThickness", &R::borderThickness, 0.005);
		visit("cornerRoundness", &R::cornerRoundness, 0.5);
	}
};
/// Whether the class registered at load (always true once loaded).
bool buttonRoundedRegistered();
}

class ZelUiThemeButtonRounded : public zel::ui::RoundedTheme<ZelUiThemeButtonRounded, ZelUiThemeButton, zel::ui::ButtonRoundedFields>
{
public:
	static const std::string type;
	static constexpr const char *summary = "Action Button Theme (Rounded)";
	using RoundedTheme::RoundedTheme;

	ZelLayer render(ZelRenderedLayers renderedLayers, ZelText label, ZelPoint2d position, ZelAnchor anchor, bool isHovered,
					bool isPressed) override;
};
