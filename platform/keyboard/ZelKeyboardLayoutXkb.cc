// Keyboard layouts through xkbcommon: a keymap by XKB names, or the X
// server's current one (xkbcommon's X11 part, on an XCB connection of our
// own), with the locale's compose table for dead keys.

#include "ZelKeyboardLayoutPlatform.h"

#include "ZelModuleLog.h"

#include <xcb/xcb.h>
// The XKB header names a field with a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace zel::keyboard
{

namespace
{

// The platform's modifier flags.
constexpr uint64_t shiftFlag = 0x20000, controlFlag = 0x40000, optionFlag = 0x80000, commandFlag = 0x100000;

/// Where each layout-dependent key (and the keys that type control
/// characters) sits, by its XKB key name: virtual key codes name positions
/// on the keyboard, as XKB names do.
const struct
{
	uint16_t code;
	const char *name;
} keyNames[] = {
	{0, "AC01"}, {1, "AC02"}, {2, "AC03"}, {3, "AC04"}, {4, "AC06"}, {5, "AC05"}, {6, "AB01"}, {7, "AB02"},
	{8, "AB03"}, {9, "AB04"}, {10, "LSGT"}, {11, "AB05"}, {12, "AD01"}, {13, "AD02"}, {14, "AD03"}, {15, "AD04"},
	{16, "AD06"}, {17, "AD05"}, {18, "AE01"}, {19, "AE02"}, {20, "AE03"}, {21, "AE04"}, {22, "AE06"}, {23, "AE05"},
	{24, "AE12"}, {25, "AE09"}, {26, "AE07"}, {27, "AE11"}, {28, "AE08"}, {29, "AE10"}, {30, "AD12"}, {31, "AD09"},
	{32, "AD07"}, {33, "AD11"}, {34, "AD08"}, {35, "AD10"}, {36, "RTRN"}, {37, "AC09"}, {38, "AC07"}, {39, "AC11"},
	{40, "AC08"}, {41, "AC10"}, {42, "BKSL"}, {43, "AB08"}, {44, "AB10"}, {45, "AB06"}, {46, "AB07"}, {47, "AB09"},
	{48, "TAB"}, {49, "SPCE"}, {50, "TLDE"}, {51, "BKSP"}, {53, "ESC"}, {65, "KPDL"}, {67, "KPMU"}, {69, "KPAD"},
	{71, "NMLK"}, {75, "KPDV"}, {76, "KPEN"}, {78, "KPSU"}, {81, "KPEQ"}, {82, "KP0"}, {83, "KP1"}, {84, "KP2"},
	{85, "KP3"}, {86, "KP4"}, {87, "KP5"}, {88, "KP6"}, {89, "KP7"}, {91, "KP8"}, {92, "KP9"}, {93, "AE13"},
	{94, "AB11"}, {95, "KPPT"}, {102, "MUHE"}, {104, "HENK"},
};
constexpr uint16_t highestCode = 127;

/// The dead keysyms, and how one waits in a byte of the caller's state.
constexpr xkb_keysym_t firstDeadKey = XKB_KEY_dead_grave, lastDeadKey = XKB_KEY_dead_longsolidusoverlay;
constexpr size_t longestDeadRun = 3;
bool isDeadKey(xkb_keysym_t keysym)
{
	return keysym >= firstDeadKey && keysym <= lastDeadKey;
}
std::vector<xkb_keysym_t> decodeDeadKeys(uint32_t state)
{
	std::vector<xkb_keysym_t> keys;
	for (size_t i = 0; i < longestDeadRun && (state >> (8 * i)) & 0xFF; ++i)
		keys.push_back(0xFE00 | ((state >> (8 * i)) & 0xFF));
	return keys;
}
uint32_t encodeDeadKeys(const std::vector<xkb_keysym_t> &keys)
{
	uint32_t state = 0;
	for (size_t i = 0; i < keys.size() && i < longestDeadRun; ++i)
		state |= (keys[i] & 0xFF) << (8 * i);
	return state;
}

char *copy(const std::string &text)
{
	char *made = static_cast<char *>(malloc(text.size() + 1));
	memcpy(made, text.c_str(), text.size() + 1);
	return made;
}

/// The user's locale for the compose table: en_US.UTF-8 stands in for an unset, C or POSIX one.
std::string composeLocale(const std::string &given)
{
	std::string locale = given;
	for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"})
		if (const char *value = getenv(variable); locale.empty() && value && *value)
			locale = value;
	if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
		locale = "en_US.UTF-8";
	return locale;
}

struct Free
{
	void operator()(xkb_context *p) const { xkb_context_unref(p); }
	void operator()(xkb_keymap *p) const { xkb_keymap_unref(p); }
	void operator()(xkb_state *p) const { xkb_state_unref(p); }
	void operator()(xkb_compose_table *p) const { xkb_compose_table_unref(p); }
	void operator()(xkb_compose_state *p) const { xkb_compose_state_unref(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

/// What a keymap types: keys by virtual key code, the modifiers the flags stand for, dead keys.
class Translator
{
public:
	Translator(Owned<xkb_context> context, const std::string &locale) : context(std::move(context))
	{
		std::string name = composeLocale(locale);
		compose.reset(xkb_compose_table_new_from_locale(this->context.get(), name.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS));
		if (!compose)
			ZEL_LOG_WARNING("No compose table for the locale \"%s\": dead keys type nothing.", name.c_str());
	}

	xkb_context *getContext(void) { return context.get(); }

	void setKeymap(Owned<xkb_keymap> newKeymap)
	{
		keymap = std::move(newKeymap);
		for (xkb_keycode_t &keycode : keycodes)
			keycode = XKB_KEYCODE_INVALID;
		for (const auto &key : keyNames)
			keycodes[key.code] = xkb_keymap_key_by_name(keymap.get(), key.name);
		shift = mask({XKB_MOD_NAME_SHIFT});
		lock = mask({XKB_MOD_NAME_CAPS});
		control = mask({XKB_MOD_NAME_CTRL});
		levelThree = mask({"LevelThree", "Mod5"});
		numLock = mask({"NumLock", XKB_MOD_NAME_NUM});
	}

	char *characters(uint16_t code, uint64_t flags, xkb_layout_index_t group, uint32_t *deadKeyState)
	{
		xkb_keycode_t keycode = code <= highestCode ? keycodes[code] : XKB_KEYCODE_INVALID;
		if (!keymap || keycode == XKB_KEYCODE_INVALID)
			return copy("");
		Owned<xkb_state> state(xkb_state_new(keymap.get()));
		if (!state)
			return copy("");
		xkb_mod_mask_t depressed = ((flags & shiftFlag) ? shift : 0) | ((flags & controlFlag) ? lock : 0) |
								   ((flags & commandFlag) ? control : 0) | ((flags & optionFlag) ? levelThree : 0);
		xkb_state_update_mask(state.get(), depressed, 0, numLock, 0, 0, group);
		xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), keycode);
		char own[64] = {};
		xkb_state_key_get_utf8(state.get(), keycode, own, sizeof own);
		// X names Shift+Tab apart, and gives it no text: it types a tab all the same.
		if (keysym == XKB_KEY_ISO_Left_Tab)
			strcpy(own, "\t");
		return copy(withDeadKeys(keysym, own, deadKeyState));
	}

private:
	xkb_mod_mask_t mask(std::initializer_list<const char *> names)
	{
		for (const char *name : names)
			if (xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), name); index != XKB_MOD_INVALID && index < 32)
				return xkb_mod_mask_t(1) << index;
		return 0;
	}

	/// Feeds `keysyms` to a fresh compose state: its status, and in `composed` what a finished sequence types.
	xkb_compose_status feed(const std::vector<xkb_keysym_t> &keysyms, std::string *composed)
	{
		Owned<xkb_compose_state> state(xkb_compose_state_new(compose.get(), XKB_COMPOSE_STATE_NO_FLAGS));
		if (!state)
			return XKB_COMPOSE_NOTHING;
		for (xkb_keysym_t keysym : keysyms)
			xkb_compose_state_feed(state.get(), keysym);
		xkb_compose_status status = xkb_compose_state_get_status(state.get());
		if (status == XKB_COMPOSE_COMPOSED && composed)
		{
			char text[64] = {};
			xkb_compose_state_get_utf8(state.get(), text, sizeof text);
			*composed = text;
		}
		return status;
	}

	std::string withDeadKeys(xkb_keysym_t keysym, const std::string &own, uint32_t *deadKeyState)
	{
		std::vector<xkb_keysym_t> waiting = decodeDeadKeys(*deadKeyState);
		*deadKeyState = 0;
		if (!compose)
			return isDeadKey(keysym) ? "" : own;
		std::vector<xkb_keysym_t> sequence = waiting;
		sequence.push_back(keysym);
		std::string composed;
		xkb_compose_status status = feed(sequence, &composed);
		if (status == XKB_COMPOSE_COMPOSED)
			return composed;
		bool allDead = true;
		for (xkb_keysym_t key : sequence)
			allDead = allDead && isDeadKey(key);
		if (status == XKB_COMPOSE_COMPOSING && allDead && sequence.size() <= longestDeadRun)
		{
			*deadKeyState = encodeDeadKeys(sequence);
			return "";
		}
		// Nothing comes of them together: the waiting dead keys type their
		// spacing forms, and the key types its own or waits in its turn.
		std::string typed;
		for (xkb_keysym_t dead : waiting)
		{
			std::string spacing;
			if (feed({dead, XKB_KEY_space}, &spacing) == XKB_COMPOSE_COMPOSED)
				typed += spacing;
		}
		if (isDeadKey(keysym) && feed({keysym}, nullptr) == XKB_COMPOSE_COMPOSING)
			*deadKeyState = encodeDeadKeys({keysym});
		else
			typed += own;
		return typed;
	}

	Owned<xkb_context> context;
	Owned<xkb_compose_table> compose;
	Owned<xkb_keymap> keymap;
	xkb_keycode_t keycodes[highestCode + 1] = {};
	xkb_mod_mask_t shift = 0, lock = 0, control = 0, levelThree = 0, numLock = 0;
};

Owned<xkb_context> makeContext(std::string *why)
{
	Owned<xkb_context> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
	if (!context && why)
		*why = "xkbcommon can't start";
	return context;
}

/// A layout of names: one keymap, group 0.
class NamedLayout : public Layout
{
public:
	explicit NamedLayout(Translator translator) : translator(std::move(translator)) {}
	char *characters(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState) override
	{
		std::lock_guard<std::mutex> lock(mutex);
		return translator.characters(code, modifierFlags, 0, deadKeyState);
	}

private:
	std::mutex mutex;
	Translator translator;
};

/// The X server's layout: the core keyboard's keymap and active group, read
/// again when the server says they changed (its notices are read at each call).
class X11Layout : public Layout
{
public:
	X11Layout(xcb_connection_t *connection, int32_t device, uint8_t firstEvent, Translator translator)
		: connection(connection), device(device), firstEvent(firstEvent), translator(std::move(translator))
	{
	}
	~X11Layout() override { xcb_disconnect(connection); }

	/// Reads the keymap and the group; false when the server gives none.
	bool load(void)
	{
		Owned<xkb_keymap> keymap(xkb_x11_keymap_new_from_device(translator.getContext(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
		if (!keymap)
			return false;
		if (Owned<xkb_state> state{xkb_x11_state_new_from_device(keymap.get(), connection, device)})
			group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
		translator.setKeymap(std::move(keymap));
		return true;
	}

	char *characters(uint16_t code, uint64_t modifierFlags, uint32_t *deadKeyState) override
	{
		std::lock_guard<std::mutex> lock(mutex);
		bool reload = false;
		while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
		{
			if ((event->response_type & 0x7F) == firstEvent)
			{
				// Every XKB event carries its kind in the byte after the type.
				uint8_t kind = reinterpret_cast<const uint8_t *>(event)[1];
				if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY)
					reload = true;
				else if (kind == XCB_XKB_STATE_NOTIFY)
					group = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event)->group;
			}
			free(event);
		}
		if (reload && !load())
			ZEL_LOG_ERROR("The X server's new keyboard layout can't be read; keys type as before.");
		return translator.characters(code, modifierFlags, group, deadKeyState);
	}

private:
	std::mutex mutex;
	xcb_connection_t *connection;
	int32_t device;
	uint8_t firstEvent;
	Translator translator;
	xkb_layout_index_t group = 0;
};

}

std::unique_ptr<Layout> makeLayoutFromNames(const std::string &layout, const std::string &variant, const std::string &options,
	const std::string &locale, std::string *why)
{
	Owned<xkb_context> context = makeContext(why);
	if (!context)
		return nullptr;
	xkb_rule_names names = {"evdev", "pc105", layout.c_str(), variant.c_str(), options.empty() ? nullptr : options.c_str()};
	Owned<xkb_keymap> keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
	if (!keymap)
	{
		if (why)
			*why = "XKB has no layout \"" + layout + "\"" + (variant.empty() ? "" : " (" + variant + ")");
		return nullptr;
	}
	Translator translator(std::move(context), locale);
	translator.setKeymap(std::move(keymap));
	return std::make_unique<NamedLayout>(std::move(translator));
}

std::unique_ptr<Layout> makeX11Layout(const char *displayName, std::string *why)
{
	Owned<xkb_context> context = makeContext(why);
	if (!context)
		return nullptr;
	xcb_connection_t *connection = xcb_connect(displayName, nullptr);
	auto fail = [&](const char *reason) -> std::unique_ptr<Layout> {
		xcb_disconnect(connection);
		if (why)
			*why = reason;
		return nullptr;
	};
	if (xcb_connection_has_error(connection))
		return fail("no connection to the X display");
	uint8_t firstEvent = 0;
	if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
			XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr))
		return fail("the X server has no keyboard extension (XKB)");
	int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
	if (device < 0)
		return fail("the X server names no core keyboard");
	// Notices of a new keyboard or keymap (all of their kinds), and of the active group only.
	const uint16_t groupParts = XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
								XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
	xcb_xkb_select_events_details_t details = {};
	details.affectState = groupParts;
	details.stateDetails = groupParts;
	const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
	const uint16_t allEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
	const uint16_t mapParts = 0xFF;
	xcb_xkb_select_events_aux(connection, xcb_xkb_device_spec_t(device), events, 0, allEvents, mapParts, mapParts, &details);
	auto layout = std::make_unique<X11Layout>(connection, device, firstEvent, Translator(std::move(context), ""));
	if (!layout->load())
	{
		if (why)
			*why = "the X server gives no keymap for its keyboard";
		return nullptr;  // the layout closes the connection
	}
	return layout;
}

}
