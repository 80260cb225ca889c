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
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelLayerEntries.h, which includes this header: their code and their callers include that.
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

