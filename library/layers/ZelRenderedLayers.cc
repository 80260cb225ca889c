// Rendered layers: the record of what a window drew, and the hit tests and
// geometry answered by walking its layer tree with the renderer's transforms.

#include "ZelRenderedLayers.h"

#include "ZelApp.h"
#include "ZelHeap.h"
#include "ZelImageText.h"
#include "ZelModuleLog.h"
#include "ZelSceneText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zel::scene
{
namespace
{
// The functions used for windows unless another table is installed. Their order must match the
// members of RenderedLayersWindowAccess, as the entries are positional.
const RenderedLayersWindowAccess windowReferences = {
	ZelWindowReference_retain,	 ZelWindowReference_release,		 ZelWindowReference_getContentSize,
	ZelWindowReference_getJson, ZelWindowReference_makeFromJson, ZelWindowReference_getSummary,
};
// One pointer shared by all records and changed without a lock. A record does not remember which
// table retained its window, so the table should not change while records hold windows that the
// new one cannot release.
const RenderedLayersWindowAccess *windowAccess = &windowReferences;

void replaceRoot(ZelRenderedLayers rl, ZelSceneObject root)
{
	// Retaining comes first because the new root may be the old one, or an object kept alive by
	// it; releasing first could free it before it is stored.
	ZelSceneObject_retain(root);
	ZelSceneObject_release(rl->rootSceneObject);
	rl->rootSceneObject = root;
}

void layerMatrix(ZelSceneObject layer, float *matrix) { ZelTransform_getMatrix(ZelSceneObject_getTransform(layer), matrix); }

// List positions start at 1, which is why the loops over ancestors and children run from 1 to the
// count inclusive.
ZelSceneObject ancestorAt(ZelList_ZelSceneObject ancestors, uint64_t position) { return ZelListGetValue_ZelSceneObject(ancestors, position); }

/// The matrix that applies the ancestors from the last (the parent) to the first (the root).
void ancestorsMatrix(ZelList_ZelSceneObject ancestors, float *matrix)
{
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), matrix);
	uint64_t count = ZelListGetCount_ZelSceneObject(ancestors);
	for (uint64_t i = 1; i <= count; ++i)
	{
		float a[16];
		layerMatrix(ancestorAt(ancestors, i), a);
		// The first factor is applied to a point first. With root R and parent P the matrix is R
		// after one step and P then R after two. The result is written over the second input, so
		// the multiplication has to allow that.
		ZelTransform_multiplyMatrices4x4(a, matrix, matrix);
	}
}

// A text object without a text does not count, and is then handled like any other layer, which
// needs a shader.
bool isTextLayer(ZelSceneObject layer) { return layer->type == ZelSceneObjectSubType_Text && layer->text; }

// The image whose pixel size sets the size of the layer. Null means that the layer is sized by its
// transform like an ordinary one.
ZelImage realSizeImage(ZelSceneObject layer)
{
	if (!layer->isRealSize || !layer->shader)
		return nullptr;
	return ZelShader_getUniform_ZelImage(layer->shader, "texture");
}

// Expresses p as p0 + s(p1 - p0) + t(p2 - p0) and accepts it when s and t are not negative and add
// up to at most 1, so the edges belong to the triangle. For (0,0), (1,0), (0,1) and the point
// (0.25,0.25), s and t are both 0.25. The signed area lets the corners run in either direction.
bool insideTriangle(ZelPoint2d p0, ZelPoint2d p1, ZelPoint2d p2, ZelPoint2d p)
{
	float sum = -p1.y * p2.x + p0.y * (-p1.x + p2.x) + p0.x * (p1.y - p2.y) + p1.x * p2.y;
	float area = (float)(0.5 * sum);
	// A triangle without area makes k infinite; s and t are then infinite or NaN, the test below
	// fails, and no point counts as inside.
	double k = 1.0 / (2.0 * area);
	float s = (float)(k * (p0.y * p2.x - p0.x * p2.y + (p2.y - p0.y) * p.x + (p0.x - p2.x) * p.y));
	float t = (float)(k * (p0.x * p1.y - p0.y * p1.x + (p0.y - p1.y) * p.x + (p1.x - p0.x) * p.y));
	return s >= 0 && t >= 0 && s + t <= 1;
}

