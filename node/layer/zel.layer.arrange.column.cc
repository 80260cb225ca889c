#include "ZelArrangement.h"
#include "ZelLayerEntries.h"

ZEL_CLASS_DETAILS(zel_layer_arrange_column, "Arrange Layers in Column", "1.1.0", ",\"node\":{\"exampleCompositions\":[]}")

using namespace zel::node::arrange;

extern "C" void *zel_layer_arrange_column__nodeInstanceInit(void)
{
	return newArrangement("zel.layer.arrange.column", __LINE__);
}

// Stacks the layers from the top down, each `spacing` below the one before,
// lined up on their left edges, centres or right edges. A layer's own
// translation stays an offset from its place. The column's bounding box (the
// widest layer by the layers' heights and gaps) has its anchor point at
// `position`.
extern "C" void zel_layer_arrange_column__nodeInstanceEvent(void **slot, ZelList_ZelLayer layers, ZelRenderedLayers renderedLayers, bool,
															ZelHorizontalAlignment horizontalAlignment, ZelAnchor anchor,
															ZelPoint2d position, ZelReal spacing, ZelLayer *arrangedLayer)
{
	float y = 0;
	double maxWidth = 0;
	auto place = [&](const Measured &m) {
		maxWidth = std::fmax(maxWidth, m.w);
		double a = horizontalAlignment == ZelHorizontalAlignment_Left	  ? m.w / 2 - m.cx
				   : horizontalAlignment == ZelHorizontalAlignment_Center ? -m.cx
																		  : -m.w / 2 - m.cx;
		ZelPoint2d moved = ZelPoint2d_make((float)(m.tx + m.tx + a), (float)(m.ty + m.ty + y - m.h / 2 - m.cy));
		y = (float)(y - (m.h + spacing));
		return moved;
	};
	auto shift = [&] {
		double xOffset = horizontalAlignment == ZelHorizontalAlignment_Left	  ? maxWidth / 2
						 : horizontalAlignment == ZelHorizontalAlignment_Center ? 0
																				: -maxWidth / 2;
		ZelHorizontalAlignment anchorHorizontal = ZelAnchor_getHorizontal(anchor);
		double dx = anchorHorizontal == ZelHorizontalAlignment_Left	  ? maxWidth / 2 - xOffset
					: anchorHorizontal == ZelHorizontalAlignment_Center ? -xOffset
																		: -xOffset - maxWidth / 2;
		double total = std::fabs((double)y) - spacing;
		ZelVerticalAlignment anchorVertical = ZelAnchor_getVertical(anchor);
		double dy = anchorVertical == ZelVerticalAlignment_Top ? 0 : anchorVertical == ZelVerticalAlignment_Center ? total / 2 : total;
		return ZelPoint2d_make((float)dx, (float)dy);
	};
	arrangeEvent(slot, layers, renderedLayers, position, place, shift, arrangedLayer);
}

extern "C" void zel_layer_arrange_column__nodeInstanceFini(void **slot)
{
	finishArrangement(slot);
}
