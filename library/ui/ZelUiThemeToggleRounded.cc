/*
 * Draws a toggle button as a group of layers and registers its theme class when the program loads.
 * The maker fills the theme's fields from its parameters. Each render then picks colours from the
 * pressed, toggled and hovered flags, sizes the box from the label font's line height, and builds
 * the box, check mark and label around the box's centre. The finished group is shifted so that box
 * and label are centred together, then anchored to the window. Nothing is stored between renders.
 */
#include "ZelUiThemeToggleRounded.h"

#include "internal/ZelUiThemeDrawing.h"

#include "ZelApp.h"
#include "ZelSceneText.h"
#include "ZelTransform.h"

#include <limits>

ZEL_MODULE_DETAILS(ZelUiThemeToggleRounded,
				   "{\"title\":\"UI Theme: Toggle Button (Rounded)\",\"dependencies\":[\"ZelColor\",\"ZelFont\",\"ZelLayer\",\"ZelPoint2d\","
				   "\"ZelReal\",\"ZelSceneText\",\"ZelAnchor\"]}")

const std::string ZelUiThemeToggleRounded::type = "ZelUiThemeToggleRounded";
// Must stay below the definition of type: statics in one file are initialised from top to bottom,
// and registration reads that string.
static bool ZelUiThemeToggleRoundedRegistered =
	ZelSerializable::registerSubclass(ZelUiThemeToggleRounded::type, ZelUiThemeToggleRounded::makeFromJson);

bool zel::ui::toggleRoundedRegistered()
{
	return ZelUiThemeToggleRoundedRegistered;
}

ZelUiTheme ZelUiTheme_makeToggleRounded(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed,
										ZelColor labelColorToggled, ZelColor labelColorToggledAndHovered, ZelColor checkmarkColor,
										ZelColor checkmarkColorHovered, ZelColor checkmarkColorPressed, ZelColor checkmarkBorderColor,
										ZelColor checkmarkBorderColorHovered, ZelColor checkmarkBorderColorPressed, ZelColor checkboxBackgroundColor,
										ZelColor checkboxBackgroundColorHovered, ZelColor checkboxBackgroundColorPressed,
										ZelColor checkboxBackgroundColorToggled, ZelColor checkboxBackgroundColorToggledAndHovered,
										ZelColor checkboxBorderColor, ZelColor checkboxBorderColorHovered, ZelColor checkboxBorderColorPressed,
										ZelColor checkboxBorderColorToggled, ZelColor checkboxBorderColorToggledAndHovered,
										ZelReal checkboxBorderThickness, ZelReal checkboxCornerRoundness, ZelReal marginBetweenCheckboxAndLabel)
{
	// The braces fill ToggleRoundedFields by position. Nearly all the values are ZelColor, so two
	// swapped arguments would still compile and only show up as wrong colours.
	return new ZelUiThemeToggleRounded(
		{labelFont, labelColor, labelColorHovered, labelColorPressed, labelColorToggled, labelColorToggledAndHovered, checkmarkColor,
		 checkmarkColorHovered, checkmarkColorPressed, checkmarkBorderColor, checkmarkBorderColorHovered, checkmarkBorderColorPressed,
		 checkboxBackgroundColor, checkboxBackgroundColorHovered, checkboxBackgroundColorPressed, checkboxBackgroundColorToggled,
		 checkboxBackgroundColorToggledAndHovered, checkboxBorderColor, checkboxBorderColorHovered, checkboxBorderColorPressed,
		 checkboxBorderColorToggled, checkboxBorderColorToggledAndHovered, checkboxBorderThickness, checkboxCornerRoundness,
		 marginBetweenCheckboxAndLabel});
}