/// Minimum and maximum of the corners; NaN everywhere when any corner is NaN.
ZelRectangle boundingBox(const ZelPoint2d corners[4])
{
	float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
	for (int i = 0; i < 4; ++i)
	{
		// Needed as a separate test because fminf and fmaxf skip a NaN and would give a box from
		// the remaining corners.
		if (std::isnan(corners[i].x) || std::isnan(corners[i].y))
			return ZelRectangle_make(NAN, NAN, NAN, NAN);
		minX = fminf(minX, corners[i].x);
		maxX = fmaxf(maxX, corners[i].x);
		minY = fminf(minY, corners[i].y);
		maxY = fmaxf(maxY, corners[i].y);
	}
	// The rectangle is given by its centre and size: x from -1 to 3 gives centre 1 and width 4.
	return ZelRectangle_make((float)(minX + (maxX - minX) / 2.0), (float)(minY + (maxY - minY) / 2.0), maxX - minX, maxY - minY);
}

// Grows the rectangle over a layer and, on request, its descendants. The rectangle has no meaning
// until found is true: the first box is copied and later ones are united with it. A layer without
// a shape adds nothing, but its children are still visited.
void getRectRecursive(ZelRenderedLayers rl, const float *parentMatrix, ZelSceneObject layer, bool includeChildren, ZelRectangle *rect, bool &found)
{
	float own[16], m[16];
	layerMatrix(layer, own);
	// The layer's own transform is applied before its parents', and the product serves as the
	// parent matrix for the children.
	ZelTransform_multiplyMatrices4x4(own, parentMatrix, m);
	ZelPoint2d center, corners[4];
	if (ZelRenderedLayers_getTransformedLayer2(rl, m, layer, &center, corners))
	{
		ZelRectangle box = boundingBox(corners);
		*rect = found ? ZelRectangle_union(*rect, box) : box;
		found = true;
	}
	if (!includeChildren)
		return;
	ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(layer);
	uint64_t count = ZelListGetCount_ZelSceneObject(children);
	for (uint64_t i = 1; i <= count; ++i)
		getRectRecursive(rl, m, ancestorAt(children, i), includeChildren, rect, found);
}

// Takes ownership of a heap text: copies it, frees it, and treats null as empty.
std::string takeText(char *text)
{
	std::string result = text ? text : "";
	free(text);
	return result;
}
}

const RenderedLayersWindowAccess *setRenderedLayersWindowAccess(const RenderedLayersWindowAccess *access)
{
	// Handing back the previous table lets the caller restore it later; null selects the default
	// table.
	const RenderedLayersWindowAccess *previous = windowAccess;
	windowAccess = access ? access : &windowReferences;
	return previous;
}
}

using namespace zel::scene;

extern "C" {
// Gives up the references that the setters took. The window goes back through the table installed
// at this moment, and a null window is not passed to it.
static void ZelRenderedLayers_free(void *pointer)
{
	ZelRenderedLayers rl = (ZelRenderedLayers)pointer;
	ZelSceneObject_release(rl->rootSceneObject);
	ZelList_ZelInteraction_release(rl->interactions);
	if (rl->window)
		windowAccess->release(rl->window);
	free(rl);
}

ZelRenderedLayers ZelRenderedLayers_makeEmpty(void)
{
	// Zeroed memory means null references and cleared flags, so the setters can release the old
	// values from the first call on.
	ZelRenderedLayers rl = (ZelRenderedLayers)calloc(1, sizeof(_ZelRenderedLayers));
	if (!rl)
		abort();
	ZelRegisterF(rl, ZelRenderedLayers_free, "ZelRenderedLayers", __LINE__, __func__, "rl");
	// A scale of 1 keeps divisions by it meaningful in a record that has been given no dimensions.
	rl->backingScaleFactor = 1;
	return rl;
}

ZelRenderedLayers ZelRenderedLayers_make(ZelSceneObject root, unsigned long pixelsWide, unsigned long pixelsHigh, float backingScaleFactor,
										 ZelList_ZelInteraction interactions)
{
	// The setters take their own references to the root and the interactions. The dimensions count
	// as known afterwards, even when they are 0.
	ZelRenderedLayers rl = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_setRootSceneObject(rl, root);
	ZelRenderedLayers_setInteractions(rl, interactions);
	ZelRenderedLayers_setRenderingDimensions(rl, pixelsWide, pixelsHigh, backingScaleFactor);
	return rl;
}

ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject root, unsigned long pixelsWide, unsigned long pixelsHigh,
												   float backingScaleFactor, ZelWindowReference window, ZelList_ZelInteraction interactions)
{
	ZelRenderedLayers rl = ZelRenderedLayers_make(root, pixelsWide, pixelsHigh, backingScaleFactor, interactions);
	ZelRenderedLayers_setWindow(rl, window);
	return rl;
}

