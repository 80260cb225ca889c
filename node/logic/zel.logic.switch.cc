/*
 * Keeps one boolean per node instance, changes it on toggle, on and off events, and writes it out
 * on each event.
 */
#include "ZelLogicEntries.h"
#include "ZelNodeClass.h"

ZEL_CLASS_DETAILS(zel_logic_switch, "Switch", "1.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct Switch
{
	ZelBoolean state;
};
}

extern "C" void *zel_logic_switch__nodeInstanceInit(void)
{
	return zel::node::newInstanceBlock<Switch>("zel.logic.switch", 22, "state");
}

extern "C" void zel_logic_switch__nodeInstanceEvent(void **slot, bool toggle, bool turnOn, bool turnOff, ZelBoolean *value)
{
	Switch *block = zel::node::blockIn<Switch>(slot);
	if (!block)
		return;
	// The order decides when events coincide: from 0, toggle with turnOn gives 1, and turnOff,
	// applied last, wins over both.
	if (toggle)
		block->state = block->state ? 0 : 1;
	if (turnOn)
		block->state = 1;
	if (turnOff)
		block->state = 0;
	*value = block->state;
}

extern "C" void zel_logic_switch__nodeInstanceFini(void **)
{
}
