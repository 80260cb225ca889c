/*
 * Draws a slider from two-coloured track layers, a handle and an optional label, and answers
 * whether a point lies on the handle. Everything is laid out around the track's centre, with one
 * travel length deciding both where the handle sits and where the track changes colour. Drawing
 * and hit test share the same handle geometry and read only the theme's unchanging fields and
 * their arguments, so progress and the hover and pressed states have to be passed in on each call.
 * The finished layers are grouped at the position first and anchored as a group last.
 */
#include "ZelUiThemeSliderRounded.h"

#include "internal/ZelUiThemeDrawing.h"

#include "ZelRectangle.h"
#include "ZelSceneText.h"
#include "ZelShaderBuiltins.h"
#include "ZelTransform.h"

#include <cmath>
#include <limits>

ZEL_MODULE_DETAILS(ZelUiThemeSliderRounded,
				   "{\"title\":\"UI Theme: Slider (Rounded)\",\"dependencies\":[\"ZelBoolean\",\"ZelColor\",\"ZelFont\",\"ZelImage\",\"ZelLayer\","
				   "\"ZelPoint2d\",\"ZelReal\",\"ZelRectangle\",\"ZelSceneText\",\"ZelAnchor\",\"ZelHorizontalAlignment\",\"ZelVerticalAlignment\"]}")

const std::string ZelUiThemeSliderRounded::type = "ZelUiThemeSliderRounded";
// Reads `type`, which therefore has to be defined above it in this file.
static bool ZelUiThemeSliderRoundedRegistered =
	ZelSerializable::registerSubclass(ZelUiThemeSliderRounded::type, ZelUiThemeSliderRounded::makeFromJson);

bool zel::ui::sliderRoundedRegistered()
{
	return ZelUiThemeSliderRoundedRegistered;
}

ZelUiTheme ZelUiTheme_makeSliderRounded(ZelFont labelFont, ZelColor labelColor, ZelColor labelColorHovered, ZelReal handleWidth,
										ZelReal handleHeight, ZelReal handleBorderThickness, ZelReal handleCornerRoundness, ZelColor handleColor,
										ZelColor handleColorHovered, ZelColor handleColorPressed, ZelColor handleBorderColor,
										ZelColor handleBorderColorHovered, ZelColor handleBorderColorPressed, ZelReal trackDepth,
										ZelReal trackBorderThickness, ZelReal trackCornerRoundness, ZelColor activeTrackColor,
										ZelColor activeTrackColorHovered, ZelColor activeTrackBorderColor, ZelColor activeTrackBorderColorHovered,
										ZelColor inactiveTrackColor, ZelColor inactiveTrackColorHovered, ZelColor inactiveTrackBorderColor,
										ZelColor inactiveTrackBorderColorHovered, ZelReal marginBetweenTrackAndLabel)
{
	// Filled by position in the order of SliderRoundedFields. Long runs of colours share one type,
	// so the compiler does not notice two that are swapped.
	return new ZelUiThemeSliderRounded({labelFont, labelColor, labelColorHovered, handleWidth, handleHeight, handleBorderThickness,
										handleCornerRoundness, handleColor, handleColorHovered, handleColorPressed, handleBorderColor,
										handleBorderColorHovered, handleBorderColorPressed, trackDepth, trackBorderThickness, trackCornerRoundness,
										activeTrackColor, activeTrackColorHovered, activeTrackBorderColor, activeTrackBorderColorHovered,
										inactiveTrackColor, inactiveTrackColorHovered, inactiveTrackBorderColor, inactiveTrackBorderColorHovered,
										marginBetweenTrackAndLabel});
}

// At this length the handle has no travel left: the default fields give 0.015 × 1 = 0.015, for
// which handleMovementLength returns 0.
double ZelUiThemeSliderRounded::minimumTrackLength()
{
	return fields.trackDepth * fields.trackCornerRoundness;
}

// The handle's centre stops short of each track end by half of what is subtracted here. With the
// default fields a track of 0.5 leaves 0.5 − 0.015 = 0.485 of travel, 0.0075 short at either end.
double ZelUiThemeSliderRounded::handleMovementLength(double trackLength)
{
	return trackLength - fields.trackDepth * fields.trackCornerRoundness;
}