void ZelRenderedLayers_retain(ZelRenderedLayers rl) { ZelRetain(rl); }
void ZelRenderedLayers_release(ZelRenderedLayers rl) { ZelRelease(rl); }

void ZelRenderedLayers_setWindow(ZelRenderedLayers rl, ZelWindowReference window)
{
	if (!rl)
		return;
	// As with the root, the new window is retained before the old one is released, so setting the
	// same window again cannot free it.
	if (window)
		windowAccess->retain(window);
	if (rl->window)
		windowAccess->release(rl->window);
	rl->window = window;
	// Set for a null window as well: "set to null" differs from "not set", and getWindow, update
	// and the JSON go by this flag.
	rl->hasWindow = true;
}

void ZelRenderedLayers_setInteractions(ZelRenderedLayers rl, ZelList_ZelInteraction interactions)
{
	if (!rl)
		return;
	// Retained before the release below, because update or a caller may pass the list that the
	// record already holds.
	ZelList_ZelInteraction_retain(interactions);
	ZelList_ZelInteraction_release(rl->interactions);
	rl->interactions = interactions;
}

void ZelRenderedLayers_setRootSceneObject(ZelRenderedLayers rl, ZelSceneObject root)
{
	if (rl)
		replaceRoot(rl, root);
}

void ZelRenderedLayers_setRenderingDimensions(ZelRenderedLayers rl, unsigned long pixelsWide, unsigned long pixelsHigh, float backingScaleFactor)
{
	if (!rl)
		return;
	rl->pixelsWide = pixelsWide;
	rl->pixelsHigh = pixelsHigh;
	rl->backingScaleFactor = backingScaleFactor;
	rl->hasRenderingDimensions = true;
}

ZelList_ZelInteraction ZelRenderedLayers_getInteractions(ZelRenderedLayers rl) { return rl ? rl->interactions : nullptr; }
ZelSceneObject ZelRenderedLayers_getRootSceneObject(ZelRenderedLayers rl) { return rl ? rl->rootSceneObject : nullptr; }

bool ZelRenderedLayers_getRenderingDimensions(ZelRenderedLayers rl, unsigned long *pixelsWide, unsigned long *pixelsHigh, float *backingScaleFactor)
{
	// On failure the three outputs are left as they were.
	if (!rl || !rl->hasRenderingDimensions)
		return false;
	*pixelsWide = rl->pixelsWide;
	*pixelsHigh = rl->pixelsHigh;
	*backingScaleFactor = rl->backingScaleFactor;
	return true;
}

bool ZelRenderedLayers_getWindow(ZelRenderedLayers rl, ZelWindowReference *window)
{
	// True means that a window was set, which may still be null.
	if (!rl || !rl->hasWindow)
		return false;
	*window = rl->window;
	return true;
}

bool ZelRenderedLayers_windowChanged(ZelRenderedLayers old, ZelRenderedLayers newer)
{
	if (!newer || !newer->hasWindow)
		return false;
	// A first window counts as a change; a newer record without one was ruled out above.
	// References are compared by identity, so two references to equal windows still differ.
	return !old || !old->hasWindow || old->window != newer->window;
}

void ZelRenderedLayers_update(ZelRenderedLayers rl, ZelRenderedLayers newer, bool *renderingDimensionsChanged)
{
	*renderingDimensionsChanged = false;
	if (!rl || !newer)
		return;
	// The interactions are replaced even by null, as they belong to one rendering. The root and
	// the window below stay when the newer record has none.
	ZelRenderedLayers_setInteractions(rl, newer->interactions);
	if (newer->rootSceneObject)
		replaceRoot(rl, newer->rootSceneObject);
	if (newer->hasWindow)
		ZelRenderedLayers_setWindow(rl, newer->window);
	// The dimensions come from the window and not from the newer record, so without a window the
	// old ones remain.
	if (!rl->hasWindow)
		return;
	ZelInteger width = 0, height = 0;
	float scale = 0;
	windowAccess->getContentSize(rl->window, &width, &height, &scale);
	// Compared before the new values are stored, as they would match afterwards. The negated
	// equality makes a NaN scale count as a change.
	if (!rl->hasRenderingDimensions || rl->pixelsWide != (uint64_t)width || rl->pixelsHigh != (uint64_t)height || !(rl->backingScaleFactor == scale))
		*renderingDimensionsChanged = true;
	ZelRenderedLayers_setRenderingDimensions(rl, (unsigned long)width, (unsigned long)height, scale);
}

