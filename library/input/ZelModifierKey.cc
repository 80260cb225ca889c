#include "ZelModifierKey.h"

#include "ZelList_ZelModifierKey.h"

namespace
{
const zel::type::EnumerationValue modifierKeys[] = {
	{ZelModifierKey_None, "none", "None"},
	{ZelModifierKey_Shift, "shift", "Shift"},
	{ZelModifierKey_Control, "control", "Control"},
	{ZelModifierKey_Option, "option", "Option"},
	{ZelModifierKey_Command, "command", "Command"},
	{ZelModifierKey_Any, "any", "Any"},
};
const uint32_t allowedOrder[] = {ZelModifierKey_Any, ZelModifierKey_Command, ZelModifierKey_Option,
								 ZelModifierKey_Control, ZelModifierKey_Shift, ZelModifierKey_None};
}

ZEL_ENUMERATION_DEFINE(ZelModifierKey, zel::type::Enumeration(modifierKeys, ZelModifierKey_Any,
															  zel::type::OutOfRange::EmptyText, allowedOrder))
ZEL_TYPE_MODULE_DETAILS(ZelModifierKey, "Modifier Key", "A modifier key of a keyboard.", "[]", "[\"ZelList_ZelModifierKey\"]")

extern "C" bool ZelModifierKey_doMacEventFlagsMatch(uint64_t flags, ZelModifierKey modifierKey)
{
	const uint64_t modifiers = ZelModifierFlag_Shift | ZelModifierFlag_Control | ZelModifierFlag_Option | ZelModifierFlag_Command;
	switch (modifierKey)
	{
	case ZelModifierKey_None:
		return (flags & modifiers) == 0;
	case ZelModifierKey_Shift:
		return flags & ZelModifierFlag_Shift;
	case ZelModifierKey_Control:
		return flags & ZelModifierFlag_Control;
	case ZelModifierKey_Option:
		return flags & ZelModifierFlag_Option;
	case ZelModifierKey_Command:
		return flags & ZelModifierFlag_Command;
	case ZelModifierKey_Any:
		return true;
	}
	return false;
}