namespace
{
/// The handle's extents (along, across → x, y by orientation) and its centre for a progress.
struct HandleGeometry
{
	float width, height;
	ZelPoint2d center;
};

// Used by render and by the hit test, so a change here moves the drawn handle and its grab area
// together. The size excludes the handle's border, which both callers add themselves. The centre
// is relative to the track's centre: a movement of 0.485 gives −0.2425 at progress 0, 0 at 0.5 and
// 0.2425 at 1, along y when vertical.
HandleGeometry handleGeometry(const zel::ui::SliderRoundedFields &f, float movement, double progress, bool vertical)
{
	HandleGeometry g;
	g.width = (float)(vertical ? f.handleHeight : f.handleWidth);
	g.height = (float)(vertical ? f.handleWidth : f.handleHeight);
	float offset = (float)ZelReal_lerp(-movement / 2, movement / 2, (float)progress);
	g.center = vertical ? ZelPoint2d{0, offset} : ZelPoint2d{offset, 0};
	return g;
}
}

ZelLayer ZelUiThemeSliderRounded::makeRoundedRectangleTrack(ZelText name, ZelColor backgroundColor, ZelColor activeColor, ZelPoint2d center,
															double rotation, double width, double height, double sharpness, double roundness,
															ZelOrientation orientation, double progress)
{
	// The shader learns the shape only as a ratio, so it needs a height other than zero. A track
	// of 0.5 × 0.015 gives a ratio of about 33.3 and a quad of 1 × 0.03.
	ZelShader shader = ZelShader_makeUnlitRoundedRectangleTrackShader(backgroundColor, activeColor, sharpness, roundness, width / height,
																	  orientation == ZelOrientation_Horizontal, progress);
	ZelLayer quad = ZelSceneObject_makeQuad(shader, ZelPoint3d_make(center.x, center.y, 0), ZelPoint3d_make(0, 0, (float)rotation), 2 * width, 2 * height);
	ZelSceneObject_setName(quad, name);
	return quad;
}

