// Layers: the makers that size and place a quad and pick its shader, the
// re-anchoring of a layer, and the bounding rectangle of a layer tree.

#include "ZelLayer.h"

#include "ZelApp.h"
#include "ZelHeap.h"
#include "ZelImageBlur.h"
#include "ZelImageText.h"
#include "ZelSceneText.h"
#include "ZelShaderBuiltins.h"

#include <cmath>
#include <cstdlib>

namespace zel::scene
{
namespace
{
// Layers lie in the plane z = 0 and turn only about the z axis, so these two helpers lift the flat
// arguments into scene space. Rotations are in degrees here.
ZelPoint3d planar(ZelPoint2d point) { return ZelPoint3d_make(point.x, point.y, 0); }
ZelPoint3d aboutZ(ZelReal degrees) { return ZelPoint3d_make(0, 0, (float)degrees); }

// Passes a null layer through unnamed, so makers can wrap a scene object's maker without a test of
// their own.
ZelLayer named(ZelLayer layer, ZelText name)
{
	if (layer)
		ZelSceneObject_setName(layer, name);
	return layer;
}

/// The layer's rectangle before its children: text measured, or the shader's
/// drawn part of the quad; `matrix` receives what takes the children to the
/// layer's parent frame.
ZelRectangle ownRectangle(ZelSceneObject object, int64_t &viewportWidth, int64_t viewportHeight, float backingScaleFactor, float *matrix)
{
	// A NaN center marks "no rectangle". An object with neither text nor shader, such as a plain
	// group, returns it, and the caller tests for it before forming a union.
	ZelRectangle r = ZelRectangle_make(NAN, NAN, 0, 0);
	ZelTransform_getMatrix(object->transform, matrix);
	if (object->type == ZelSceneObjectSubType_Text && object->text)
	{
		// Text that scales with the scene is measured against the default window width, so its
		// rectangle doesn't depend on the real viewport.
		if (object->textScaleWithScene)
			viewportWidth = (int64_t)(ZelGraphicsWindowDefaultWidth * backingScaleFactor);
		if (viewportWidth > 0)
		{
			r = ZelImage_getTextRectangle(object->text, false, backingScaleFactor, 1, 0, object->textWrapWidth, object->textFont);
			// Converts pixels to scene units, where the viewport is 2 units wide: 200 pixels in a
			// viewport of 1000 give 0.4. The height is divided by the width too, which keeps the
			// units square.
			r.size.x *= 2.f / viewportWidth;
			r.size.y *= 2.f / viewportWidth;
			if (object->mesh)
			{
				ZelPoint2d offset = ZelAnchor_getOffset(ZelSceneText_getAnchor(object));
				// The anchor offset is a fraction of the size, so it needs the size already in
				// scene units: an offset of 0.5 with a width of 0.4 shifts the center by 0.2.
				r.center.x += offset.x * r.size.x;
				r.center.y += offset.y * r.size.y;
			}
			// Done after the anchor shift, so that rotation and scale act on the shifted
			// rectangle.
			r = ZelTransform_transformRectangle(matrix, r);
		}
		else
		{
			// Without a viewport the text is measured unwrapped against the default width and
			// placed by its translation alone; rotation, scale and anchor play no part.
			r = ZelImage_getTextRectangle(object->text, false, backingScaleFactor, 1, 0, INFINITY, object->textFont);
			r.center = {object->transform.translation.x, object->transform.translation.y};
			r.size.x *= 2.f / ZelGraphicsWindowDefaultWidth;
			r.size.y *= 2.f / ZelGraphicsWindowDefaultWidth;
		}
	}
	// An object with a shader takes its rectangle from here, replacing one measured from text
	// above.
	if (object->shader)
	{
		ZelImage image = ZelShader_getUniform_ZelImage(object->shader, "texture");
		if (image && object->isRealSize)
		{
			// The corner of a unit quad about the origin, used when the mesh has no vertices to
			// read.
			ZelPoint2d firstVertex = {-0.5f, -0.5f};
			if (object->mesh && object->mesh->vertexCount > 0 && object->mesh->positions)
				firstVertex = {object->mesh->positions[0], object->mesh->positions[1]};
			// A real-size image gets its extent from its pixels and the viewport and not from its
			// transform, so the matrix is rebuilt here. The caller receives this one as well.
			ZelTransform_getBillboardMatrix((ZelInteger)image->pixelsWide, (ZelInteger)image->pixelsHigh, image->scaleFactor,
											object->preservePhysicalSize, object->transform.translation.x, object->transform.translation.y,
											viewportWidth, viewportHeight, backingScaleFactor, firstVertex, matrix);
		}
		// `boundsScale` is the share of the quad that counts as drawn: with 0.5, a matrix that
		// scales by 6 gives a rectangle 3 wide.
		float b = object->shader->boundsScale;
		r = ZelTransform_transformRectangle(matrix, ZelRectangle_make(0, 0, b, b));
	}
	return r;
}
}
}

