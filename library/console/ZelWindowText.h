#pragma once
/**
 * ZelWindowText: the console window, a plain text window for node classes
 * that print lines and read what the user types.
 *
 * The program appends lines; the user types at the end of the text (never
 * inside it: the text is append-only), which fires the typed-character,
 * typed-word and typed-line triggers. The view follows new lines while it is
 * scrolled to the end and stays put while the user has scrolled up. While the
 * window is the focused one, its Edit menu offers Copy (Ctrl-C, enabled with a
 * selection), Select All (Ctrl-A) and Clear (Ctrl-K).
 *
 * Ownership: make returns the window registered at count 0 (ZelHeap.h) with
 * ZelWindowText_destroy as its deallocator; close fades it out, closes it and
 * gives up the reference close took.
 *
 * Threads: make, enableTriggers, disableTriggers and close wait for the main
 * thread and are called from other threads; appendLine only queues its work
 * (lines appended from one thread appear in order); clear and destroy go
 * through ZelApp_executeOnMainThread. The typed triggers fire on the main thread.
 *
 * Failure: a line that is not valid UTF-8 is not appended and logs
 * "Warning: Attempting to write non-UTF-8 text to a console window.  Ignoring.".
 * Without a window system make returns NULL (logged).
 */

#include "ZelText.h"

#include <string>

typedef void *ZelWindowText;

extern "C" {
/// A typed trigger: takes a new text registered at count 0.
typedef void (*ZelWindowText_TypedTrigger)(ZelText text);

ZelWindowText ZelWindowText_make(void);
void ZelWindowText_destroy(void *window);
void ZelWindowText_enableTriggers(ZelWindowText window, ZelWindowText_TypedTrigger typedLine,
	ZelWindowText_TypedTrigger typedWord, ZelWindowText_TypedTrigger typedCharacter);
void ZelWindowText_disableTriggers(ZelWindowText window);
void ZelWindowText_appendLine(ZelWindowText window, const char *text);
void ZelWindowText_clear(ZelWindowText window);
void ZelWindowText_close(ZelWindowText window);
}

namespace zel::console {
/// For tests (main thread): the window's whole text as UTF-8, the lines in view, and its scroll position.
std::string getText(ZelWindowText window);
std::string getVisibleText(ZelWindowText window);
bool isScrolledToEnd(ZelWindowText window);
/// Scrolls as a wheel would (positive: towards the end), in lines.
void scrollBy(ZelWindowText window, long lines);
/// Selects `length` UTF-16 units from `start` (as a drag would).
void select(ZelWindowText window, size_t start, size_t length);
/// The platform window (to address events to it), and the frames it has drawn.
void *getPlatformWindow(ZelWindowText window);
unsigned long long getFramesDrawn(ZelWindowText window);
}
