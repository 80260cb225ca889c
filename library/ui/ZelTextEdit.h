#pragma once
/**
 * The text field's editing model: cursor, selection, undo history and edits
 * for each key value, click and drag, over a copy of stb_textedit adapted and
 * kept in the project (internal/stb_textedit.h), with the key bindings of the
 * platform's text fields, word and line selection, cut, copy and paste
 * through the clipboard, and a limit on the number of lines.
 *
 * Units: positions count whole code points (an emoji is one position, and
 * is never split by an edit). The laid-out text of the last rendering counts
 * UTF-16 units; the layout hooks convert between the two.
 *
 * Key values: (modifier set << 32) | code point, with the ZelModifierKey bits
 * Shift 2, Control 4, Option 8, Command 16; special keys arrive as the
 * platform's character codes (Home 1, Enter 3, End 4, Backspace 8, Tab 9,
 * Return 13, Escape 27, Left 28, Right 29, Up 30, Down 31, Forward Delete 127)
 * and Command-letter shortcuts as control characters (Command+A 1, C 3, V 22,
 * X 24, Y 25, Z 26).
 *
 * Ownership: the slot holds one reference to its text; every edit replaces
 * the text with a new one. The state's laid-out text is not owned.
 *
 * Threads: none of its own; one slot and state are used by one thread at a
 * time (the text field serialises them). Cut, copy and paste reach the
 * clipboard, which waits for the main thread when called elsewhere.
 *
 * Failure: nothing fails; edits beyond the line limit are dropped.
 */

#include "ZelImageText.h"
#include "ZelText.h"

#include <cstdint>
#include <vector>

#define STB_TEXTEDIT_CHARTYPE uint64_t
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_UNDOSTATECOUNT 99
#define STB_TEXTEDIT_UNDOCHARCOUNT 999
#define STB_TEXTEDIT_KEYTYPE uint64_t
#include "internal/stb_textedit.h"

/// The edited text: one reference to the current text and its code points.
struct ZelTextEditSlot
{
	ZelText text = nullptr;
	std::vector<uint32_t> points;
};

namespace zel::ui
{
/// Makes `text` (retained; NULL empties) the slot's text and releases the old one.
void setSlotText(ZelTextEditSlot *slot, ZelText text);
/// The UTF-16 position of a code-point position of the slot's text (clamped to its end).
uint32_t utf16Position(const ZelTextEditSlot *slot, int position);
/// The code-point position holding a UTF-16 position (a unit inside a pair rounds up; clamped to the end).
int codePointPosition(const ZelTextEditSlot *slot, uint32_t utf16Position);
}

/// A state with no selection, an empty undo history and `lineLimit`.
void ZelTextEdit_initialize(STB_TexteditState *state, int lineLimit);
uint64_t ZelTextEdit_combineKeyAndModifier(uint32_t codePoint, uint32_t modifierKeys);
/// Applies one key value.
void stb_textedit_key(ZelTextEditSlot *slot, STB_TexteditState *state, uint64_t key);
/// Cursor and selection at the character nearest (x, y) of the laid-out text.
void stb_textedit_click(ZelTextEditSlot *slot, STB_TexteditState *state, float x, float y);
/// Moves the selection end and the cursor there; whether the selection end moved.
bool stb_textedit_drag(ZelTextEditSlot *slot, STB_TexteditState *state, float x, float y);
/// True when something was cut (and copied).
bool ZelTextEdit_cut(ZelTextEditSlot *slot, STB_TexteditState *state);
void ZelTextEdit_copy(ZelTextEditSlot *slot, STB_TexteditState *state);
void ZelTextEdit_paste(ZelTextEditSlot *slot, STB_TexteditState *state);
/// Selects the run around the selection between characters that pass `stop`.
void ZelTextEdit_selectFromCursorToSeparator(ZelTextEditSlot *slot, STB_TexteditState *state, bool (*stop)(uint32_t codePoint));
/// A new text of `text`'s first `lineCount` lines (without the line feed that ends the last kept one).
ZelText ZelTextEdit_truncateLines(ZelText text, int64_t lineCount);
/// 1 plus the line feeds of the slot's text.
int64_t ZelTextEdit_lineCount(const ZelTextEditSlot *slot);
bool ZelTextEdit_isWhiteSpace(uint32_t codePoint);
bool ZelTextEdit_isSeparator(uint32_t codePoint);
bool ZelTextEdit_isNewLine(uint32_t codePoint);