bool ZelRenderedLayers_findLayerId(ZelRenderedLayers rl, uint64_t id, ZelList_ZelSceneObject ancestors, ZelSceneObject *layer)
{
	// Without a record or a root the search does not start, and the ancestors and the layer stay
	// untouched.
	return rl && rl->rootSceneObject && ZelSceneObject_findById(rl->rootSceneObject, id, ancestors, layer);
}

bool ZelRenderedLayers_findLayer(ZelRenderedLayers rl, ZelText name, ZelList_ZelSceneObject ancestors, ZelSceneObject *layer)
{
	return rl && rl->rootSceneObject && ZelSceneObject_find(rl->rootSceneObject, name, ancestors, layer);
}

bool ZelRenderedLayers_isPointInQuad(const ZelPoint2d corners[4], ZelPoint2d point)
{
	// The corners run bottom left, bottom right, top left, top right, and the two triangles share
	// the diagonal from 1 to 2. In the square from -1 to 1, the point (0.5,0.5) fails the first
	// triangle (0.75 + 0.75 is above 1) and passes the second (0.25 + 0.25).
	return insideTriangle(corners[0], corners[1], corners[2], point) || insideTriangle(corners[3], corners[2], corners[1], point);
}

// Finds where a layer's quad lands under the given matrix, which must already include the layer's
// own transform. Ordinary layers have their corners transformed. Text and real-size images have
// just their centre transformed, and their extent comes from measured text or image pixels. On
// false, the centre and corners are not written.
bool ZelRenderedLayers_getTransformedLayer2(ZelRenderedLayers rl, const float *matrix, ZelSceneObject layer, ZelPoint2d *center,
											ZelPoint2d corners[4])
{
	ZelMesh mesh = ZelSceneObject_getMesh(layer);
	// The first four vertices are taken as the quad's corners, three floats to a vertex, so a mesh
	// with fewer cannot be used.
	if (!rl || !mesh || mesh->vertexCount < 4 || !mesh->positions)
		return false;
	bool text = isTextLayer(layer);
	if (!text && !layer->shader)
		return false;
	ZelPoint3d c[4];
	for (int i = 0; i < 4; ++i)
	{
		c[i] = ZelPoint3d_make(mesh->positions[3 * i], mesh->positions[3 * i + 1], mesh->positions[3 * i + 2]);
		if (!text)
		{
			// The shader's bounds scale enlarges the quad before any transform; text has no such
			// step, which is why it needs no shader.
			c[i].x *= layer->shader->boundsScale;
			c[i].y *= layer->shader->boundsScale;
		}
	}

	// The layer's origin, used as its centre in its own frame.
	ZelPoint3d middle = ZelPoint3d_make(0, 0, 0);
	ZelImage image = text ? nullptr : realSizeImage(layer);
	if (text || image)
	{
		// Moves the centre alone; the corners are placed around it further down.
		middle = ZelTransform_transformPoint(matrix, middle);
		float xScale = 1, yScale = 1;
		if (text)
		{
			// These neutral values stay for text that does not follow the scene, so the layer's
			// scale and rotation do not affect its size.
			float verticalScale = 1, rotation = 0, matrixScaleX = 1;
			if (layer->textScaleWithScene)
			{
				ZelTransform t = ZelTransform_makeFromMatrix4x4(matrix);
				matrixScaleX = t.scale.x;
				// The height stretch relative to the width: a scale of 2 by 3 gives 1.5.
				verticalScale = t.scale.y / t.scale.x;
				rotation = ZelTransform_getEuler(t).z;
			}
			ZelPoint2d size = ZelRenderedLayers_getTextSize(rl, layer->text, layer->textFont, layer->textScaleWithScene, verticalScale, rotation,
															layer->textWrapWidth, true);
			// Text that follows the scene is measured against the default window width, other text
			// against the actual width. getTextSize makes the same choice, so the size and the
			// anchor offset agree.
			float viewport = layer->textScaleWithScene ? (float)ZelGraphicsWindowDefaultWidth * rl->backingScaleFactor : (float)rl->pixelsWide;
			ZelPoint2d offset = ZelSceneText_getAnchorOffset(layer, (int32_t)viewport, (int32_t)rl->backingScaleFactor, verticalScale, rotation,
															 layer->textWrapWidth);
			middle.x += offset.x;
			middle.y += offset.y;
			xScale = matrixScaleX * size.x;
			yScale = size.y;
		}
		else
		{
			// The window spans 2 units across, so an image 400 pixels wide in a window of 800 gets
			// a scale of 1. The height uses the same units per pixel: 200 pixels give 0.5.
			xScale = (float)(2.0 * (float)image->pixelsWide / (double)rl->pixelsWide);
			yScale = (float)((double)xScale * image->pixelsHigh / image->pixelsWide);
			if (layer->preservePhysicalSize)
			{
				// Converts from image pixels to window pixels at equal physical size: a window at
				// scale 2 showing an image at scale 1 doubles both.
				xScale *= rl->backingScaleFactor / image->scaleFactor;
				yScale *= rl->backingScaleFactor / image->scaleFactor;
			}
		}
		for (ZelPoint3d &corner : c)
			corner = ZelPoint3d_make(corner.x * xScale + middle.x, corner.y * yScale + middle.y, corner.z);
	}
	else
	{
		for (ZelPoint3d &corner : c)
			corner = ZelTransform_transformPoint(matrix, corner);
		middle = ZelTransform_transformPoint(matrix, middle);
	}
	for (int i = 0; i < 4; ++i)
		corners[i] = ZelPoint2d{c[i].x, c[i].y};
	*center = ZelPoint2d{middle.x, middle.y};
	return true;
}

