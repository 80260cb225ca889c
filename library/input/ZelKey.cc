/*
 * Maps keys to virtual key codes and back, and names them for display. One row table feeds both
 * the enumeration and a reverse lookup by code, built together on first use. Summaries of
 * layout-dependent keys come from the installed keyboard layout and fall back to the row's name
 * when it gives no visible text. The layout is shared by all callers, guarded by a mutex, and
 * replaceable.
 */
#include "ZelKey.h"

#include "ZelKeyboardLayout.h"
#include "ZelKeyboardLayoutPlatform.h"
#include "ZelList_ZelKey.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{

/// One key: its JSON name and its virtual key code (-1 for any).
struct KeyRow
{
	const char *name;
	int code;
};

/// The keys in value order: 0 any; 1-65 layout-dependent; 66-112
/// layout-independent; 113-117 JIS.
const KeyRow keyRows[ZelKey_Count] = {
	{"any", -1},
	{"A", 0}, {"S", 1}, {"D", 2}, {"F", 3}, {"H", 4}, {"G", 5}, {"Z", 6}, {"X", 7}, {"C", 8}, {"V", 9},
	{"B", 11}, {"Q", 12}, {"W", 13}, {"E", 14}, {"R", 15}, {"Y", 16}, {"T", 17}, {"1", 18}, {"2", 19},
	{"3", 20}, {"4", 21}, {"6", 22}, {"5", 23}, {"Equal", 24}, {"9", 25}, {"7", 26}, {"Minus", 27},
	{"8", 28}, {"0", 29}, {"RightBracket", 30}, {"O", 31}, {"U", 32}, {"LeftBracket", 33}, {"I", 34},
	{"P", 35}, {"L", 37}, {"J", 38}, {"Quote", 39}, {"K", 40}, {"Semicolon", 41}, {"Backslash", 42},
	{"Comma", 43}, {"Slash", 44}, {"N", 45}, {"M", 46}, {"Period", 47}, {"Grave", 50},
	{"KeypadDecimal", 65}, {"KeypadMultiply", 67}, {"KeypadPlus", 69}, {"KeypadClear", 71},
	{"KeypadDivide", 75}, {"KeypadEnter", 76}, {"KeypadMinus", 78}, {"KeypadEquals", 81},
	{"Keypad0", 82}, {"Keypad1", 83}, {"Keypad2", 84}, {"Keypad3", 85}, {"Keypad4", 86},
	{"Keypad5", 87}, {"Keypad6", 88}, {"Keypad7", 89}, {"Keypad8", 91}, {"Keypad9", 92},
	{"Return", 36}, {"Tab", 48}, {"Space", 49}, {"Delete", 51}, {"Escape", 53}, {"Command", 55},
	{"Shift", 56}, {"CapsLock", 57}, {"Option", 58}, {"Control", 59}, {"RightShift", 60},
	{"RightOption", 61}, {"RightControl", 62}, {"Function", 63}, {"F17", 64}, {"VolumeUp", 72},
	{"VolumeDown", 73}, {"Mute", 74}, {"F18", 79}, {"F19", 80}, {"F20", 90}, {"F5", 96}, {"F6", 97},
	{"F7", 98}, {"F3", 99}, {"F8", 100}, {"F9", 101}, {"F11", 103}, {"F13", 105}, {"F16", 106},
	{"F14", 107}, {"F10", 109}, {"F12", 111}, {"F15", 113}, {"Help", 114}, {"Home", 115},
	{"PageUp", 116}, {"ForwardDelete", 117}, {"F4", 118}, {"End", 119}, {"F2", 120},
	{"PageDown", 121}, {"F1", 122}, {"LeftArrow", 123}, {"RightArrow", 124}, {"DownArrow", 125},
	{"UpArrow", 126},
	{"Yen", 93}, {"Underscore", 94}, {"KeypadComma", 95}, {"Eisu", 102}, {"Kana", 104},
};

/// The highest virtual key code that names a key.
constexpr int highestCode = 126;

/// The enumeration table made from the rows (the label is the name; summaries are computed).
struct KeyTable
{
	zel::type::EnumerationValue values[ZelKey_Count];
	// The reverse of keyRows, indexed by code. A row with a code above highestCode would write
	// past the end, so the two must be changed together.
	ZelKey byCode[highestCode + 1];

	KeyTable()
	{
		for (uint32_t key = 0; key < ZelKey_Count; ++key)
			values[key] = {key, keyRows[key].name, keyRows[key].name};
		// Codes without a row, such as 10 and 52, keep this value.
		for (ZelKey &key : byCode)
			key = ZelKey_Any;
		// Starts at 1 because row 0 has code -1, which is no valid index.
		for (uint32_t key = 1; key < ZelKey_Count; ++key)
			byCode[keyRows[key].code] = key;
	}
};

const KeyTable &keyTable()
{
	// Built once on the first call; the language makes that initialization thread-safe.
	static const KeyTable table;
	return table;
}

