/*
 * Draws a rounded button as a border, a background and an optional text layer, and creates and
 * registers the theme that holds its sizes and colours. A theme comes from the maker, which packs
 * its arguments into one field record, or from JSON through the factory registered at load. From
 * that unchanging record and its arguments, render measures the label, grows the box around it,
 * shifts the layers by one shared anchor offset and groups them at the position.
 */
#include "ZelUiThemeButtonRounded.h"

#include "internal/ZelUiThemeDrawing.h"

#include "ZelSceneText.h"

#include <cmath>
#include <limits>

ZEL_MODULE_DETAILS(ZelUiThemeButtonRounded,
				   "{\"title\":\"UI Theme: Button (Rounded)\",\"dependencies\":[\"ZelColor\",\"ZelFont\",\"ZelLayer\",\"ZelPoint2d\",\"ZelReal\","
				   "\"ZelSceneText\",\"ZelAnchor\"]}")


const std::string ZelUiThemeButtonRounded::type = "ZelUiThemeButtonRounded";
// Must stay below the definition of `type`: statics in one source file are initialised in order of
// definition, and the registration reads that string.
static bool ZelUiThemeButtonRoundedRegistered =
	ZelSerializable::registerSubclass(ZelUiThemeButtonRounded::type, ZelUiThemeButtonRounded::makeFromJson);

bool zel::ui::buttonRoundedRegistered()
{
	return ZelUiThemeButtonRoundedRegistered;
}

ZelUiTheme ZelUiTheme_makeButtonRounded(ZelReal minimumWidth, ZelReal minimumHeight, ZelFont labelFont, ZelAnchor labelPosition,
										ZelPoint2d labelPadding, ZelColor labelColor, ZelColor labelColorHovered, ZelColor labelColorPressed,
										ZelColor backgroundColor, ZelColor backgroundColorHovered, ZelColor backgroundColorPressed,
										ZelColor borderColor, ZelColor borderColorHovered, ZelColor borderColorPressed, ZelReal borderThickness,
										ZelReal cornerRoundness)
{
	// The values fill the record by position, so their order must match ButtonRoundedFields. The
	// nine colours in a row share one type, and two swapped ones would still compile.
	return new ZelUiThemeButtonRounded({minimumWidth, minimumHeight, labelFont, labelPosition, labelPadding, labelColor, labelColorHovered,
										labelColorPressed, backgroundColor, backgroundColorHovered, backgroundColorPressed, borderColor,
										borderColorHovered, borderColorPressed, borderThickness, cornerRoundness});
}

ZelLayer ZelUiThemeButtonRounded::render(ZelRenderedLayers renderedLayers, ZelText label, ZelPoint2d position, ZelAnchor anchor,
										 bool isHovered, bool isPressed)
{
	using namespace zel::ui;
	const ButtonRoundedFields &f = fields;
	const float infinity = std::numeric_limits<float>::infinity();
	bool hasLabel = ZelText_length(label) > 0;
	float width = (float)f.minimumWidth;
	float height = (float)f.minimumHeight;

	// Pressed wins over hovered when both are set.
	ZelColor labelTint = isPressed ? f.labelColorPressed : isHovered ? f.labelColorHovered : f.labelColor;
	ZelColor background = isPressed ? f.backgroundColorPressed : isHovered ? f.backgroundColorHovered : f.backgroundColor;
	ZelColor border = isPressed ? f.borderColorPressed : isHovered ? f.borderColorHovered : f.borderColor;

	ZelPoint2d textSize = {0, 0};
	ZelLayer labelLayer = nullptr;
	if (hasLabel)
	{
		textSize = ZelRenderedLayers_getTextSize(renderedLayers, label, f.labelFont, true, 1.0f, 0.0f, infinity, true);
		width = fmaxf(width, textSize.x);
		height = fmaxf(height, textSize.y);
		labelLayer = ZelSceneText_make(label, tintedFont(f.labelFont, labelTint), true, infinity, f.labelPosition);
	}
	// Padding counts on both sides, and the minimum excludes the border. With the default fields a
	// text 0.3 wide gives max(0.25, 0.3 + 0.06) = 0.36, then 0.37 with the border; without a label
	// the width is 0.25, then 0.26.
	width = fmaxf(width, textSize.x + 2 * f.labelPadding.x);
	height = fmaxf(height, textSize.y + 2 * f.labelPadding.y);
	width = (float)(width + 2 * f.borderThickness);
	height = (float)(height + 2 * f.borderThickness);

	if (ZelReal_areEqual(width, 0) || ZelReal_areEqual(height, 0))
	{
		// The text layer may already exist but belongs to no group yet, so this early return has
		// to dispose of it. Callers get null for a button without extent.
		dispose(labelLayer);
		return nullptr;
	}

	float roundness = innerRoundness(height, f.borderThickness, f.cornerRoundness);
	ZelLayer backgroundLayer = ZelLayer_makeRoundedRectangle(layerName("Button Background"), background, ZelPoint2d{0, 0}, 0,
															 width - 2 * f.borderThickness, height - 2 * f.borderThickness, 1.0, roundness);
	ZelLayer borderLayer = ZelLayer_makeRoundedRectangle(layerName("Button Border"), border, ZelPoint2d{0, 0}, 0, width, height, 1.0,
														 f.cornerRoundness);

	ZelPoint3d offset = anchorOffset(anchor, width, height);
	ZelSceneObject_translate(backgroundLayer, offset);
	ZelSceneObject_translate(borderLayer, offset);
	if (labelLayer)
	{
		ZelSceneObject_translate(labelLayer, offset);
		float dx = (width - f.labelPadding.x) * 0.5f;
		float dy = (height - f.labelPadding.y) * 0.5f;
		switch (ZelAnchor_getHorizontal(f.labelPosition))
		{
		case ZelHorizontalAlignment_Right: ZelSceneObject_translate(labelLayer, ZelPoint3d_make(dx, 0, 0)); break;
		case ZelHorizontalAlignment_Left: ZelSceneObject_translate(labelLayer, ZelPoint3d_make(-dx, 0, 0)); break;
		default: break;
		}
		switch (ZelAnchor_getVertical(f.labelPosition))
		{
		case ZelVerticalAlignment_Top: ZelSceneObject_translate(labelLayer, ZelPoint3d_make(0, dy, 0)); break;
		case ZelVerticalAlignment_Bottom: ZelSceneObject_translate(labelLayer, ZelPoint3d_make(0, -dy, 0)); break;
		default: break;
		}
	}

	HeldLayerList layers;
	// The border is a full rectangle, not a frame: it goes in first so that the smaller background
	// covers all but its rim.
	layers.append(borderLayer);
	layers.append(backgroundLayer);
	layers.append(labelLayer);
	return groupAt(layers, position);
}