// A layer is hit when the point lies in its own quad or in that of a descendant. The walk ends at
// the first hit, and a layer without a quad still passes the test on to its children.
bool ZelRenderedLayers_isPointInLayerRecursive(ZelRenderedLayers rl, const float *parentMatrix, ZelSceneObject layer, ZelPoint2d point)
{
	float own[16], m[16];
	layerMatrix(layer, own);
	ZelTransform_multiplyMatrices4x4(own, parentMatrix, m);
	ZelPoint2d center, corners[4];
	if (ZelRenderedLayers_getTransformedLayer2(rl, m, layer, &center, corners) && ZelRenderedLayers_isPointInQuad(corners, point))
		return true;
	ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(layer);
	uint64_t count = ZelListGetCount_ZelSceneObject(children);
	for (uint64_t i = 1; i <= count; ++i)
		if (ZelRenderedLayers_isPointInLayerRecursive(rl, m, ancestorAt(children, i), point))
			return true;
	return false;
}

static bool isPointInFoundLayer(ZelRenderedLayers rl, ZelPoint2d point, const std::function<bool(ZelList_ZelSceneObject, ZelSceneObject *)> &find)
{
	if (!rl)
		return false;
	// Visible points have x from -1 to 1 and y within height divided by width: 1920 by 1080 gives
	// 0.5625 either way. With both dimensions 0 the ratio is NaN, the y comparisons are false, and
	// x alone is limited.
	float aspect = (float)((double)rl->pixelsHigh / (double)rl->pixelsWide);
	if (point.x < -1 || point.x > 1 || point.y < -aspect || point.y > aspect)
		return false;
	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	// The reference taken here is given back below, which frees the list on the way out whether or
	// not the layer was found.
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject layer = nullptr;
	bool inside = false;
	if (find(ancestors, &layer))
	{
		float p[16];
		// Covers the ancestors without the layer itself, because the recursive test multiplies in
		// the layer's own transform.
		ancestorsMatrix(ancestors, p);
		inside = ZelRenderedLayers_isPointInLayerRecursive(rl, p, layer, point);
	}
	ZelList_ZelSceneObject_release(ancestors);
	return inside;
}

bool ZelRenderedLayers_isPointInLayerId(ZelRenderedLayers rl, uint64_t id, ZelPoint2d point)
{
	return isPointInFoundLayer(rl, point, [&](ZelList_ZelSceneObject ancestors, ZelSceneObject *layer) {
		return ZelRenderedLayers_findLayerId(rl, id, ancestors, layer);
	});
}