using namespace zel::scene;

namespace
{
/// A group of the layers through a temporary list.
ZelLayer groupOf(const ZelLayer *layers, uint64_t count, ZelTransform2d transform)
{
	ZelList_ZelLayer list = ZelListCreateWithValueArray_ZelLayer(layers, count);
	ZelList_ZelLayer_retain(list);
	ZelLayer group = ZelLayer_makeGroup(list, transform);
	ZelList_ZelLayer_release(list);
	return group;
}
}

extern "C" {
// A layer is a scene object under another name, so retaining, ids, JSON and strings are handed
// straight to the scene object's functions.
void ZelLayer_retain(ZelLayer layer) { ZelSceneObject_retain(layer); }
void ZelLayer_release(ZelLayer layer) { ZelSceneObject_release(layer); }

ZelLayer ZelLayer_make(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal size, ZelOrientation fixed, ZelReal alpha)
{
	return named(ZelSceneObject_makeImage(image, planar(center), aboutZ(rotation), size, fixed, alpha), name);
}

ZelLayer ZelLayer_makeColor(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height)
{
	return named(ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(color), planar(center), aboutZ(rotation), width, height), name);
}

ZelLayer ZelLayer_makeCheckmark(ZelText name, ZelColor fillColor, ZelColor outlineColor, ZelReal outlineThickness, ZelPoint2d center,
								ZelReal rotation, ZelReal width, ZelReal height)
{
	ZelShader shader = ZelShader_makeUnlitCheckmarkShader(fillColor, outlineColor, (float)outlineThickness);
	return named(ZelSceneObject_makeQuad(shader, planar(center), aboutZ(rotation), width, height), name);
}

ZelLayer ZelLayer_makeRoundedRectangle(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height,
									   ZelReal sharpness, ZelReal roundness)
{
	// The shader gets the aspect ratio, since a quad's own coordinates don't show its proportions.
	// The height must not be 0, as it is the divisor.
	ZelShader shader = ZelShader_makeUnlitRoundedRectangleShader(color, sharpness, roundness, width / height);
	// The quad is twice the given size in both directions: a width of 3 makes a quad 6 wide.
	// `ownRectangle` relies on the shader's `boundsScale` to know how much of it is the shape.
	return named(ZelSceneObject_makeQuad(shader, planar(center), aboutZ(rotation), 2 * width, 2 * height), name);
}

ZelLayer ZelLayer_makeOval(ZelText name, ZelColor color, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal height, ZelReal sharpness)
{
	ZelShader shader = ZelShader_makeUnlitCircleShader(color, sharpness);
	// Doubled as for the rounded rectangle, so the given width and height aren't those of the
	// quad.
	return named(ZelSceneObject_makeQuad(shader, planar(center), aboutZ(rotation), 2 * width, 2 * height), name);
}

ZelLayer ZelLayer_makeLinearGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end, ZelPoint2d center,
	ZelReal rotation, ZelReal width, ZelReal height, ZelReal noiseAmount)
{
	ZelShader shader = ZelShader_makeLinearGradientShader();
	ZelShader_setLinearGradientShaderValues(shader, colors, start, end, 1.0, noiseAmount);
	return named(ZelSceneObject_makeQuad(shader, planar(center), aboutZ(rotation), width, height), name);
}

ZelLayer ZelLayer_makeRadialGradient(ZelText name, ZelList_ZelColor colors, ZelPoint2d gradientCenter, ZelReal radius, ZelPoint2d center,
	ZelReal rotation, ZelReal width, ZelReal height, ZelReal noiseAmount)
{
	ZelShader shader = ZelShader_makeRadialGradientShader();
	// The radial shader also takes the quad's width and height, so a changed layer size has to
	// reach both this call and the quad below.
	ZelShader_setRadialGradientShaderValues(shader, colors, gradientCenter, radius, width, height, noiseAmount);
	return named(ZelSceneObject_makeQuad(shader, planar(center), aboutZ(rotation), width, height), name);
}

