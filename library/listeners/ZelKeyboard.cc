/*
 * Turns key events seen by a local monitor into trigger calls, for typed text or for a key going
 * down and up. Each start function packs its triggers and filters into state owned by the
 * monitor's closure, so the context itself holds only the monitor's number. Both kinds of
 * listening install their closure through replaceMonitor, which ends earlier listening first, so a
 * context runs one kind at a time. For each event the closure calls a fire function, which applies
 * the window filter before it touches a buffer or picks a trigger.
 */
#include "ZelKeyboard.h"

#include "ZelApp.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelWindowPlatform.h"

#include <memory>
#include <string>

namespace
{
/// What the typing monitor keeps: touched only on the main thread while listening.
struct Typing
{
	ZelGraphicsView *window = nullptr;
	ZelKeyboardTextBlock typedLine;
	ZelKeyboardTextBlock typedWord;
	ZelKeyboardCharacterBlock typedCharacter;
	// Code points typed since the last whitespace; empty between words.
	std::u32string wordBuffer;
	// Code points typed since the last line break, spaces included.
	std::u32string lineBuffer;
};

// The range also takes in vertical tab and form feed, so these end a line just as a line feed or
// carriage return does.
bool isNewline(char32_t c)
{
	return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

/// Whitespace and line breaks: the space separators, tab and the line breaks.
bool isWhitespaceOrNewline(char32_t c)
{
	return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000 || isNewline(c);
}

bool isScalarValue(char32_t c)
{
	return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

/// Edits a buffer with one typed character: Delete removes the last character.
void edit(std::u32string &buffer, char32_t c)
{
	if (c == 0x08)
	{
		// With nothing left to remove Delete does nothing; pop_back on an empty string would be
		// undefined.
		if (!buffer.empty())
			buffer.pop_back();
	}
	else
		buffer.push_back(c);
}

/// Calls `fire` with a new text of `points`, then frees the text unless the trigger kept it.
template <typename Fire>
void withText(const std::u32string &points, Fire fire)
{
	ZelText text = ZelText_makeFromUtf32(reinterpret_cast<const uint32_t *>(points.data()), points.size());
	// Holding a reference during the call keeps the text alive even if the trigger retains and
	// releases it. The count goes 0, 1, then back to 0 and the text is freed; a trigger that keeps
	// it leaves 1 behind.
	ZelRetain(text);
	fire(text);
	ZelRelease(text);
}

/// Key events of other windows count only while the listened window is in full screen.
bool passesWindowFilter(ZelGraphicsView *window, const ZelPlatformEvent &event)
{
	// Without a window every event passes, and the test comes first because the other two
	// dereference the pointer.
	return !window || event.window == window->getWindow() || ZelWindowPlatform_getState(window->getWindow()).fullScreen;
}

// Translates event flag bits into ZelModifierKey bits. Command with Shift gives 16 | 2 = 18; caps
// lock and the function key add nothing.
uint32_t modifierSet(uint64_t flags)
{
	uint32_t set = 0;
	if (flags & ZelModifierFlag_Command)
		set |= ZelModifierKey_Command;
	if (flags & ZelModifierFlag_Option)
		set |= ZelModifierKey_Option;
	if (flags & ZelModifierFlag_Control)
		set |= ZelModifierKey_Control;
	if (flags & ZelModifierFlag_Shift)
		set |= ZelModifierKey_Shift;
	return set;
}

/// Reports what one key-down event typed: characters, and the words and lines they finish.
void ZelKeyboard_fireTypingIfNeeded(Typing &typing, const ZelPlatformEvent &event)
{
	if (!passesWindowFilter(typing.window, event))
		return;
	uint32_t modifiers = modifierSet(event.modifierFlags);
	for (char32_t c : event.characters)
	{
		// Surrogates and values above 0x10FFFF reach neither the triggers nor the buffers; the
		// rest of the event is still handled.
		if (!isScalarValue(c))
		{
			ZEL_LOG_WARNING("ignored a typed value that is no character (0x%X).", unsigned(c));
			continue;
		}
		// The character trigger gets whitespace, line breaks and Delete too, before any word or
		// line they finish. Typing "hi" and a line break reports h, i, the break, the word "hi",
		// then the line "hi".
		if (typing.typedCharacter)
			withText(std::u32string(1, c), [&](ZelText text) { typing.typedCharacter(text, modifiers); });
		if (isWhitespaceOrNewline(c))
		{
			// The empty test keeps a run of spaces from reporting empty words. Delete after a
			// space cannot reopen a reported word: "ab", space, Delete, "c", space reports "ab"
			// and then "c", while the line buffer holds "abc ".
			if (!typing.wordBuffer.empty() && typing.typedWord)
				withText(typing.wordBuffer, typing.typedWord);
			typing.wordBuffer.clear();
		}
		else
			edit(typing.wordBuffer, c);
		if (isNewline(c))
		{
			// Unlike words, empty lines are reported. The break itself is not part of the text.
			if (typing.typedLine)
				withText(typing.lineBuffer, typing.typedLine);
			typing.lineBuffer.clear();
		}
		else
			edit(typing.lineBuffer, c);
	}
}

/// The flag of a modifier key listened to by name (0 for other keys).
uint64_t modifierFlagOfKey(ZelKey key)
{
	switch (zel::input::getMacVirtualKeyCode(key))
	{
	case 0x37: return ZelModifierFlag_Command;
	case 0x39: return ZelModifierFlag_CapsLock;
	case 0x38: case 0x3C: return ZelModifierFlag_Shift;
	case 0x3B: case 0x3E: return ZelModifierFlag_Control;
	case 0x3A: case 0x3D: return ZelModifierFlag_Option;
	case 0x3F: return ZelModifierFlag_Function;
	default: return 0;
	}
}

struct Buttons
{
	ZelGraphicsView *window = nullptr;
	ZelKeyboardTrigger pressed = nullptr;
	ZelKeyboardTrigger released = nullptr;
	ZelKey key = ZelKey_Any;
	ZelModifierKey modifierKey = ZelModifierKey_Any;
	bool repeatWhenHeld = false;
};

/// Reports one key event to a button listener when it passes the window, key, repeat and modifier filters.
void ZelKeyboard_fireButtonsIfNeeded(const Buttons &buttons, const ZelPlatformEvent &event)
{
	bool flagsChanged = event.type == ZelPlatformEvent_FlagsChanged;
	bool repeat = !flagsChanged && event.isARepeat;
	if (!passesWindowFilter(buttons.window, event))
		return;
	if (!ZelKey_doesMacVirtualKeyCodeMatch(event.keyCode, buttons.key))
		return;
	if (repeat && !buttons.repeatWhenHeld)
		return;
	// Modifier keys arrive as flag changes rather than key-down or key-up, so the key's own flag
	// tells the direction: set means down. For other event types keyFlag stays 0 and modifierDown
	// false.
	uint64_t keyFlag = flagsChanged ? modifierFlagOfKey(buttons.key) : 0;
	bool modifierDown = keyFlag && (event.modifierFlags & keyFlag);
	// Listening for Shift with a Command filter still reports Shift going down, as modifierDown
	// bypasses the filter. When it comes up the flag is clear, so the release must pass the
	// filter.
	if (!ZelModifierKey_doMacEventFlagsMatch(event.modifierFlags, buttons.modifierKey) && !modifierDown)
		return;
	ZelKeyboardTrigger trigger = event.type == ZelPlatformEvent_KeyDown || modifierDown ? buttons.pressed : buttons.released;
	if (trigger)
		trigger();
}
}

struct ZelKeyboardInternal
{
	// The installed monitor's number; 0 means not listening.
	uint64_t monitor = 0;
};

namespace
{
// Frees the context only. The monitor is not removed here, and its number is lost with the
// context, so listening must have been stopped before.
void deallocate(void *pointer)
{
	delete static_cast<ZelKeyboardInternal *>(pointer);
}

void replaceMonitor(ZelKeyboard keyboard, uint64_t events, ZelPlatformEventMonitor monitor)
{
	if (keyboard->monitor)
	{
		ZEL_LOG_WARNING("the context is already listening; stopping that first.");
		// Must run before the number is overwritten, or the old monitor would keep firing with no
		// way left to remove it.
		ZelKeyboard_stopListening(keyboard);
	}
	keyboard->monitor = ZelWindowPlatform_addLocalMonitor(events, std::move(monitor));
}
}

extern "C" ZelKeyboard ZelKeyboard_make(void)
{
	ZelApp_init(true);
	ZelKeyboard keyboard = new ZelKeyboardInternal;
	ZelRegister(keyboard, deallocate);
	return keyboard;
}

void ZelKeyboard_startListeningForTypingWithCallback(ZelKeyboard keyboard, ZelKeyboardTextBlock typedLine, ZelKeyboardTextBlock typedWord, ZelKeyboardCharacterBlock typedCharacter, ZelGraphicsView *window)
{
	if (!keyboard)
		return;
	// Shared ownership lets copies of the closure work on the same buffers, so a word can build up
	// over many key events.
	auto typing = std::make_shared<Typing>();
	typing->window = window;
	typing->typedLine = std::move(typedLine);
	typing->typedWord = std::move(typedWord);
	typing->typedCharacter = std::move(typedCharacter);
	replaceMonitor(keyboard, ZelPlatformEventMask(ZelPlatformEvent_KeyDown), [typing](ZelPlatformEvent *event) {
		ZelKeyboard_fireTypingIfNeeded(*typing, *event);
		return event;
	});
}

extern "C" void ZelKeyboard_startListeningForTyping(ZelKeyboard keyboard, ZelKeyboardTextTrigger typedLine, ZelKeyboardTextTrigger typedWord, ZelKeyboardTextTrigger typedCharacter, ZelGraphicsView *window)
{
	auto block = [](ZelKeyboardTextTrigger trigger) -> ZelKeyboardTextBlock {
		// An empty function rather than a wrapper around NULL: the fire function tests the block
		// before calling it, and a wrapper would pass that test and then call a null pointer.
		if (!trigger)
			return nullptr;
		return [trigger](ZelText text) { trigger(text); };
	};
	ZelKeyboardCharacterBlock character;
	if (typedCharacter)
		character = [typedCharacter](ZelText text, uint32_t) { typedCharacter(text); };
	ZelKeyboard_startListeningForTypingWithCallback(keyboard, block(typedLine), block(typedWord), std::move(character), window);
}

extern "C" void ZelKeyboard_startListeningForButtons(ZelKeyboard keyboard, ZelKeyboardTrigger pressed, ZelKeyboardTrigger released, ZelGraphicsView *window, ZelKey key, ZelModifierKey modifierKey, bool repeatWhenHeld)
{
	if (!keyboard)
		return;
	Buttons buttons{window, pressed, released, key, modifierKey, repeatWhenHeld};
	uint64_t events = ZelPlatformEventMask(ZelPlatformEvent_KeyDown) | ZelPlatformEventMask(ZelPlatformEvent_KeyUp) | ZelPlatformEventMask(ZelPlatformEvent_FlagsChanged);
	// The settings are captured by value, so the monitor needs nothing from the context or the
	// caller's stack.
	replaceMonitor(keyboard, events, [buttons](ZelPlatformEvent *event) {
		ZelKeyboard_fireButtonsIfNeeded(buttons, *event);
		return event;
	});
}

extern "C" void ZelKeyboard_stopListening(ZelKeyboard keyboard)
{
	if (!keyboard || !keyboard->monitor)
		return;
	// The buffers go with the monitor's state once no event holds it.
	ZelWindowPlatform_removeMonitor(keyboard->monitor);
	// Marks the context idle, so a second stop returns early and the next start does not warn.
	keyboard->monitor = 0;
}
