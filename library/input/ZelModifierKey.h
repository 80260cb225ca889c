#pragma once
/**
 * ZelModifierKey: one modifier key, none or any. An enumeration of the
 * value-type convention (ZelEnumeration.h); default any; a value outside the
 * table writes "" and has an empty summary; no equality or order. The values
 * 2, 4, 8 and 16 also serve as bits of a set of modifiers (6 is Shift with
 * Control), which has no JSON string of its own.
 *
 * Event modifier flags are the platform's flag word: Shift 0x20000, Control
 * 0x40000, Option 0x80000, Command 0x100000 (on Linux: Shift, Super, Alt and
 * Ctrl); other bits (Caps Lock 0x10000, Function 0x800000) are never looked at.
 */

#include "ZelEnumeration.h"

#include <cstdint>

enum ZelModifierKey : uint32_t
{
	ZelModifierKey_None = 0,        ///< "none", "None"
	ZelModifierKey_Shift = 2,       ///< "shift", "Shift"
	ZelModifierKey_Control = 4,     ///< "control", "Control"
	ZelModifierKey_Option = 8,      ///< "option", "Option"
	ZelModifierKey_Command = 16,    ///< "command", "Command"
	ZelModifierKey_Any = 0xFFFF,    ///< "any", "Any"
};

/// The event flag bits of the four modifiers.
enum ZelModifierFlag : uint64_t
{
	ZelModifierFlag_CapsLock = 0x10000,
	ZelModifierFlag_Shift = 0x20000,
	ZelModifierFlag_Control = 0x40000,
	ZelModifierFlag_Option = 0x80000,
	ZelModifierFlag_Command = 0x100000,
	ZelModifierFlag_Function = 0x800000,
};

ZEL_ENUMERATION_DECLARE(ZelModifierKey)

/// Whether event modifier flags satisfy `modifierKey`: none needs the four
/// modifier bits clear; a single modifier needs its bit, whatever else is
/// held; any always holds; any other value never does.
extern "C" bool ZelModifierKey_doMacEventFlagsMatch(uint64_t flags, ZelModifierKey modifierKey);