bool ZelRenderedLayers_isPointInLayer(ZelRenderedLayers rl, ZelText name, ZelPoint2d point)
{
	return isPointInFoundLayer(rl, point, [&](ZelList_ZelSceneObject ancestors, ZelSceneObject *layer) {
		return ZelRenderedLayers_findLayer(rl, name, ancestors, layer);
	});
}

// The flags gather over all interactions of the record, so one may set several of them and
// different interactions may set different ones. Being inside follows the hit test, so a
// descendant's quad counts as the layer's.
void ZelRenderedLayers_getEventsInLayer(ZelRenderedLayers rl, uint64_t id, bool *anyInside, bool *pressedInside, bool *releasedInside,
										bool *clickedInside)
{
	*anyInside = *pressedInside = *releasedInside = *clickedInside = false;
	ZelList_ZelInteraction interactions = ZelRenderedLayers_getInteractions(rl);
	uint64_t count = ZelListGetCount_ZelInteraction(interactions);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelInteraction interaction = ZelListGetValue_ZelInteraction(interactions, i);
		if (!ZelRenderedLayers_isPointInLayerId(rl, id, interaction.position))
			continue;
		*anyInside = true;
		*pressedInside |= interaction.isPressed;
		*releasedInside |= interaction.type == ZelInteractionType_Release;
		*clickedInside |= interaction.type == ZelInteractionType_Click;
	}
}

bool ZelRenderedLayers_getInverseTransformedPoint(ZelRenderedLayers, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint2d *localPoint,
												  ZelPoint2d point)
{
	float own[16], above[16], m[16];
	layerMatrix(layer, own);
	ancestorsMatrix(ancestors, above);
	ZelTransform_multiplyMatrices4x4(own, above, m);
	// The combined matrix leads from the layer's frame to the window, so its inverse leads back.
	// It is inverted in place.
	ZelTransform_invertMatrix4x4(m, m);
	ZelPoint3d local = ZelTransform_transformPoint(m, ZelPoint3d_make(point.x, point.y, 0));
	ZelShader shader = ZelSceneObject_getShader(layer);
	if (shader)
	{
		// Undoes the bounds scale last, as it is the first step on the way out; a layer without a
		// shader has none to undo.
		local.x /= shader->boundsScale;
		local.y /= shader->boundsScale;
	}
	*localPoint = ZelPoint2d{local.x, local.y};
	return true;
}

bool ZelRenderedLayers_getInverseTransformedPointLayer(ZelRenderedLayers rl, uint64_t id, ZelPoint2d *localPoint, ZelPoint2d point)
{
	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject layer = nullptr;
	// When the id is not found, the local point is left unchanged and the result is false.
	bool found = ZelRenderedLayers_findLayerId(rl, id, ancestors, &layer);
	if (found)
	{
		// Only the ancestors: the answer is in the frame of the layer's own transform.
		ZelSceneObject stand = ZelSceneObject_makeEmpty();
		ZelSceneObject_retain(stand);
		ZelRenderedLayers_getInverseTransformedPoint(rl, ancestors, stand, localPoint, point);
		ZelSceneObject_release(stand);
	}
	ZelList_ZelSceneObject_release(ancestors);
	return found;
}

// Carries a centre and optional corners up through the tree by applying one transform after
// another, in the same order as ancestorsMatrix: the layer itself if asked, then the parent, up to
// the root.
void ZelRenderedLayers_applyTransforms(ZelRenderedLayers, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint3d *center,
									   ZelPoint3d *corners, bool includeSelf)
{
	// The size of these layers does not follow the transforms, so their corners are left alone and
	// the centre alone moves.
	bool centreOnly = ZelSceneObject_isRealSize(layer) || (isTextLayer(layer) && !layer->textScaleWithScene);
	auto apply = [&](ZelSceneObject by) {
		float m[16];
		layerMatrix(by, m);
		*center = ZelTransform_transformPoint(m, *center);
		if (corners && !centreOnly)
			for (int i = 0; i < 4; ++i)
				corners[i] = ZelTransform_transformPoint(m, corners[i]);
	};
	if (includeSelf)
		apply(layer);
	// Counts down to 1 with an unsigned index: no ancestors means no pass, and the loop ends at 0
	// without wrapping round.
	for (uint64_t i = ZelListGetCount_ZelSceneObject(ancestors); i >= 1; --i)
		apply(ancestorAt(ancestors, i));
}

