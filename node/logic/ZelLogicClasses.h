#pragma once
/**
 * Logic classes: whether every boolean of a list is true, and a switch turned
 * by three events. Entry points follow the node-class contract
 * (ZelNodeClass.h); the switch keeps its state in a counted block.
 */

#include "ZelBoolean.h"

extern "C" {

void zel_logic_areAllTrue__nodeEvent(ZelList_ZelBoolean values, ZelBoolean *allTrue);

void *zel_logic_switch__nodeInstanceInit(void);
void zel_logic_switch__nodeInstanceEvent(void **slot, bool toggle, bool turnOn, bool turnOff, ZelBoolean *value);
void zel_logic_switch__nodeInstanceFini(void **slot);

}
