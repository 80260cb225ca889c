#pragma once
/**
 * ZelKeyboard: one keyboard listener context. Its owner makes it, starts
 * typing or button listening, and stops it again before starting another.
 * The local event monitor it installs never consumes an event.
 *
 * Typing reports every typed character with the modifier keys held (a set of
 * ZelModifierKey bits: Command 16, Option 8, Control 4, Shift 2), every
 * finished word (at whitespace) and every finished line (at a line break).
 * Characters are whole code points as the window system's input method
 * composed them: a character outside the Basic Multilingual Plane arrives as
 * one text, and U+0008 (Delete) removes one whole character from the word and
 * line buffers.
 *
 * Button listening reports one key (or any key) going down and coming up,
 * filtered by a modifier key and, unless `repeatWhenHeld`, without the
 * auto-repeats of a held key. A modifier key listened to by name reports
 * pressed when it goes down, whatever the modifier filter says.
 *
 * Both may be limited to a window (given as its content view): key events of
 * other windows are ignored unless the listened window is in full screen.
 *
 * Texts handed to triggers are new at count 0 (ZelHeap.h); a trigger that
 * keeps one retains it, and those nobody kept are freed after the call.
 * Every trigger may be NULL.
 *
 * Ownership: ZelKeyboard_make registers the context at count 0; holders
 * retain and release it and stop listening before the last release. The view
 * must outlive the listening.
 *
 * Threads: triggers are called on the main thread. Start and stop may be
 * called on any thread, one at a time per context; the monitor holds its own
 * state, so releasing the context right after stopping is safe.
 */

#include "ZelGraphicsView.h"
#include "ZelKey.h"
#include "ZelModifierKey.h"
#include "ZelText.h"

#include <cstdint>
#include <functional>

typedef struct ZelKeyboardInternal *ZelKeyboard;
typedef void (*ZelKeyboardTextTrigger)(ZelText text);
typedef void (*ZelKeyboardTrigger)(void);
typedef std::function<void(ZelText text)> ZelKeyboardTextBlock;
typedef std::function<void(ZelText character, uint32_t modifiers)> ZelKeyboardCharacterBlock;

extern "C" {

ZelKeyboard ZelKeyboard_make(void);
/// Typing, with trigger functions (the character trigger gets no modifier set).
void ZelKeyboard_startListeningForTyping(ZelKeyboard keyboard, ZelKeyboardTextTrigger typedLine, ZelKeyboardTextTrigger typedWord, ZelKeyboardTextTrigger typedCharacter, ZelGraphicsView *window);
/// `key` down (pressed) and up (released); see above for modifier keys.
void ZelKeyboard_startListeningForButtons(ZelKeyboard keyboard, ZelKeyboardTrigger pressed, ZelKeyboardTrigger released, ZelGraphicsView *window, ZelKey key, ZelModifierKey modifierKey, bool repeatWhenHeld);
/// Removes the monitor and gives up the buffers; harmless when idle.
void ZelKeyboard_stopListening(ZelKeyboard keyboard);

}

void ZelKeyboard_startListeningForTypingWithCallback(ZelKeyboard keyboard, ZelKeyboardTextBlock typedLine, ZelKeyboardTextBlock typedWord, ZelKeyboardCharacterBlock typedCharacter, ZelGraphicsView *window);
