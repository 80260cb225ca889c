#pragma once
/**
 * Keyboard layouts: the characters a key types under the user's layout, with
 * the modifiers held and dead keys, for keys named by their virtual key code
 * (their position on the keyboard, in the documented numbering).
 *
 * Three implementations: the X server's current layout (XKB through
 * xkbcommon, on a connection of its own, following the server as its layout
 * or its active group changes), a layout given by its XKB names (for tests
 * and headless runs), and the null one (no layout: every answer is NULL).
 * The process's layout is chosen once, on first use: the X server's when a
 * display can be opened, otherwise the null one; a test may install another
 * with setLayout.
 *
 * What a key types follows the platform's own translation quirk, as the
 * modifier flags (Shift 0x20000, Control 0x40000, Option 0x80000, Command
 * 0x100000; Caps Lock 0x10000 is not looked at) are handed to the layout:
 * Shift is Shift; Option is the layout's third level (AltGr); Command stands
 * in the place of Control, so Command with a letter types its control
 * character (Command+A gives U+0001); Control stands in the place of Caps
 * Lock, so Control with a letter types the capital letter. The keypad types
 * its digits (Num Lock counts as on).
 *
 * Dead keys: a dead key types nothing and leaves its keysym in the caller's
 * state (up to three in a row); the next key types what the locale's compose
 * table makes of them (dead acute, then e: "é"), or the dead keys' own
 * spacing forms followed by the key's characters when they make nothing
 * together. The state is 0 when nothing waits.
 *
 * Threads: every function may be called from any thread; a layout serialises
 * its own work. Failure: a layout that can't be read gives NULL from the
 * makers (with the reason); an X connection that breaks later leaves the
 * layout as it was last read.
 */

#include <cstdint>
#include <memory>
#include <string>

namespace zel::keyboard
{

class Layout
{
public:
	virtual ~Layout() = default;
	/// The characters the key at virtual key code `code` types going down
	/// with `modifierFlags` held, as a malloc'ed UTF-8 text ("" for a key the
	/// layout has nothing for), or NULL when there is no layout at all.
	/// `deadKeyState` (not NULL) is the caller's, kept between calls.
	virtual char *characters(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState) = 0;
};

/// The X server's current layout on display `displayName` (NULL: $DISPLAY);
/// NULL, with `why` set, when it can't be read.
std::unique_ptr<Layout> makeX11Layout(const char *displayName, std::string *why);
/// The layout of XKB names (layout "de", variant "nodeadkeys", options),
/// with the evdev rules and the pc105 model; NULL, with `why` set, when XKB
/// can't make it. `locale` picks the compose table of dead keys ("" for the
/// user's: LC_ALL, LC_CTYPE, LANG, with en_US.UTF-8 for an unset, C or POSIX one).
std::unique_ptr<Layout> makeLayoutFromNames(const std::string &layout, const std::string &variant, const std::string &options,
	const std::string &locale, std::string *why);
/// The null layout.
std::unique_ptr<Layout> makeNullLayout(void);

/// The process's layout (chosen on first use, see above).
std::shared_ptr<Layout> currentLayout(void);
/// Installs `layout` as the process's (NULL: choose again on next use); returns the one before.
std::shared_ptr<Layout> setLayout(std::shared_ptr<Layout> layout);

}
