#pragma once
/**
 * ZelLayer: a scene object used in the plane, the building block of window
 * contents. It is the same pointer as ZelSceneObject (same count, same JSON).
 *
 * Coordinates: x to the right, y upwards; a window shows x from −1 to +1 and
 * y from −height/width to +height/width. Rotations given to makers are in
 * degrees about z.
 *
 * Ownership: makers return new layers at count 0; whoever keeps one retains
 * it. ZelLayer_setAnchor changes the layer it is given and returns a new group
 * holding it (or the layer itself for the centred anchor). Getters lend;
 * ZelLayer_getChildLayers returns a new list whose entries hold a reference.
 *
 * Threads: no locks; a layer is used by one thread at a time or only read.
 *
 * Failure: image makers give NULL for a NULL image; everything else accepts
 * NULL and answers NULL, 0 or false.
 */

#include "ZelAnchor.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelLayer.h"
#include "ZelOrientation.h"
#include "ZelRectangle.h"
#include "ZelSceneObject.h"
#include "ZelTransform2d.h"

#include <cstdint>

extern "C" {
void ZelLayer_retain(ZelLayer layer);
void ZelLayer_release(ZelLayer layer);

/// `fixed` horizontal: `size` is the width; any other value: the height.
ZelLayer ZelLayer_make(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal size, ZelOrientation fixed, ZelReal alpha);
ZelLayer ZelLayer_makeColor(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height);
ZelLayer ZelLayer_makeCheckmark(ZelText name, ZelColor fillColor, ZelColor outlineColor, ZelReal outlineThickness, ZelPoint2d center,
								ZelReal rotation, ZelReal width, ZelReal height);
/// The quad is 2·width × 2·height: the shader draws in its middle half.
ZelLayer ZelLayer_makeRoundedRectangle(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height,
									   ZelReal sharpness, ZelReal roundness);
/// The quad is 2·width × 2·height: the shader draws in its middle half.
ZelLayer ZelLayer_makeOval(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height, ZelReal sharpness);
/// The image layer (as ZelLayer_make, horizontal) over a shadow: the image's
/// shape in `shadowColor`, blurred by `shadowBlur`, offset by `shadowDistance`
/// layer widths at `shadowAngle` degrees; a group (shadow, image). NULL without an image.
ZelLayer ZelLayer_makeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal alpha,
	ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle, ZelReal shadowDistance);
/// The same with real-size layers (rotation 0, width 1).
ZelLayer ZelLayer_makeRealSizeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha, ZelBoolean preservePhysicalSize,
	ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle, ZelReal shadowDistance);
/// A width x height quad shading `colors` from `start` to `end` (-1 to 1 across the quad, as layer positions).
ZelLayer ZelLayer_makeLinearGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end, ZelPoint2d center,
	ZelReal rotation, ZelReal width, ZelReal height, ZelReal noiseAmount);
/// A width x height quad shading `colors` outward from `gradientCenter` (-1 to 1 across the quad) to `radius` (2 spans the quad).
ZelLayer ZelLayer_makeRadialGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d gradientCenter, ZelReal radius, ZelPoint2d center,
	ZelReal rotation, ZelReal width, ZelReal height, ZelReal noiseAmount);
/// The children in list order (each retained by the group); the list itself is not kept.
ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer childLayers, ZelTransform2d transform);
ZelLayer ZelLayer_makeGroup2(ZelLayer a, ZelLayer b, ZelTransform2d transform);
ZelLayer ZelLayer_makeGroup3(ZelLayer a, ZelLayer b, ZelLayer c, ZelTransform2d transform);
ZelLayer ZelLayer_makeEmpty(void);
/// Drawn at the image's own pixel size.
ZelLayer ZelLayer_makeRealSize(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha, ZelBoolean preservePhysicalSize);
/// Rotation of the 2D transform in radians.
ZelLayer ZelLayer_makeWithTransform(ZelText name, ZelImage image, ZelReal alpha, ZelTransform2d transform);

void ZelLayer_setId(ZelLayer layer, uint64_t id);
uint64_t ZelLayer_getId(ZelLayer layer);
bool ZelLayer_isPopulated(ZelLayer layer);
/// A new list (count 0) of the group's children, each retained once more; NULL without children.
ZelList_ZelLayer ZelLayer_getChildLayers(ZelLayer layer);

ZelLayer ZelLayer_makeFromJson(json_object *json);
json_object *ZelLayer_getJson(ZelLayer layer);
char *ZelLayer_getSummary(ZelLayer layer);
char *ZelLayer_getString(ZelLayer layer);

/// Moves the layer so that its anchor point lies where its centre was and
/// wraps it in a new group carrying its former transform and name. Viewport
/// sizes −1 and scale −1.0 when the window is not known.
ZelLayer ZelLayer_setAnchor(ZelLayer layer, ZelAnchor anchor, int64_t viewportWidth, int64_t viewportHeight, float backingScaleFactor);
/// The extent of the layer tree in the coordinates its own transform is
/// expressed in; centre (NaN, NaN) and size (0, 0) when nothing has extent.
ZelRectangle ZelLayer_getBoundingRectangle(ZelLayer layer, int64_t viewportWidth, int64_t viewportHeight, float backingScaleFactor);
ZelRectangle ZelLayer_getBoundingRectangleWithSceneObject(ZelSceneObject object, int64_t viewportWidth, int64_t viewportHeight,
														   float backingScaleFactor);
}