ZelLayer ZelLayer_makeGroup(ZelList_ZelLayer childLayers, ZelTransform2d transform)
{
	ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
	// The group is made around an empty list that is filled afterwards, so this relies on the
	// group keeping that very list and not a copy.
	ZelLayer group = ZelSceneObject_makeGroup(children, ZelTransform_makeFrom2d(transform));
	uint64_t count = ZelListGetCount_ZelLayer(childLayers);
	// List positions run from 1 to the count, so the loop starts at 1 and includes the last.
	for (uint64_t i = 1; i <= count; ++i)
		ZelListAppendValue_ZelSceneObject(children, ZelListGetValue_ZelLayer(childLayers, i));
	return group;
}

ZelLayer ZelLayer_makeGroup2(ZelLayer a, ZelLayer b, ZelTransform2d transform)
{
	ZelLayer layers[] = {a, b};
	return groupOf(layers, 2, transform);
}

ZelLayer ZelLayer_makeGroup3(ZelLayer a, ZelLayer b, ZelLayer c, ZelTransform2d transform)
{
	ZelLayer layers[] = {a, b, c};
	return groupOf(layers, 3, transform);
}

ZelLayer ZelLayer_makeEmpty(void) { return ZelSceneObject_makeEmpty(); }

ZelLayer ZelLayer_makeRealSize(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha, ZelBoolean preservePhysicalSize)
{
	// The size is passed as 0 because a real-size layer is measured from its image's pixels, as
	// `ownRectangle` does.
	ZelLayer layer = ZelLayer_make(name, image, center, 0, 0, ZelOrientation_Horizontal, alpha);
	ZelSceneObject_setRealSize(layer, true);
	ZelSceneObject_setPreservePhysicalSize(layer, preservePhysicalSize != 0);
	return layer;
}

ZelLayer ZelLayer_makeWithTransform(ZelText name, ZelImage image, ZelReal alpha, ZelTransform2d transform)
{
	// The transform's rotation is in radians and the image maker wants degrees, hence the factor
	// 180/π: 1.5708 becomes 90.
	ZelLayer layer = ZelSceneObject_makeImage(image, planar(transform.translation), ZelPoint3d_make(0, 0, (float)(transform.rotation * 57.295780181884766)), 2,
											  ZelOrientation_Horizontal, alpha);
	// The maker takes a single size, while the transform scales x and y separately, so the scale
	// is set in a step of its own. The z scale of 1 leaves the flat layer's depth alone.
	ZelSceneObject_setScale(layer, ZelPoint3d_make(transform.scale.x, transform.scale.y, 1));
	return named(layer, name);
}

}  // extern "C"

