#pragma once
/**
 * What the column and row classes share: their instance block (the layer id
 * and their own rendered layers, which keep the last window and root they
 * were told of), the viewport they measure for, and the walk that copies,
 * measures and places each layer before the whole is grouped.
 *
 * Private to the layer classes. Single-threaded per node (the node's lock).
 */

#include "ZelLayerClasses.h"
#include "ZelNodeClass.h"

#include <cmath>

namespace zel::node::arrange
{

struct Arrangement
{
	uint64_t id;
	ZelRenderedLayers renderedLayers; ///< retained by the block
};

inline void *newArrangement(const char *className, unsigned line)
{
	Arrangement *block = newInstanceBlock<Arrangement>(className, line, "instance");
	block->id = ZelSceneObject_getNextId();
	block->renderedLayers = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_retain(block->renderedLayers);
	return block;
}

inline void finishArrangement(void **slot)
{
	Arrangement *block = blockIn<Arrangement>(slot);
	if (!block)
		return;
	ZelRenderedLayers_release(block->renderedLayers);
	block->renderedLayers = nullptr;
}

/// The window size layers are measured for: 0 × 0 at scale 1 until a window is known.
struct Viewport
{
	unsigned long width = 0, height = 0;
	float backingScale = 1;
};

/// Takes in what `renderedLayers` knows and answers the size of the last window seen.
inline Viewport refreshViewport(Arrangement *block, ZelRenderedLayers renderedLayers)
{
	bool changed = false;
	ZelRenderedLayers_update(block->renderedLayers, renderedLayers, &changed);
	Viewport viewport;
	unsigned long width, height;
	float scale;
	if (ZelRenderedLayers_getRenderingDimensions(block->renderedLayers, &width, &height, &scale))
		viewport = {width, height, scale};
	return viewport;
}

/// A layer's measure: its bounding rectangle in its parent's frame and its own translation.
struct Measured
{
	double cx, cy, w, h;
	double tx, ty;
};

/// Copies each layer of `layers` in order, measures the copy for `viewport`
/// and moves it to the translation `place(measured)` answers (x, y; z kept).
/// A copy with nothing to draw measures 0 × 0 and keeps its own translation:
/// it is placed as nothing, and no NaN reaches a transform. Returns the copies
/// (a new list, retained once for the caller).
template <class Place>
ZelList_ZelSceneObject placeEach(ZelList_ZelLayer layers, Viewport viewport, Place place)
{
	ZelList_ZelSceneObject result = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(result);
	uint64_t count = ZelListGetCount_ZelLayer(layers);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelLayer copy = ZelSceneObject_copy(ZelListGetValue_ZelLayer(layers, i));
		ZelRectangle r = ZelLayer_getBoundingRectangle(copy, (int64_t)viewport.width, (int64_t)viewport.height, viewport.backingScale);
		ZelPoint3d t = ZelSceneObject_getTranslation(copy);
		bool hasExtent = !std::isnan(r.center.x) && !std::isnan(r.center.y);
		Measured m{hasExtent ? r.center.x : 0., hasExtent ? r.center.y : 0., r.size.x, r.size.y, t.x, t.y};
		ZelPoint2d moved = place(m);
		if (hasExtent)
			ZelSceneObject_setTranslation(copy, ZelPoint3d_make(moved.x, moved.y, t.z));
		ZelListAppendValue_ZelSceneObject(result, copy);
	}
	return result;
}

/// One event of a column or row: refreshes the block's rendered layers from
/// `renderedLayers`, places each layer by `place` (see placeEach), moves them
/// all by the (dx, dy) that `shift()` answers once they are placed, and
/// writes them as one group at `position` carrying the node's id.
template <class Place, class Shift>
void arrangeEvent(void **slot, ZelList_ZelLayer layers, ZelRenderedLayers renderedLayers, ZelPoint2d position, Place place, Shift shift,
				  ZelLayer *arrangedLayer)
{
	Arrangement *block = blockIn<Arrangement>(slot);
	if (!block)
		return;
	ZelList_ZelSceneObject placed = placeEach(layers, refreshViewport(block, renderedLayers), place);
	ZelPoint2d by = shift();
	uint64_t count = ZelListGetCount_ZelSceneObject(placed);
	for (uint64_t i = 1; i <= count; ++i)
		ZelSceneObject_translate(ZelListGetValue_ZelSceneObject(placed, i), ZelPoint3d_make(by.x, by.y, 0));
	ZelLayer group = ZelLayer_makeGroup(placed, ZelTransform2d_make(position, 0, ZelPoint2d_make(1, 1)));
	ZelLayer_setId(group, block->id);
	ZelList_ZelSceneObject_release(placed);
	*arrangedLayer = group;
}

}
