#pragma once
/**
 * The clipboard: plain text (UTF-8) between the application and the system.
 *
 * Threads: any thread; the window system's clipboard is reached on the main
 * thread (ZelApp_executeOnMainThread), so a caller other than the main thread
 * waits for it and must not hold anything the main thread may wait for.
 */

#include "ZelText.h"

extern "C" {

/// A new text (count 0) with the clipboard's plain text; "" when it holds none or no valid UTF-8. Never NULL.
ZelText ZelClipboard_getContents(void);
/// Puts `text` on the clipboard as its only content; NULL, empty or invalid UTF-8 leaves it untouched.
void ZelClipboard_setText(ZelText text);

}
