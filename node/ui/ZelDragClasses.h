#pragma once
/**
 * The file-drag classes: one registers its four drag triggers with the window
 * named by its rendered-layers input (and moves them when another window is
 * named), so that the window fires them as files are dragged onto it; the
 * other splits a drag event into its position and its URLs. Entry points
 * follow the node-class contract (ZelNodeClass.h). The window fires the
 * triggers on the serial queue of its set of drag triggers.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelUiEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelDragEvent.h"
#include "ZelList_ZelText.h"
#include "ZelPoint2d.h"
#include "ZelRenderedLayers.h"

