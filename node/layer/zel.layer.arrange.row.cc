#include "ZelArrangement.h"
#include "ZelLayerEntries.h"

ZEL_CLASS_DETAILS(zel_layer_arrange_row, "Arrange Layers in Row", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

using namespace zel::node::arrange;

extern "C" void *zel_layer_arrange_row__nodeInstanceInit(void)
{
	return newArrangement("zel.layer.arrange.row", __LINE__);
}

// Places the layers from left to right, each `spacing` after the one before,
// lined up on their top edges, centres or bottom edges. A layer's own
// translation stays an offset from its place. The row's bounding box (the
// layers' widths and gaps by the tallest layer) has its anchor point at
// `position`.
extern "C" void zel_layer_arrange_row__nodeInstanceEvent(void **slot, ZelList_ZelLayer layers, ZelRenderedLayers renderedLayers, bool,
														 ZelVerticalAlignment verticalAlignment, ZelAnchor anchor, ZelPoint2d position,
														 ZelReal spacing, ZelLayer *arrangedLayer)
{
	float x = 0;
	double maxHeight = 0;
	auto place = [&](const Measured &m) {
		double b = verticalAlignment == ZelVerticalAlignment_Top	? -m.cy - m.h / 2
				   : verticalAlignment == ZelVerticalAlignment_Center ? -m.cy
																	  : -m.cy + m.h / 2;
		ZelPoint2d moved = ZelPoint2d_make((float)(m.tx + m.tx + x + m.w / 2 - m.cx), (float)(m.ty + m.ty + b));
		maxHeight = std::fmax(maxHeight, m.h);
		x = (float)(x + (m.w + spacing));
		return moved;
	};
	auto shift = [&] {
		ZelHorizontalAlignment anchorHorizontal = ZelAnchor_getHorizontal(anchor);
		double total = anchorHorizontal == ZelHorizontalAlignment_Left ? 0 : x - spacing;
		double dx = -(anchorHorizontal == ZelHorizontalAlignment_Center ? total / 2 : total);
		double yOffset = verticalAlignment == ZelVerticalAlignment_Center ? 0
						 : verticalAlignment == ZelVerticalAlignment_Top  ? -maxHeight / 2
																		  : maxHeight / 2;
		ZelVerticalAlignment anchorVertical = ZelAnchor_getVertical(anchor);
		double dy = anchorVertical == ZelVerticalAlignment_Center ? -yOffset
					: anchorVertical == ZelVerticalAlignment_Top  ? -yOffset - maxHeight / 2
																  : -yOffset + maxHeight / 2;
		return ZelPoint2d_make((float)dx, (float)dy);
	};
	arrangeEvent(slot, layers, renderedLayers, position, place, shift, arrangedLayer);
}

extern "C" void zel_layer_arrange_row__nodeInstanceFini(void **slot)
{
	finishArrangement(slot);
}