std::mutex layoutMutex;
/// Until something else is installed: the process's keyboard layout (ZelKeyboardLayoutPlatform.h).
zel::input::KeyboardLayout &installedLayout()
{
	// The default asks for the current layout on each call instead of keeping the one found first.
	// Access the function object only with layoutMutex held.
	static zel::input::KeyboardLayout layout = [](uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState) {
		return zel::keyboard::currentLayout()->characters(code, modifierFlags, deadKeyState);
	};
	return layout;
}

bool isLayoutDependent(ZelKey key)
{
	// Depends on the order of the enumeration: a key inserted into either range becomes
	// layout-dependent.
	return (key >= ZelKey_A && key <= ZelKey_Keypad9) || (key >= ZelKey_Yen && key <= ZelKey_Kana);
}

bool isKeypad(ZelKey key)
{
	// The keypad comma sits among the JIS keys, outside the main keypad range, so it is tested
	// separately.
	return (key >= ZelKey_KeypadDecimal && key <= ZelKey_Keypad9) || key == ZelKey_KeypadComma;
}

char *prefixed(const char *prefix, const char *text)
{
	size_t a = strlen(prefix), b = strlen(text);
	char *result = static_cast<char *>(malloc(a + b + 1));
	memcpy(result, prefix, a);
	// Copying b + 1 bytes brings the terminating zero along. The caller frees the result.
	memcpy(result + a, text, b + 1);
	return result;
}

}

// The summary is left out of the generated functions because ZelKey_getSummary below computes it
// from the layout.
ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(ZelKey, zel::type::Enumeration(keyTable().values, ZelKey_Count, ZelKey_Any,
																	  zel::type::OutOfRange::EmptyText, nullptr, 0))
ZEL_TYPE_MODULE_DETAILS(ZelKey, "Key", "A key of a keyboard.", "[]", "[\"ZelList_ZelKey\"]")

extern "C" char *ZelKey_getSummary(ZelKey key)
{
	// Must come before keyRows is indexed, since the key may be any number.
	if (key >= ZelKey_Count)
		return zel::type::copyText("");
	if (isLayoutDependent(key))
	{
		uint32_t deadKeyState = 0;
		char *characters = ZelKey_getCharactersForMacVirtualKeyCode(static_cast<uint16_t>(keyRows[key].code), 0, &deadKeyState);
		// A single space or control character would be invisible as a label, so it counts as
		// unusable. The cast keeps bytes from 0x80 up from comparing as negative where char is
		// signed.
		bool usable = characters && characters[0] &&
					  !(characters[1] == '\0' && static_cast<unsigned char>(characters[0]) <= 0x20);
		if (usable)
		{
			// The layout's text goes to the caller as it is. For a keypad key it is copied behind
			// the prefix and freed, so "7" becomes "Keypad 7".
			if (!isKeypad(key))
				return characters;
			char *summary = prefixed("Keypad ", characters);
			free(characters);
			return summary;
		}
		free(characters);
		// These three get a readable text in place of their row name; other keys fall through to
		// the name, such as "Keypad7".
		if (key == ZelKey_KeypadClear)
			return zel::type::copyText("Keypad Clear");
		if (key == ZelKey_KeypadEnter)
			return zel::type::copyText("Keypad Enter");
		if (key == ZelKey_KeypadComma)
			return zel::type::copyText("Keypad ,");
	}
	return zel::type::copyText(keyRows[key].name);
}

extern "C" ZelKey ZelKey_makeFromMacVirtualKeyCode(uint16_t code)
{
	// Code 126 is the last valid index; larger codes name no key.
	if (code > highestCode)
		return ZelKey_Any;
	return keyTable().byCode[code];
}

extern "C" bool ZelKey_doesMacVirtualKeyCodeMatch(uint16_t code, ZelKey key)
{
	// The any key matches every code. A code without a key turns into any, so it matches no
	// specific key.
	return key == ZelKey_Any || key == ZelKey_makeFromMacVirtualKeyCode(code);
}

extern "C" char *ZelKey_getCharactersForMacVirtualKeyCode(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState)
{
	zel::input::KeyboardLayout layout;
	{
		// Only the copy is made under the lock. The layout runs after it is released and may
		// therefore install another layout without deadlocking.
		std::lock_guard<std::mutex> lock(layoutMutex);
		layout = installedLayout();
	}
	if (!layout)
		return nullptr;
	// Serves callers that pass no state; a dead key is then forgotten when the call ends.
	uint32_t ownState = 0;
	return layout(code, modifierFlags, deadKeyState ? deadKeyState : &ownState);
}

namespace zel::input
{

int getMacVirtualKeyCode(ZelKey key)
{
	// The any key's own row also holds -1, so it gives the same result as a number out of range.
	return key < ZelKey_Count ? keyRows[key].code : -1;
}

KeyboardLayout setKeyboardLayout(KeyboardLayout layout)
{
	std::lock_guard<std::mutex> lock(layoutMutex);
	// The parameter leaves with the earlier layout. Keep it to restore that layout: an empty
	// function does not bring back the default but makes character lookups return null.
	std::swap(installedLayout(), layout);
	return layout;
}

}