// The way from a layer's frame to the window, opposite to getInverseTransformedPoint. The bounds
// scale comes first: 0.25 at a scale of 2 enters the transforms as 0.5. Without a shader it fails
// and leaves the point as it was.
bool ZelRenderedLayers_getTransformedPoint(ZelRenderedLayers rl, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint2d *point,
										   ZelPoint2d localPoint)
{
	ZelShader shader = ZelSceneObject_getShader(layer);
	if (!shader)
		return false;
	ZelPoint3d p = ZelPoint3d_make(localPoint.x * shader->boundsScale, localPoint.y * shader->boundsScale, 0);
	ZelRenderedLayers_applyTransforms(rl, ancestors, layer, &p, nullptr, true);
	*point = ZelPoint2d{p.x, p.y};
	return true;
}

bool ZelRenderedLayers_getRect(ZelRenderedLayers rl, ZelSceneObject layer, bool includeChildren, ZelRectangle *rect)
{
	if (!layer)
		return false;
	float identity[16];
	// Starting from the identity puts the rectangle in the frame of the layer's parent: the
	// layer's own transform is included, those of its ancestors are not.
	ZelTransform_getMatrix(ZelTransform_makeIdentity(), identity);
	bool found = false;
	ZelRectangle r;
	getRectRecursive(rl, identity, layer, includeChildren, &r, found);
	if (found)
		*rect = r;
	return found;
}

bool ZelRenderedLayers_getTransformedLayer(ZelRenderedLayers rl, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint2d *center,
										   ZelPoint2d corners[4], bool includeChildren)
{
	// The corners are NaN when this fails, so they match no point; the centre is not written in
	// that case.
	for (int i = 0; i < 4; ++i)
		corners[i] = ZelPoint2d{NAN, NAN};
	ZelRectangle r;
	if (!ZelRenderedLayers_getRect(rl, layer, includeChildren, &r))
		return false;
	float w = r.size.x / 2, h = r.size.y / 2;
	// The same corner order that isPointInQuad expects.
	ZelPoint3d c[4] = {ZelPoint3d_make(r.center.x - w, r.center.y - h, 0), ZelPoint3d_make(r.center.x + w, r.center.y - h, 0),
					   ZelPoint3d_make(r.center.x - w, r.center.y + h, 0), ZelPoint3d_make(r.center.x + w, r.center.y + h, 0)};
	ZelPoint3d middle = ZelPoint3d_make((c[0].x + c[1].x + c[2].x + c[3].x) / 4, (c[0].y + c[1].y + c[2].y + c[3].y) / 4, 0);
	// The layer itself is left out because getRect has already applied its transform; a second
	// time would move it twice.
	ZelRenderedLayers_applyTransforms(rl, ancestors, layer, &middle, c, false);
	for (int i = 0; i < 4; ++i)
		corners[i] = ZelPoint2d{c[i].x, c[i].y};
	*center = ZelPoint2d{middle.x, middle.y};
	return true;
}

ZelPoint2d ZelRenderedLayers_getTextSize(ZelRenderedLayers rl, ZelText text, ZelFont font, bool scaleWithScene, float verticalScale, float rotation,
										 float wrapWidth, bool includeTrailingWhiteSpace)
{
	// Text that ignores the scene is divided by the window width, so it has no size until the
	// dimensions are known. Scene text does not need them.
	if (!rl || (!scaleWithScene && (rl->pixelsWide == 0 || rl->pixelsHigh == 0)))
		return ZelPoint2d{0, 0};
	ZelRectangle r = ZelImage_getTextRectangle(text, includeTrailingWhiteSpace, rl->backingScaleFactor, verticalScale, rotation, wrapWidth, font);
	float pw = r.size.x, ph = r.size.y;
	// Written as a negation so that NaN is caught along with zero; both would spoil the division
	// by the width below.
	if (!(pw > 0))
		return ZelPoint2d{0, 0};
	// Turns pixels into units, with 2 units across the window: 400 pixels in 800 give 1, and a
	// height of 50 then gives 0.125. Scene text uses the default width times the scale, so its
	// size does not depend on the actual window.
	float width = scaleWithScene ? pw / (rl->backingScaleFactor * ZelGraphicsWindowDefaultWidth) * 2 : pw / rl->pixelsWide * 2;
	return ZelPoint2d{width, ph / pw * width};
}

