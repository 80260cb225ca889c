#pragma once
/**
 * ZelRenderedLayers: what a window drew — the root of its layer tree, the
 * window's content size in pixels and backing scale factor, the pointer
 * interactions that happened in it and a reference to the window — and the
 * questions asked of it: is a point inside a layer, where are a layer's
 * corners on screen, what is a point in a layer's own frame, how large is a
 * text in this window.
 *
 * Scene coordinates: x from −1 (left) to +1 (right), y from
 * −pixelsHigh/pixelsWide (bottom) to +pixelsHigh/pixelsWide (top).
 *
 * Ownership: a reference-counted record (ZelHeap.h), new at count 0. It holds
 * one reference to its root, its interaction list and its window; getters
 * lend. The ancestor lists handed in are filled by the caller's searches.
 *
 * The window is reached through zel::scene::RenderedLayersWindowAccess (the
 * window-reference functions by default), so tests can stand in for it.
 *
 * Threads: no lock; each holder uses its record from its own event handling.
 * ZelRenderedLayers_update waits while the window's size is read.
 *
 * Failure: queries answer false when the layer is not found or has nothing to
 * measure, and leave their outputs unwritten (the corners of
 * ZelRenderedLayers_getTransformedLayer then hold NaN). Malformed JSON gives
 * an empty record.
 */

#include "ZelFont.h"
#include "ZelInteger.h"
#include "ZelList_ZelInteraction.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelRectangle.h"
#include "ZelSceneObject.h"
#include "ZelWindowReference.h"

#include <json-c/json.h>

#include <cstdint>

typedef struct _ZelRenderedLayers
{
	ZelList_ZelInteraction interactions;
	ZelSceneObject rootSceneObject;
	uint64_t pixelsWide;
	uint64_t pixelsHigh;
	float backingScaleFactor;
	bool hasRenderingDimensions;
	ZelWindowReference window;
	bool hasWindow;
} *ZelRenderedLayers;

namespace zel::scene
{
/// The window services rendered layers use.
struct RenderedLayersWindowAccess
{
	void (*retain)(ZelWindowReference window);
	void (*release)(ZelWindowReference window);
	void (*getContentSize)(ZelWindowReference window, ZelInteger *width, ZelInteger *height, float *backingScaleFactor);
	json_object *(*getJson)(ZelWindowReference window);
	ZelWindowReference (*makeFromJson)(json_object *json);
	char *(*getSummary)(ZelWindowReference window);
};
/// Installs `access` (NULL: the window-reference functions) and returns the
/// one before. Set it before any record holds a window; tests only.
const RenderedLayersWindowAccess *setRenderedLayersWindowAccess(const RenderedLayersWindowAccess *access);
}

