#pragma once
/**
 * The keyboard-layout provider: the characters a key types under the user's
 * layout, used by key summaries and by typing.
 *
 * Until another is installed, the provider is the process's keyboard layout
 * (ZelKeyboardLayoutPlatform.h: the X server's current layout, dead keys
 * included, or none without a display). Tests install the US layout below or
 * their own. Without a provider (an empty one installed)
 * ZelKey_getCharactersForMacVirtualKeyCode gives NULL.
 *
 * A provider is called on the caller's thread (any thread); one that needs
 * the main thread gets there itself. It returns a malloc'ed UTF-8 text or
 * NULL; `deadKeyState` is the caller's state, which the provider may read
 * and write. setKeyboardLayout may be called at any time from any thread.
 */

#include <cstdint>
#include <functional>

namespace zel::input
{

using KeyboardLayout = std::function<char *(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState)>;

/// Installs `layout` (empty: none) and returns the one installed before.
KeyboardLayout setKeyboardLayout(KeyboardLayout layout);

/// The US layout as a provider, with the platform's modifier quirks: Shift
/// gives the shifted character, Command with a letter the matching control
/// character (Command+A gives U+0001), Control with a letter the capital
/// letter. Keypad keys type their symbols (keypad Enter U+0003, keypad Clear
/// U+001B), Return U+000D, Tab U+0009, Space U+0020, Delete U+0008, Escape U+001B;
/// other layout-independent keys give "". No dead keys.
char *usKeyboardLayout(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState);

}