ZelRenderedLayers ZelRenderedLayers_makeFromJson(json_object *json)
{
	ZelRenderedLayers rl = ZelRenderedLayers_makeEmpty();
	if (!json || !json_object_is_type(json, json_type_object))
	{
		// A null value gives an empty record silently, while a value of the wrong kind is logged
		// first.
		if (json)
			ZEL_LOG_WARNING("Rendered layers: expected a JSON object; using an empty record.");
		return rl;
	}
	json_object *value;
	if (json_object_object_get_ex(json, "rootSceneObject", &value))
		replaceRoot(rl, ZelSceneObject_makeFromJson(value));
	int64_t wide = 0, high = 0;
	if (json_object_object_get_ex(json, "pixelsWide", &value))
		wide = json_object_get_int64(value);
	if (json_object_object_get_ex(json, "pixelsHigh", &value))
		high = json_object_get_int64(value);
	rl->pixelsWide = (uint64_t)wide;
	rl->pixelsHigh = (uint64_t)high;
	// Both sizes must be present and not 0 to count as known. This is stricter than the setter,
	// which accepts zeros.
	rl->hasRenderingDimensions = wide != 0 && high != 0;
	// A missing scale keeps the 1 set by makeEmpty.
	if (json_object_object_get_ex(json, "backingScaleFactor", &value))
		rl->backingScaleFactor = (float)json_object_get_double(value);
	if (json_object_object_get_ex(json, "interactions", &value))
		ZelRenderedLayers_setInteractions(rl, ZelList_ZelInteraction_makeFromJson(value));
	if (json_object_object_get_ex(json, "window", &value))
		ZelRenderedLayers_setWindow(rl, windowAccess->makeFromJson(value));
	return rl;
}

json_object *ZelRenderedLayers_getJson(ZelRenderedLayers rl)
{
	// Parts that are not set are left out, and a null record gives {}. The added values belong to
	// this object, so the caller has one object to put. The scale is written together with the
	// dimensions, so without them it is lost in a round trip.
	json_object *json = json_object_new_object();
	if (!rl)
		return json;
	if (ZelSceneObject_isPopulated(rl->rootSceneObject))
		json_object_object_add(json, "rootSceneObject", ZelSceneObject_getJson(rl->rootSceneObject));
	if (rl->hasRenderingDimensions)
	{
		json_object_object_add(json, "pixelsWide", json_object_new_int64((int64_t)rl->pixelsWide));
		json_object_object_add(json, "pixelsHigh", json_object_new_int64((int64_t)rl->pixelsHigh));
		json_object_object_add(json, "backingScaleFactor", json_object_new_double(rl->backingScaleFactor));
	}
	if (rl->hasWindow)
		json_object_object_add(json, "window", windowAccess->getJson(rl->window));
	if (rl->interactions)
		json_object_object_add(json, "interactions", ZelList_ZelInteraction_getJson(rl->interactions));
	return json;
}

char *ZelRenderedLayers_getString(ZelRenderedLayers rl)
{
	json_object *json = ZelRenderedLayers_getJson(rl);
	// The text returned by json-c belongs to the object, so it has to be copied before the object
	// is put.
	char *text = strdup(json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN));
	json_object_put(json);
	return text;
}

char *ZelRenderedLayers_getSummary(ZelRenderedLayers rl)
{
	// Builds one paragraph for each known part: window, size, then scene. Dimensions of 800 by 600
	// at scale 2 read "Size: 800×600 @ 2x". A null or empty record gives an empty text rather than
	// null, and the caller frees it.
	std::string summary;
	if (rl && rl->hasWindow)
		summary += "<p>" + takeText(windowAccess->getSummary(rl->window)) + "</p>";
	if (rl && rl->hasRenderingDimensions)
		summary += takeText(ZelText_format("<p>Size: %lu×%lu @ %gx</p>", (unsigned long)rl->pixelsWide, (unsigned long)rl->pixelsHigh,
										   rl->backingScaleFactor));
	if (rl && ZelSceneObject_isPopulated(rl->rootSceneObject))
		summary += "<p>" + takeText(ZelSceneObject_getSummary(rl->rootSceneObject)) + "</p>";
	return strdup(summary.c_str());
}
}
