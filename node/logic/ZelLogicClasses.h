#pragma once
/**
 * Logic classes: whether every boolean of a list is true, and a switch turned
 * by three events. Entry points follow the node-class contract
 * (ZelNodeClass.h); the switch keeps its state in a counted block.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelLogicEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"