// Works in coordinates with the box's centre at the origin until the group is placed. Returns NULL
// when anchoredForWindow finds no window size.
ZelLayer ZelUiThemeToggleRounded::render(ZelRenderedLayers renderedLayers, ZelText label, ZelPoint2d position, ZelAnchor anchor,
										 bool isHovered, bool isPressed, bool isToggled)
{
	using namespace zel::ui;
	const ToggleRoundedFields &f = fields;
	const float infinity = std::numeric_limits<float>::infinity();
	const double t = f.checkboxBorderThickness, r = f.checkboxCornerRoundness, m = f.marginBetweenCheckboxAndLabel;

	// Pressed wins over everything, then toggled-and-hovered, toggled, hovered.
	auto byState = [&](ZelColor pressed, ZelColor toggledAndHovered, ZelColor toggled, ZelColor hovered, ZelColor idle) {
		// Pressed is tested first, so a button that is pressed, toggled and hovered at once takes
		// the pressed colour.
		if (isPressed)
			return pressed;
		if (isToggled)
			return isHovered ? toggledAndHovered : toggled;
		return isHovered ? hovered : idle;
	};
	ZelColor background = byState(f.checkboxBackgroundColorPressed, f.checkboxBackgroundColorToggledAndHovered, f.checkboxBackgroundColorToggled,
								  f.checkboxBackgroundColorHovered, f.checkboxBackgroundColor);
	ZelColor border = byState(f.checkboxBorderColorPressed, f.checkboxBorderColorToggledAndHovered, f.checkboxBorderColorToggled,
							  f.checkboxBorderColorHovered, f.checkboxBorderColor);
	ZelColor labelTint =
		byState(f.labelColorPressed, f.labelColorToggledAndHovered, f.labelColorToggled, f.labelColorHovered, f.labelColor);
	// The check mark has no toggled colours because it is only made while toggled, so hovered here
	// already means toggled and hovered.
	ZelColor checkmarkFill = isPressed ? f.checkmarkColorPressed : isHovered ? f.checkmarkColorHovered : f.checkmarkColor;
	ZelColor checkmarkOutline = isPressed ? f.checkmarkBorderColorPressed : isHovered ? f.checkmarkBorderColorHovered : f.checkmarkBorderColor;

	bool hasLabel = ZelText_length(label) > 0;
	double lineHeight = ZelImageText_getLineHeight((double)ZelGraphicsWindowDefaultWidth, 1, f.labelFont);
	// The border is added outside the fill, which stays 0.6 of a line high. With a line height of
	// 0.05 and a thickness of 0.005, side is 0.03 + 0.01 = 0.04.
	float side = (float)((float)(0.6 * lineHeight) + 2 * t);
	// For side 0.04, thickness 0.005 and roundness 0.5 this gives (0.03 - 0.02) / 0.03, about
	// 0.33.
	float backgroundRoundness = innerRoundness(side, t, r);

	ZelLayer backgroundLayer = ZelLayer_makeRoundedRectangle(layerName("Checkbox Background"), background, ZelPoint2d{0, 0}, 0, side - 2 * t,
															 side - 2 * t, 1, backgroundRoundness);
	// Transparent, and present in both states. It covers the area the check mark would take, plus
	// the margin to the right, so toggling does not change the area the group covers.
	ZelLayer spacer = ZelLayer_makeColor(layerName("Spacer"), ZelColor{0, 0, 0, 0}, ZelPoint2d{0.15f * side + (float)m / 2, 0.15f * side}, 0,
										 1.15 * side + m, 1.15 * side);
	ZelLayer checkmark = nullptr;
	// Reaches from -0.425 to 0.725 of side on both axes, so the mark sticks out past the box's top
	// and right edges by 0.225 of side.
	if (isToggled)
		checkmark = ZelLayer_makeCheckmark(layerName("Checkmark"), checkmarkFill, checkmarkOutline, 0.01, ZelPoint2d{0.15f * side, 0.15f * side}, 0,
										   1.15 * side, 1.15 * side);
	ZelLayer borderLayer = ZelLayer_makeRoundedRectangle(layerName("Checkbox Border"), border, ZelPoint2d{0, 0}, 0, side, side, 1, r);

	HeldLayerList layers;
	// The border is a full rectangle rather than a ring, so the smaller background has to follow
	// it and cover its middle. The check mark comes after both.
	layers.append(spacer);
	layers.append(borderLayer);
	layers.append(backgroundLayer);
	if (ZelLayer_isPopulated(checkmark))
		layers.append(checkmark);
	if (hasLabel)
	{
		ZelLayer labelLayer = ZelSceneText_make(label, tintedFont(f.labelFont, labelTint), true, infinity,
												ZelAnchor_make(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Center));
		// The label is left-aligned, so it starts one margin to the right of the box's edge. The
		// small drop grows with the font: 24 points lower it by 0.0024.
		ZelPoint3d translation = ZelPoint3d_make(side / 2 + (float)m, -0.0001f * (float)f.labelFont.pointSize, 0);
		ZelSceneObject_setTransform(labelLayer, ZelTransform_makeEuler(translation, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1)));
		layers.append(labelLayer);
	}
	ZelLayer inner = groupAt(layers, position);

	// Measured with the same infinite width the label layer is made with; if the two differed, the
	// centring below would be off.
	float labelWidth = ZelRenderedLayers_getTextSize(renderedLayers, label, f.labelFont, true, 1.0f, 0.0f, infinity, true).x;
	// Moves the middle of box, margin and label to where the box's centre was. With side 0.04,
	// margin 0.025 and a label 0.1 wide, the total is 0.165 and the shift is 0.02 - 0.0825 =
	// -0.0625.
	ZelSceneObject_translate(inner, ZelPoint3d_make(side / 2 - (side + (float)m + labelWidth) / 2, 0, 0));
	ZelLayer anchored = anchoredForWindow(renderedLayers, inner, anchor);
	// anchoredForWindow has already destroyed inner here, so it must not be used or released
	// again.
	if (!anchored)
		return nullptr;
	HeldLayerList outer;
	outer.append(anchored);
	return ZelLayer_makeGroup(outer.list, ZelTransform2d_makeIdentity());
}
