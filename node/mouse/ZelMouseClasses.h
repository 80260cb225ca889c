#pragma once
/**
 * The mouse-button class: fires pressed, forcePressed, pressureChanged and
 * released for one button in the window named by its rendered-layers input.
 * The listeners start at trigger start, restart only when the window or a
 * filter input really changed, and never restart after trigger stop. Entry
 * points follow the node-class contract (ZelNodeClass.h); the slot holds a
 * counted block. Triggers are called on the main thread.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelMouseEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelModifierKey.h"
#include "ZelMouseButton.h"
#include "ZelPoint2d.h"
#include "ZelReal.h"
#include "ZelRenderedLayers.h"

