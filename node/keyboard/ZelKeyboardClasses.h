#pragma once
/**
 * The keyboard-button class: fires pressed and released for one key in the
 * window named by its rendered-layers input. The listener starts at trigger
 * start, restarts only when the window or a filter input really changed, and
 * never restarts after trigger stop. Entry points follow the node-class
 * contract (ZelNodeClass.h); the slot holds a counted block. Triggers are
 * called on the main thread.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelKeyboardEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"
#include "ZelKey.h"
#include "ZelModifierKey.h"
#include "ZelRenderedLayers.h"

