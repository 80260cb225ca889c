#pragma once
/**
 * ZelKey: a keyboard key named by its position on the keyboard, and the
 * bridge from virtual key codes.
 *
 * An enumeration of the value-type convention (ZelEnumeration.h) with 118
 * values: 0 is any; 1 to 117 are the keys of the virtual key code table in
 * its documented numbering (1-65 the layout-dependent keys, 66-112 the
 * layout-independent keys, 113-117 the JIS keys), each in ascending code
 * within its group. Default any; a value outside the table writes "" and has
 * an empty summary; no equality or order.
 *
 * The characters a key types come from the keyboard-layout provider
 * (ZelKeyboardLayout.h, by default the X server's current layout), so the
 * summaries of layout-dependent keys follow the user's layout ("a",
 * "Keypad 1"); without a layout they fall back to the JSON names.
 *
 * Everything may run on any thread (the provider decides where it does its work).
 */

#include "ZelEnumeration.h"

#include <cstdint>

typedef uint32_t ZelKey;

enum : uint32_t
{
	ZelKey_Any = 0,
	ZelKey_A = 1,
	ZelKey_KeypadDecimal = 48,
	ZelKey_KeypadClear = 51,
	ZelKey_KeypadEnter = 53,
	ZelKey_Keypad9 = 65,
	ZelKey_Return = 66,
	ZelKey_Space = 68,
	ZelKey_LeftArrow = 109,
	ZelKey_RightArrow = 110,
	ZelKey_DownArrow = 111,
	ZelKey_UpArrow = 112,
	ZelKey_Yen = 113,
	ZelKey_KeypadComma = 115,
	ZelKey_Kana = 117,
	ZelKey_Count = 118, ///< one past the last key
};

ZEL_ENUMERATION_DECLARE(ZelKey)

extern "C" {

/// The key of a virtual key code; codes that name no key (10, 52, 54, 66,
/// 68, 70, 77, 108, 110, 112 and above 126) give any.
ZelKey ZelKey_makeFromMacVirtualKeyCode(uint16_t code);
/// True when `key` is any or the key of `code`.
bool ZelKey_doesMacVirtualKeyCodeMatch(uint16_t code, ZelKey key);
/// The characters the current keyboard layout types for the key of `code`
/// going down with `modifierFlags` held (ZelModifierKey.h), as a malloc'ed
/// UTF-8 text, or NULL when there is no layout. `deadKeyState` is the
/// caller's, kept between calls: a dead key gives "" and sets it.
char *ZelKey_getCharactersForMacVirtualKeyCode(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState);

}

namespace zel::input
{
/// The virtual key code of `key`, or -1 for any and values outside the table.
int getMacVirtualKeyCode(ZelKey key);
}