ZelLayer ZelUiThemeSliderRounded::render(ZelRenderedLayers renderedLayers, ZelText label, double trackLength, double progress,
										 ZelPoint2d position, ZelAnchor anchor, ZelOrientation orientation, bool isHovered, bool isPressed)
{
	using namespace zel::ui;
	const SliderRoundedFields &f = fields;
	const bool vertical = orientation == ZelOrientation_Vertical;
	const float length = (float)trackLength;
	HeldLayerList layers;

	float trackWidth = (float)(vertical ? f.trackDepth : trackLength);
	float trackHeight = (float)(vertical ? trackLength : f.trackDepth);
	float borderWidth = (float)(trackWidth + 2 * f.trackBorderThickness);
	float borderHeight = (float)(trackHeight + 2 * f.trackBorderThickness);
	float trackRoundness = innerRoundness(borderHeight, f.trackBorderThickness, f.trackCornerRoundness);

	float movement = (float)handleMovementLength(trackLength);
	// Turns progress into the share of the track's length that lies before the handle's centre, so
	// the colour changes under the handle. With length 0.5 and movement 0.485, handleCentreAlong
	// is 0.4925, the centre's furthest point from the start. The fraction is then 0.015 + progress
	// × 0.97: 0.015 at 0, 0.5 at 0.5 and 0.985 at 1.
	float handleCentreAlong = length + (length - movement) / -2;
	float fraction = (length - handleCentreAlong) / length + (float)progress * (length - 2 * (length - handleCentreAlong)) / length;
	// The border is longer by one thickness at each end and needs its own fraction to switch
	// colour at the same place. For the track above, 0.015 becomes (0.005 + 0.0075) / 0.51, about
	// 0.0245.
	float borderFraction = (float)((f.trackBorderThickness + fraction * length) / (length + 2 * f.trackBorderThickness));

	// The inactive colour goes first here, as the background, whereas the theme's fields list the
	// active one first. Pressing changes only the handle's colours; track and label react to
	// hovering alone.
	ZelLayer track = makeRoundedRectangleTrack(layerName("Slider Track"), isHovered ? f.inactiveTrackColorHovered : f.inactiveTrackColor,
											   isHovered ? f.activeTrackColorHovered : f.activeTrackColor, ZelPoint2d{0, 0}, 0, trackWidth,
											   trackHeight, 1, trackRoundness, orientation, fraction);
	ZelLayer trackBorder = makeRoundedRectangleTrack(
		layerName("Slider Track Border"), isHovered ? f.inactiveTrackBorderColorHovered : f.inactiveTrackBorderColor,
		isHovered ? f.activeTrackBorderColorHovered : f.activeTrackBorderColor, ZelPoint2d{0, 0}, 0, borderWidth, borderHeight, 1,
		f.trackCornerRoundness, orientation, borderFraction);
	layers.append(trackBorder);
	layers.append(track);

	HandleGeometry handle = handleGeometry(f, movement, progress, vertical);
	float handleBorderWidth = (float)(handle.width + 2 * f.handleBorderThickness);
	float handleBorderHeight = (float)(handle.height + 2 * f.handleBorderThickness);
	float handleRoundness = innerRoundness(handleBorderHeight, f.handleBorderThickness, f.handleCornerRoundness);
	ZelColor handleColor = isPressed ? f.handleColorPressed : isHovered ? f.handleColorHovered : f.handleColor;
	ZelColor handleBorderColor = isPressed ? f.handleBorderColorPressed : isHovered ? f.handleBorderColorHovered : f.handleBorderColor;
	ZelLayer handleLayer = ZelLayer_makeRoundedRectangle(layerName("Slider Handle"), handleColor, handle.center, 0, handle.width, handle.height, 1,
														 handleRoundness);
	ZelLayer handleBorder = ZelLayer_makeRoundedRectangle(layerName("Slider Handle Border"), handleBorderColor, handle.center, 0,
														  handleBorderWidth, handleBorderHeight, 1, f.handleCornerRoundness);

	// Transparent: the widget's bounds cover the handle's whole travel and the margin below it.
	float margin = (float)f.marginBetweenTrackAndLabel;
	// Keeps the extent the same at every progress. With the default fields and a track of 0.5, the
	// handle's border reaches 0.2775 from the centre at either end of its travel, past the track
	// border's 0.255. The spacer is 0.555 × 0.08 and sits 0.005 low, so the margin is added only
	// at the bottom.
	ZelLayer spacer = ZelLayer_makeColor(layerName("Spacer"), ZelColor{0, 0, 0, 0}, ZelPoint2d{0, -margin / 2}, 0,
										 vertical ? handleBorderWidth : handleBorderWidth + movement,
										 vertical ? handleBorderHeight + movement + margin : handleBorderHeight + margin);
	layers.append(spacer);
	layers.append(handleBorder);
	layers.append(handleLayer);

	if (!ZelText_isEmpty(label))
	{
		// fmax ignores a NaN on either side.
		double extent = vertical ? fmax(trackLength + f.trackBorderThickness,
										handleMovementLength(trackLength) + f.handleWidth + f.handleBorderThickness)
								 : fmax(f.trackDepth + f.trackBorderThickness, f.handleHeight + f.handleBorderThickness);
		// The label hangs by its top edge from y, below whichever reaches further, track or
		// handle. With the default fields, a horizontal slider has extent max(0.02, 0.065) = 0.065
		// and y = −0.01 − 0.0325 = −0.0425. A vertical one with a track of 0.5 has max(0.505,
		// 0.55) = 0.55 and y = −0.285.
		float y = (float)(-f.marginBetweenTrackAndLabel - extent / 2);
		ZelLayer text = ZelSceneText_make(label, tintedFont(f.labelFont, isHovered ? f.labelColorHovered : f.labelColor), true,
										  std::numeric_limits<float>::infinity(),
										  ZelAnchor_make(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Top));
		ZelSceneObject_setTransform(text, ZelTransform_makeEuler(ZelPoint3d_make(0, y, 0), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(1, 1, 1)));
		layers.append(text);
	}
	return anchoredForWindow(renderedLayers, groupAt(layers, position), anchor);
}

bool ZelUiThemeSliderRounded::isPointInsideSliderHandle(ZelRenderedLayers, double trackLength, double progress, ZelPoint2d position,
														ZelAnchor, ZelOrientation orientation, ZelPoint2d point)
{
	// Tests the upright rectangle around the handle and its border, so the cut-off corners count
	// as inside. With the default fields that is a square of 0.07, centred 0.2425 right of
	// `position` for a full horizontal track of 0.5.
	HandleGeometry handle = handleGeometry(fields, (float)handleMovementLength(trackLength), progress, orientation == ZelOrientation_Vertical);
	ZelRectangle rectangle = {handle.center, ZelPoint2d{(float)(handle.width + 2 * fields.handleBorderThickness),
														(float)(handle.height + 2 * fields.handleBorderThickness)}};
	return ZelRectangle_isPointInside(rectangle, ZelPoint2d{point.x - position.x, point.y - position.y});
}
