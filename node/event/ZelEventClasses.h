#pragma once
/**
 * Event classes: pass only the first event, pass an event when a boolean or a
 * text changes, pass a list only when it has items, pass an event on, spin a
 * new event off, fire once at start, fire on every display refresh. Entry
 * points follow the node-class contract (ZelNodeClass.h); instance slots hold
 * counted blocks (the display-refresh class's is the display refresh itself).
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelEventEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"
#include "ZelList_ZelText.h"
#include "ZelReal.h"
#include "ZelText.h"

