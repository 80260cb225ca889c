#include "ZelLayerEntries.h"
#include "ZelNodeClass.h"

#include <cmath>

ZEL_CLASS_DETAILS(zel_layer_arrange_grid, "Arrange Layers in Grid", "1.1.0", ",\"node\":{\"exampleCompositions\":[]}")

extern "C" uint64_t zel_layer_arrange_grid__nodeInstanceInit(void)
{
	return ZelSceneObject_getNextId();
}

namespace
{
/// Scales `layer` evenly so that it touches its cell's sides in the direction
/// in which it is relatively wider. A layer that measures 0 (or nothing) in
/// either direction is left as it is: its scale would not be a number.
void scaleToCell(ZelLayer layer, double cellWidth, double cellHeight)
{
	ZelRectangle r = ZelLayer_getBoundingRectangle(layer, -1, -1, 1);
	double w = r.size.x, h = r.size.y;
	if (!(w > 0) || !(h > 0))
		return;
	double k = w / h > cellWidth / cellHeight ? cellWidth / w : cellHeight / h;
	if (!std::isfinite(k))
		return;
	ZelSceneObject_scale(layer, ZelPoint3d_make((float)k, (float)k, (float)k));
}
}

// Fills the cells of the rectangle row by row from the top left, one layer a
// cell, each centred on its cell (its own translation kept as an offset);
// layers beyond the last cell are dropped. The grid has its anchor point at
// the rectangle's centre.
extern "C" void zel_layer_arrange_grid__nodeInstanceEvent(uint64_t *slot, ZelList_ZelLayer layers, ZelBoolean scaleToFit, ZelAnchor anchor,
														  ZelPoint2d center, ZelReal width, ZelInteger columns, ZelReal height, ZelInteger rows,
														  ZelLayer *griddedLayer)
{
	ZelList_ZelSceneObject placed = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(placed);
	uint64_t count = ZelListGetCount_ZelLayer(layers);
	double cellWidth = width / (double)columns, cellHeight = height / (double)rows;
	bool more = rows > 0 && columns > 0;
	uint64_t next = 1;
	for (ZelInteger r = 0; more && r < rows; ++r)
	{
		double cellY = center.y + height / 2 - cellHeight * ((double)r + 0.5);
		for (ZelInteger c = 0; more && c < columns; ++c)
		{
			double cellX = center.x - width / 2 + cellWidth * ((double)c + 0.5);
			ZelLayer copy = ZelSceneObject_copy(ZelListGetValue_ZelLayer(layers, next));
			if (scaleToFit)
				scaleToCell(copy, cellWidth, cellHeight);
			ZelSceneObject_translate(copy, ZelPoint3d_make((float)cellX, (float)cellY, 0));
			ZelListAppendValue_ZelSceneObject(placed, copy);
			more = ++next <= count;
		}
	}
	ZelLayer group = ZelLayer_makeGroup(placed, ZelTransform2d_makeIdentity());
	ZelList_ZelSceneObject_release(placed);
	group = ZelLayer_setAnchor(group, anchor, -1, -1, -1);
	ZelLayer_setId(group, *slot);
	*griddedLayer = group;
}