extern "C" {
ZelRenderedLayers ZelRenderedLayers_makeEmpty(void);
ZelRenderedLayers ZelRenderedLayers_make(ZelSceneObject root, unsigned long pixelsWide, unsigned long pixelsHigh, float backingScaleFactor,
										 ZelList_ZelInteraction interactions);
ZelRenderedLayers ZelRenderedLayers_makeWithWindow(ZelSceneObject root, unsigned long pixelsWide, unsigned long pixelsHigh,
												   float backingScaleFactor, ZelWindowReference window, ZelList_ZelInteraction interactions);
void ZelRenderedLayers_retain(ZelRenderedLayers rl);
void ZelRenderedLayers_release(ZelRenderedLayers rl);

void ZelRenderedLayers_setWindow(ZelRenderedLayers rl, ZelWindowReference window);
void ZelRenderedLayers_setInteractions(ZelRenderedLayers rl, ZelList_ZelInteraction interactions);
void ZelRenderedLayers_setRootSceneObject(ZelRenderedLayers rl, ZelSceneObject root);
void ZelRenderedLayers_setRenderingDimensions(ZelRenderedLayers rl, unsigned long pixelsWide, unsigned long pixelsHigh, float backingScaleFactor);
ZelList_ZelInteraction ZelRenderedLayers_getInteractions(ZelRenderedLayers rl);
ZelSceneObject ZelRenderedLayers_getRootSceneObject(ZelRenderedLayers rl);
bool ZelRenderedLayers_getRenderingDimensions(ZelRenderedLayers rl, unsigned long *pixelsWide, unsigned long *pixelsHigh, float *backingScaleFactor);
bool ZelRenderedLayers_getWindow(ZelRenderedLayers rl, ZelWindowReference *window);
/// True when `newer` has a window and `old` has none or another one.
bool ZelRenderedLayers_windowChanged(ZelRenderedLayers old, ZelRenderedLayers newer);
/// Takes what `newer` knows (interactions always; root and window when set)
/// and reads the window's size; reports whether size or scale changed.
void ZelRenderedLayers_update(ZelRenderedLayers rl, ZelRenderedLayers newer, bool *renderingDimensionsChanged);

bool ZelRenderedLayers_findLayerId(ZelRenderedLayers rl, uint64_t id, ZelList_ZelSceneObject ancestors, ZelSceneObject *layer);
bool ZelRenderedLayers_findLayer(ZelRenderedLayers rl, ZelText name, ZelList_ZelSceneObject ancestors, ZelSceneObject *layer);

/// Inclusive: edges and corners count as inside; NaN never does.
bool ZelRenderedLayers_isPointInQuad(const ZelPoint2d corners[4], ZelPoint2d point);
/// The layer's drawn corners and centre in the frame `matrix` takes its own coordinates to.
bool ZelRenderedLayers_getTransformedLayer2(ZelRenderedLayers rl, const float *matrix, ZelSceneObject layer, ZelPoint2d *center,
											ZelPoint2d corners[4]);
bool ZelRenderedLayers_isPointInLayerRecursive(ZelRenderedLayers rl, const float *parentMatrix, ZelSceneObject layer, ZelPoint2d point);
/// A group is hit only inside one of its descendants' shapes.
bool ZelRenderedLayers_isPointInLayerId(ZelRenderedLayers rl, uint64_t id, ZelPoint2d point);
bool ZelRenderedLayers_isPointInLayer(ZelRenderedLayers rl, ZelText name, ZelPoint2d point);
void ZelRenderedLayers_getEventsInLayer(ZelRenderedLayers rl, uint64_t id, bool *anyInside, bool *pressedInside, bool *releasedInside,
										bool *clickedInside);

bool ZelRenderedLayers_getInverseTransformedPoint(ZelRenderedLayers rl, ZelList_ZelSceneObject ancestors, ZelSceneObject layer,
												  ZelPoint2d *localPoint, ZelPoint2d point);
/// The point in the frame the layer's own transform is expressed in.
bool ZelRenderedLayers_getInverseTransformedPointLayer(ZelRenderedLayers rl, uint64_t id, ZelPoint2d *localPoint, ZelPoint2d point);
void ZelRenderedLayers_applyTransforms(ZelRenderedLayers rl, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint3d *center,
									   ZelPoint3d *corners, bool includeSelf);
bool ZelRenderedLayers_getTransformedPoint(ZelRenderedLayers rl, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint2d *point,
										   ZelPoint2d localPoint);
bool ZelRenderedLayers_getRect(ZelRenderedLayers rl, ZelSceneObject layer, bool includeChildren, ZelRectangle *rect);
bool ZelRenderedLayers_getTransformedLayer(ZelRenderedLayers rl, ZelList_ZelSceneObject ancestors, ZelSceneObject layer, ZelPoint2d *center,
										   ZelPoint2d corners[4], bool includeChildren);
/// Width and height in scene units; (0, 0) for an empty text and for
/// window-sized text while the window's size is 0.
ZelPoint2d ZelRenderedLayers_getTextSize(ZelRenderedLayers rl, ZelText text, ZelFont font, bool scaleWithScene, float verticalScale, float rotation,
										 float wrapWidth, bool includeTrailingWhiteSpace);

ZelRenderedLayers ZelRenderedLayers_makeFromJson(json_object *json);
json_object *ZelRenderedLayers_getJson(ZelRenderedLayers rl);
char *ZelRenderedLayers_getString(ZelRenderedLayers rl);
char *ZelRenderedLayers_getSummary(ZelRenderedLayers rl);
}