namespace {
/// The image layer over its shadow: the image's shape in one colour, blurred,
/// offset by `distance` layer widths at `angle` degrees (turning with the layer).
ZelLayer ZelLayer_makeWithShadowInternal(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal alpha, bool realSize,
	bool preservePhysicalSize, ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle, ZelReal shadowDistance)
{
	if (!image)
		return nullptr;
	// `ZelTransform2d` wants radians, while `ZelLayer_make` below gets the same rotation in
	// degrees.
	float radians = (float)(rotation * M_PI / 180);
	// Scaled by the width in both directions, so one unit in this frame is one layer width; the
	// shadow's distance is measured in it.
	ZelTransform2d placement = ZelTransform2d_make(center, radians, ZelPoint2d_make((float)width, (float)width));
	float matrix[16];
	ZelTransform_getMatrix(ZelTransform_makeFrom2d(placement), matrix);
	// Takes a point from the layer's own frame to the frame of the group's children.
	auto placed = [&](float x, float y) {
		ZelPoint3d p = ZelTransform_transformPoint(matrix, ZelPoint3d_make(x, y, 0));
		return ZelPoint2d_make(p.x, p.y);
	};
	// Both layers must carry the same size flags, or the image and its shadow would be scaled by
	// different rules.
	auto flagged = [&](ZelLayer layer) {
		ZelSceneObject_setRealSize(layer, realSize);
		ZelSceneObject_setPreservePhysicalSize(layer, preservePhysicalSize);
		return layer;
	};
	ZelLayer imageLayer = flagged(ZelLayer_make(name, image, placed(0, 0), rotation, width, ZelOrientation_Horizontal, alpha));

	ZelList_ZelColor colors = ZelListCreateWithValueArray_ZelColor(&shadowColor, 1);
	// The list, the images and the blur are held for the length of this function and released at
	// the end, after the layers that use them have been made.
	ZelList_ZelColor_retain(colors);
	ZelImage mapped = ZelImage_mapColors(image, colors, 1.0);
	ZelImage_retain(mapped);
	ZelImageBlur blur = ZelImageBlur_make();
	ZelRetain(blur);
	ZelImage blurred = ZelImageBlur_blur(blur, mapped, nullptr, 0, shadowBlur, 1.0, true);
	ZelImage_retain(blurred);

	float a = (float)(shadowAngle * M_PI / 180);
	// The offset goes through the placement, so it scales and turns with the layer. With center
	// (1, 0), no rotation, width 2, distance 0.1 and angle 0, the shadow is centered at (1.2, 0).
	ZelPoint2d shadowCenter = placed((float)(shadowDistance * std::cos(a)), (float)(shadowDistance * std::sin(a)));
	// The blurred image may differ in pixel width from the source, so the width follows the ratio
	// to keep the shape at the same scale: 120 pixels from 100 at width 2 give 2.4. An image 0
	// pixels wide keeps the plain width, which avoids a division by zero.
	double shadowWidth = blurred && image->pixelsWide ? width * (double)blurred->pixelsWide / (double)image->pixelsWide : width;
	ZelLayer shadowLayer = blurred ? flagged(ZelLayer_make(nullptr, blurred, shadowCenter, rotation, shadowWidth, ZelOrientation_Horizontal, alpha)) : nullptr;

	ZelLayer layers[] = {shadowLayer, imageLayer};
	// The shadow comes first, so the image lies over it. If the blur gave nothing, `layers + 1`
	// skips the null entry, and the caller still gets a group, with the image alone.
	ZelLayer group = shadowLayer ? groupOf(layers, 2, ZelTransform2d_makeIdentity()) : groupOf(layers + 1, 1, ZelTransform2d_makeIdentity());
	ZelImage_release(blurred);
	ZelRelease(blur);
	ZelImage_release(mapped);
	ZelList_ZelColor_release(colors);
	return group;
}
}  // namespace

extern "C" {
ZelLayer ZelLayer_makeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal rotation, ZelReal width, ZelReal alpha,
	ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle, ZelReal shadowDistance)
{
	return ZelLayer_makeWithShadowInternal(name, image, center, rotation, width, alpha, false, false, shadowColor, shadowBlur, shadowAngle, shadowDistance);
}

ZelLayer ZelLayer_makeRealSizeWithShadow(ZelText name, ZelImage image, ZelPoint2d center, ZelReal alpha, ZelBoolean preservePhysicalSize,
	ZelColor shadowColor, ZelReal shadowBlur, ZelReal shadowAngle, ZelReal shadowDistance)
{
	// The width of 1 makes the placement's unit one scene unit, so the shadow's distance is in
	// scene units here and not in widths of the displayed image.
	return ZelLayer_makeWithShadowInternal(name, image, center, 0, 1.0, alpha, true, preservePhysicalSize != 0, shadowColor, shadowBlur, shadowAngle, shadowDistance);
}

void ZelLayer_setId(ZelLayer layer, uint64_t id) { ZelSceneObject_setId(layer, id); }
uint64_t ZelLayer_getId(ZelLayer layer) { return ZelSceneObject_getId(layer); }
bool ZelLayer_isPopulated(ZelLayer layer) { return layer && ZelSceneObject_isPopulated(layer); }

// Gives null instead of an empty list when there are no children, so callers have to test for it
// before using the result.
ZelList_ZelLayer ZelLayer_getChildLayers(ZelLayer layer)
{
	ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(layer);
	if (ZelListGetCount_ZelSceneObject(children) == 0)
		return nullptr;
	return ZelListCopy_ZelLayer(children);
}

ZelLayer ZelLayer_makeFromJson(json_object *json) { return ZelSceneObject_makeFromJson(json); }
json_object *ZelLayer_getJson(ZelLayer layer) { return ZelSceneObject_getJson(layer); }
char *ZelLayer_getSummary(ZelLayer layer) { return ZelSceneObject_getSummary(layer); }
char *ZelLayer_getString(ZelLayer layer) { return ZelSceneObject_getString(layer); }

