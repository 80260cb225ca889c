#pragma once
/**
 * ZelUiThemeSliderRounded: the slider theme — a pill-shaped track whose fill
 * and border switch from the active to the inactive colour at the handle, a
 * rounded handle with a border, and an optional label below; either
 * orientation. The default slider theme of ZelUiTheme_getSpecificTheme.
 *
 * Numbers are not checked: a track shorter than minimumTrackLength reverses
 * the handle's travel, a zero length gives non-finite fractions. Callers pass
 * at least minimumTrackLength.
 *
 * Ownership, threads and JSON rules: ZelUiTheme.h. The theme holds one
 * reference to its label font's name.
 */

#include "ZelUiTheme.h"
#include "ZelUiThemeFields.h"

namespace zel::ui
{
/// The fields in field order (JSON keys, maker parameters, comparison).
struct SliderRoundedFields
{
	ZelFont labelFont;
	ZelColor labelColor;
	ZelColor labelColorHovered;
	ZelReal handleWidth;
	ZelReal handleHeight;
	ZelReal handleBorderThickness;
	ZelReal handleCornerRoundness;
	ZelColor handleColor;
	ZelColor handleColorHovered;
	ZelColor handleColorPressed;
	ZelColor handleBorderColor;
	ZelColor handleBorderColorHovered;
	ZelColor handleBorderColorPressed;
	ZelReal trackDepth;
	ZelReal trackBorderThickness;
	ZelReal trackCornerRoundness;
	ZelColor activeTrackColor;
	ZelColor activeTrackColorHovered;
	ZelColor activeTrackBorderColor;
	ZelColor activeTrackBorderColorHovered;
	ZelColor inactiveTrackColor;
	ZelColor inactiveTrackColorHovered;
	ZelColor inactiveTrackBorderColor;
	ZelColor inactiveTrackBorderColorHovered;
	ZelReal marginBetweenTrackAndLabel;

	template <typename Visit>
	static void forEachField(Visit &&visit)
	{
		using R = SliderRoundedFields;
		visit("labelFont", &R::labelFont, ZelFont{"Avenir-Medium", 24, false, {1, 1, 1, 1}, ZelHorizontalAlignment_Center, 1, 1});
		visit("labelColor", &R::labelColor, ZelColor{0.7f, 0.7f, 0.7f, 0.7f});
		visit("labelColorHovered", &R::labelColorHovered, ZelColor{0.7f, 0.7f, 0.7f, 0.8f});
		visit("handleWidth", &R::handleWidth, 0.06);
		visit("handleHeight", &R::handleHeight, 0.06);
		visit("handleBorderThickness", &R::handleBorderThickness, 0.005);
		visit("handleCornerRoundness", &R::handleCornerRoundness, 1.0);
		visit("handleColor", &R::handleColor, ZelColor{0.4f, 0.5f, 0.6f, 1});
		visit("handleColorHovered", &R::handleColorHovered, ZelColor{0.4f, 0.52f, 0.64f, 1});
		visit("handleColorPressed", &R::handleColorPressed, ZelColor{0.4f, 0.6f, 0.8f, 1});
		visit("handleBorderColor", &R::handleBorderColor, ZelColor{0.2f, 0.3f, 0.4f, 1});
		visit("handleBorderColorHovered", &R::handleBorderColorHovered, ZelColor{0.2f, 0.32f, 0.44f, 1});
		visit("handleBorderColorPressed", &R::handleBorderColorPressed, ZelColor{0.2f, 0.4f, 0.6f, 1});
		visit("trackDepth", &R::trackDepth, 0.015);
		visit("trackBorderThickness", &R::trackBorderThickness, 0.005);
		visit("trackCornerRoundness", &R::trackCornerRoundness, 1.0);
		visit("activeTrackColor", &R::activeTrackColor, ZelColor{0.4f, 0.5f, 0.6f, 1});
		visit("activeTrackColorHovered", &R::activeTrackColorHovered, ZelColor{0.4f, 0.52f, 0.64f, 1});
		visit("activeTrackBorderColor", &R::activeTrackBorderColor, ZelColor{0.2f, 0.3f, 0.4f, 1});
		visit("activeTrackBorderColorHovered", &R::activeTrackBorderColorHovered, ZelColor{0.2f, 0.32f, 0.44f, 1});
		visit("inactiveTrackColor", &R::inactiveTrackColor, ZelColor{0.4f, 0.4f, 0.4f, 1});
		visit("inactiveTrackColorHovered", &R::inactiveTrackColorHovered, ZelColor{0.4f, 0.42f, 0.44f, 1});
		visit("inactiveTrackBorderColor", &R::inactiveTrackBorderColor, ZelColor{0.2f, 0.2f, 0.2f, 0.9f});
		visit("inactiveTrackBorderColorHovered", &R::inactiveTrackBorderColorHovered, ZelColor{0.24f, 0.24f, 0.24f, 1});
		visit("marginBetweenTrackAndLabel", &R::marginBetweenTrackAndLabel, 0.01);
	}
};
/// Whether the class registered at load (always true once loaded).
bool sliderRoundedRegistered();
}

class ZelUiThemeSliderRounded : public zel::ui::RoundedTheme<ZelUiThemeSliderRounded, ZelUiThemeSlider, zel::ui::SliderRoundedFields>
{
public:
	static const std::string type;
	static constexpr const char *summary = "Slider Theme (Rounded)";
	using RoundedTheme::RoundedTheme;

	/// trackDepth × trackCornerRoundness.
	double minimumTrackLength() override;
	/// trackLength − trackDepth × trackCornerRoundness.
	double handleMovementLength(double trackLength) override;
	ZelLayer render(ZelRenderedLayers renderedLayers, ZelText label, double trackLength, double progress, ZelPoint2d position,
					ZelAnchor anchor, ZelOrientation orientation, bool isHovered, bool isPressed) override;
	/// The rendered layers and the anchor take no part.
	bool isPointInsideSliderHandle(ZelRenderedLayers renderedLayers, double trackLength, double progress, ZelPoint2d position,
								   ZelAnchor anchor, ZelOrientation orientation, ZelPoint2d point) override;

	/// A new named quad twice the rectangle's size whose shader fills the
	/// rectangle with `activeColor` up to `progress` of its length and with
	/// `backgroundColor` beyond.
	ZelLayer makeRoundedRectangleTrack(ZelText name, ZelColor backgroundColor, ZelColor activeColor, ZelPoint2d center, double rotation,
									   double width, double height, double sharpness, double roundness, ZelOrientation orientation,
									   double progress);
};
