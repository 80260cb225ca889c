#pragma once
/**
 * Layer classes: the makers of one rectangle, image or text layer, and the
 * arrangements of a list of layers in a column, a row or a grid. Every class
 * takes one scene-object id when its node is created and gives it to each
 * layer it outputs, so hit tests and widgets find that layer again from event
 * to event.
 *
 * Instance data: the makers and the grid keep the id itself in their slot;
 * column and row keep a counted block (the id and their own rendered layers,
 * which remember the last window they were told of), released by their fini.
 *
 * Entry points follow the node-class contract (ZelNodeClass.h): inputs are
 * lent, input layers are copied and never changed, the output layer is new
 * and unretained. Nothing is logged; a missing image gives no layer, and a
 * list element that is no layer is placed as nothing.
 */

#include "ZelAnchor.h"
#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelFont.h"
#include "ZelImage.h"
#include "ZelInteger.h"
#include "ZelLayer.h"
#include "ZelList_ZelLayer.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelRenderedLayers.h"
#include "ZelText.h"

#include <cstdint>

extern "C" {

uint64_t zel_layer_make_rect__nodeInstanceInit(void);
void zel_layer_make_rect__nodeInstanceEvent(uint64_t *slot, ZelColor color, ZelAnchor anchor, ZelPoint2d center, ZelReal rotation,
											ZelReal width, ZelReal height, ZelReal sharpness, ZelReal roundness, ZelReal opacity,
											ZelLayer *layer);

uint64_t zel_layer_make_scaled__nodeInstanceInit(void);
void zel_layer_make_scaled__nodeInstanceEvent(uint64_t *slot, ZelImage image, ZelAnchor anchor, ZelPoint2d center, ZelReal rotation,
											  ZelReal width, ZelOrientation fixed, ZelReal opacity, ZelLayer *layer);

uint64_t zel_layer_make_text2__nodeInstanceInit(void);
void zel_layer_make_text2__nodeInstanceEvent(uint64_t *slot, ZelText text, ZelFont font, ZelAnchor anchor, ZelPoint2d center,
											 ZelReal rotation, ZelReal wrapWidth, ZelReal opacity, ZelLayer *layer);

void *zel_layer_arrange_column__nodeInstanceInit(void);
void zel_layer_arrange_column__nodeInstanceEvent(void **slot, ZelList_ZelLayer layers, ZelRenderedLayers renderedLayers,
												 bool renderedLayersEvent, ZelHorizontalAlignment horizontalAlignment, ZelAnchor anchor,
												 ZelPoint2d position, ZelReal spacing, ZelLayer *arrangedLayer);
void zel_layer_arrange_column__nodeInstanceFini(void **slot);

void *zel_layer_arrange_row__nodeInstanceInit(void);
void zel_layer_arrange_row__nodeInstanceEvent(void **slot, ZelList_ZelLayer layers, ZelRenderedLayers renderedLayers,
											  bool renderedLayersEvent, ZelVerticalAlignment verticalAlignment, ZelAnchor anchor,
											  ZelPoint2d position, ZelReal spacing, ZelLayer *arrangedLayer);
void zel_layer_arrange_row__nodeInstanceFini(void **slot);

uint64_t zel_layer_arrange_grid__nodeInstanceInit(void);
void zel_layer_arrange_grid__nodeInstanceEvent(uint64_t *slot, ZelList_ZelLayer layers, ZelBoolean scaleToFit, ZelAnchor anchor,
											   ZelPoint2d center, ZelReal width, ZelInteger columns, ZelReal height, ZelInteger rows,
											   ZelLayer *griddedLayer);

}