// The result is the layer itself for a centered anchor and otherwise a new group around it, so
// callers must go on with the returned layer. The given one is changed: it loses its transform and
// its name to the group.
ZelLayer ZelLayer_setAnchor(ZelLayer layer, ZelAnchor anchor, int64_t viewportWidth, int64_t viewportHeight, float backingScaleFactor)
{
	if (!layer)
		return nullptr;
	if (anchor == ZelAnchor_makeCentered())
		return layer;

	ZelTransform formerTransform = ZelSceneObject_getTransform(layer);
	// Cleared before measuring, so the rectangle is in the layer's own frame and free of the
	// former position, rotation and scale.
	ZelSceneObject_setTransform(layer, ZelTransform_makeIdentity());
	ZelRectangle r = ZelLayer_getBoundingRectangle(layer, viewportWidth, viewportHeight, backingScaleFactor);
	ZelPoint2d offset = ZelAnchor_getOffset(anchor);
	// The offset is a fraction of the size: with a rectangle of 2 by 1 centered at (0, 0) and an
	// offset of (0.5, 0.5), the layer moves by (1, 0.5) inside the group.
	ZelSceneObject_translate(layer, ZelPoint3d_make(r.center.x + offset.x * r.size.x, r.center.y + offset.y * r.size.y, 0));

	// The former rotation and scale pass to the group, so they now act about the group's origin.
	ZelTransform groupTransform = formerTransform;
	// Takes off the rectangle's center that was added to the layer above. Without rotation or
	// scale the two cancel, and the net shift is the offset times the size. The former z is
	// replaced by 0.
	groupTransform.translation = ZelPoint3d_make(formerTransform.translation.x - r.center.x, formerTransform.translation.y - r.center.y, 0);
	ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
	ZelLayer group = ZelSceneObject_makeGroup(children, groupTransform);

	// The group takes the layer's name; an unnamed layer leaves the group
	// unnamed and its child is called "(Child)".
	ZelText name = ZelSceneObject_getName(layer);
	ZelSceneObject_setName(group, name);
	if (name)
		ZelSceneObject_setName(layer, ZelText_makeWithoutCopying(ZelText_format("%s (Child)", name)));
	else
		ZelSceneObject_setName(layer, ZelText_make("(Child)"));
	ZelListAppendValue_ZelSceneObject(children, layer);
	return group;
}

ZelRectangle ZelLayer_getBoundingRectangle(ZelLayer layer, int64_t viewportWidth, int64_t viewportHeight, float backingScaleFactor)
{
	return ZelLayer_getBoundingRectangleWithSceneObject(layer, viewportWidth, viewportHeight, backingScaleFactor);
}

ZelRectangle ZelLayer_getBoundingRectangleWithSceneObject(ZelSceneObject object, int64_t viewportWidth, int64_t viewportHeight,
														   float backingScaleFactor)
{
	// A missing object counts as empty and gives the same NaN marker as an object without an
	// extent.
	if (!object)
		return ZelRectangle_make(NAN, NAN, 0, 0);
	float matrix[16];
	// Fills `matrix` as well, which the loop below needs. `viewportWidth` is this call's own copy,
	// so a change to it doesn't reach the caller.
	ZelRectangle r = ownRectangle(object, viewportWidth, viewportHeight, backingScaleFactor, matrix);
	if (object->type != ZelSceneObjectSubType_Group)
		return r;
	uint64_t count = ZelListGetCount_ZelSceneObject(object->childObjects);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelRectangle child = ZelLayer_getBoundingRectangleWithSceneObject(ZelListGetValue_ZelSceneObject(object->childObjects, i),
																		 viewportWidth, viewportHeight, backingScaleFactor);
		// The recursive call gives the child's rectangle in this object's frame; the matrix takes
		// it on to the parent's. A child centered at x = 1 in a group moved by 2 ends up at 3.
		child = ZelTransform_transformRectangle(matrix, child);
		// An empty child is skipped, as its NaN center would spoil the union.
		if (std::isnan(child.center.x))
			continue;
		// The first child with an extent replaces the empty rectangle, and later ones widen it. If
		// none has one, the group itself returns the NaN marker.
		r = std::isnan(r.center.x) ? child : ZelRectangle_union(r, child);
	}
	return r;
}
}
