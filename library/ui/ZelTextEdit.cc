/*
 * Turns key values, clicks and drags into cursor moves, selections and edits of a slot's text. A
 * key value is matched against the bindings in stb_textedit_key; what matches none is typed as a
 * character. Edits reach the slot through the hooks handed to the included stb_textedit machine,
 * and each one rebuilds text and code points together, so the two always agree. Row moves and
 * mouse positions go through the layout hooks, which read the state's laid-out text and convert
 * between its UTF-16 units and the slot's code points.
 */
#include "ZelTextEdit.h"

#include "ZelClipboard.h"
#include "ZelHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- the slot

namespace zel::ui
{

/// The text's code points, the characters the editing machine works on (none for no text).
static std::vector<uint32_t> ZelTextEdit_makeCharArrayWithZelText(ZelText text)
{
	size_t count = 0;
	// The array is the caller's to free; a null one leaves count unused and gives an empty vector.
	uint32_t *points = text ? ZelText_getUtf32Values(text, &count) : nullptr;
	std::vector<uint32_t> characters(points, points + (points ? count : 0));
	free(points);
	return characters;
}

void setSlotText(ZelTextEditSlot *slot, ZelText text)
{
	// The new text is retained and its code points read before the old one is released, so passing
	// the slot's own text again is harmless.
	ZelText old = slot->text;
	ZelText_retain(text);
	slot->text = text;
	slot->points = ZelTextEdit_makeCharArrayWithZelText(text);
	ZelText_release(old);
}

// Walks from the start, two units for each code point from 0x10000 up: in "A", an emoji, "B",
// position 2 is unit 3.
uint32_t utf16Position(const ZelTextEditSlot *slot, int position)
{
	uint32_t units = 0;
	for (int i = 0; i < position && i < (int)slot->points.size(); ++i)
		units += slot->points[i] >= 0x10000 ? 2 : 1;
	return units;
}

int codePointPosition(const ZelTextEditSlot *slot, uint32_t utf16Position)
{
	// Stops at the first code point boundary at or past the unit. With "A", an emoji, "B", unit 1
	// gives 1, while units 2 (inside the pair) and 3 both give 2.
	uint32_t units = 0;
	int i = 0;
	while (i < (int)slot->points.size() && units < utf16Position)
		units += slot->points[i++] >= 0x10000 ? 2 : 1;
	return i;
}

}

namespace
{

using zel::ui::codePointPosition;
using zel::ui::utf16Position;

/// Replaces the slot's text with one made of `points`.
void setSlotPoints(ZelTextEditSlot *slot, std::vector<uint32_t> points)
{
	// The text is built from the points before they are moved into the slot; the retain is the
	// slot's one reference.
	ZelText text = ZelText_makeFromUtf32(points.data(), points.size());
	ZelText_retain(text);
	ZelText_release(slot->text);
	slot->text = text;
	slot->points = std::move(points);
}

// The text hooks of the editing machine.

int stringLength(ZelTextEditSlot *slot)
{
	return (int)slot->points.size();
}

// Outside the text the answer is all ones, which is neither a separator nor a line feed, so
// callers may probe past either end.
uint64_t characterAt(ZelTextEditSlot *slot, int i)
{
	if (i < 0 || i >= (int)slot->points.size())
		return (uint64_t)-1;
	return slot->points[i];
}

void deleteCharacters(ZelTextEditSlot *slot, int position, int count)
{
	std::vector<uint32_t> points = slot->points;
	// Position is clamped first, since the room left for count depends on it: with 5 characters,
	// position 3 and count 9 remove 2.
	position = std::clamp(position, 0, (int)points.size());
	count = std::clamp(count, 0, (int)points.size() - position);
	points.erase(points.begin() + position, points.begin() + position + count);
	setSlotPoints(slot, std::move(points));
}

int insertCharacters(ZelTextEditSlot *slot, int position, const uint64_t *characters, int count)
{
	std::vector<uint32_t> points = slot->points;
	position = std::clamp(position, 0, (int)points.size());
	// Surrogates and values above 0x10FFFF are dropped here, so the slot holds only code points
	// that UTF-8 can carry.
	std::vector<uint32_t> inserted;
	for (int i = 0; i < count; ++i)
		if (characters[i] <= 0x10FFFF && (characters[i] < 0xD800 || characters[i] > 0xDFFF))
			inserted.push_back((uint32_t)characters[i]);
	points.insert(points.begin() + position, inserted.begin(), inserted.end());
	setSlotPoints(slot, std::move(points));
	// A nonzero result tells the machine that the insertion took place.
	return 1;
}

/// A key value's character, as typed text: Return gives a line feed, Tab a
/// tab, other control characters nothing.
uint64_t keyToText(uint64_t key)
{
	// The cast drops the modifier half of the key value.
	uint32_t c = (uint32_t)key;
	if (c == 13)
		return 10;
	if (c == 9)
		return 9;
	return c < 32 ? 0 : c;
}

// The range test comes before the narrowing cast, so a 64-bit value such as characterAt's all ones
// is not cut down to some other character.
bool isSeparatorCharacter(uint64_t c)
{
	return c <= 0xFFFFFFFF && ZelTextEdit_isSeparator((uint32_t)c);
}

}

// The machine's implementation section expands these hooks, so they and the functions they name
// must stand before the include below.
#define STB_TEXTEDIT_STRING ZelTextEditSlot
#define STB_TEXTEDIT_STRINGLEN(slot) stringLength(slot)
#define STB_TEXTEDIT_GETCHAR(slot, i) characterAt(slot, i)
#define STB_TEXTEDIT_DELETECHARS(slot, i, n) deleteCharacters(slot, i, n)
#define STB_TEXTEDIT_INSERTCHARS(slot, i, c, n) insertCharacters(slot, i, c, n)
#define STB_TEXTEDIT_KEYTOTEXT(k) keyToText(k)
#define STB_TEXTEDIT_IS_SPACE(c) isSeparatorCharacter(c)
#define STB_TEXTEDIT_NEWLINE 10
// The forward word search is the project's own, below.
#define STB_TEXTEDIT_MOVEWORDRIGHT stb_textedit_move_to_word_next
// Declared ahead because the machine may call it through the macro above, while its body needs
// helpers defined later.
static int stb_textedit_move_to_word_next(ZelTextEditSlot *slot, int c);
#define STB_TEXTEDIT_IMPLEMENTATION
#include "internal/stb_textedit.h"

// ---------------------------------------------------------------- characters

bool ZelTextEdit_isWhiteSpace(uint32_t c)
{
	// Takes in the control characters and the space (32) as well as the typographic spaces 0x2000
	// to 0x200A.
	return c < 33 || (c >= 0x2000 && c <= 0x200A);
}

bool ZelTextEdit_isSeparator(uint32_t c)
{
	// The search length 31 is the number of characters in the literal and must change with it. The
	// underscore is not listed, so "line_count" moves as one word.
	static const char32_t separators[] = U"./\\()\"'-:,;<>~!@#$%^&*|+=[]{}`?";
	return ZelTextEdit_isWhiteSpace(c) || std::char_traits<char32_t>::find(separators, 31, c) != nullptr;
}

bool ZelTextEdit_isNewLine(uint32_t c)
{
	// Wider than the line count, which looks at line feeds alone: vertical tab, form feed and
	// carriage return also end a line here.
	return c >= 10 && c <= 13;
}

uint64_t ZelTextEdit_combineKeyAndModifier(uint32_t codePoint, uint32_t modifierKeys)
{
	// Widened before the shift, as shifting a 32-bit value by 32 is undefined. Shift (2) with Left
	// (28) gives 0x20000001C.
	return ((uint64_t)modifierKeys << 32) | codePoint;
}

void ZelTextEdit_initialize(STB_TexteditState *state, int lineLimit)
{
	stb_textedit_initialize_state(state, lineLimit);
}

int64_t ZelTextEdit_lineCount(const ZelTextEditSlot *slot)
{
	// An empty text is one line, and a final line feed opens another: "a\n" counts 2.
	return 1 + std::count(slot->points.begin(), slot->points.end(), 10u);
}

// Cuts at the lineCount-th line feed: "a\nb\nc" with 2 gives "a\nb". A text with fewer feeds is
// kept whole, and a count below 1 gives the empty text. Byte 10 never occurs inside a longer UTF-8
// sequence, so the cut cannot split a character.
ZelText ZelTextEdit_truncateLines(ZelText text, int64_t lineCount)
{
	if (!text || lineCount < 1)
		return ZelText_make("");
	const char *cut = text;
	for (int64_t feeds = 0; (cut = strchr(cut, '\n')) != nullptr; ++cut)
		if (++feeds == lineCount)
			return ZelText_makeWithMaxLength(text, (size_t)(cut - text));
	return ZelText_make(text);
}

// ---------------------------------------------------------------- words

static bool is_word_boundary_right(ZelTextEditSlot *slot, int i)
{
	// A boundary is the separator right after a word, or the end of the text, so moving right
	// stops at the end of a word and not at the start of the next.
	if (i >= stringLength(slot))
		return true;
	return i > 0 && isSeparatorCharacter(characterAt(slot, i)) && !isSeparatorCharacter(characterAt(slot, i - 1));
}

// In "ab, cd" position 0 moves to 2, and 2 moves to 6. From the end of the text the result is one
// past it, so callers must clamp.
static int stb_textedit_move_to_word_next(ZelTextEditSlot *slot, int c)
{
	++c;
	while (c < stringLength(slot) && !is_word_boundary_right(slot, c))
		++c;
	return c;
}

// ---------------------------------------------------------------- layout hooks

namespace
{

/// Where a position lies in the laid-out text (code-point positions).
struct Found
{
	// x, y and height are in the laid-out text's space. firstChar and length describe the row,
	// line break included; prevFirst is the start of the row above.
	float x = 0, y = 0, height = 0;
	int firstChar = 0, length = 0, prevFirst = 0;
};

/// Without a laid-out text the whole text counts as one row at (0, 0).
Found ZelTextEdit_findCharPos(ZelTextEditSlot *slot, STB_TexteditState *state, int n)
{
	Found found;
	ZelImageTextData data = state->textData;
	if (!data || !data->lineCount)
	{
		found.length = stringLength(slot);
		return found;
	}
	// The position goes out in UTF-16 units and the row comes back the same way, so both ends of
	// the row are converted. Subtracting converted ends, not converting the count, makes an emoji
	// count once in length.
	uint32_t row = 0;
	ZelPoint2d point = ZelImageTextData_getPositionForCharIndex(data, utf16Position(slot, n), &row);
	found.x = point.x;
	found.y = point.y;
	found.height = (float)data->lineHeight;
	uint32_t first16 = ZelImageTextData_getCharIndexForLine(data, row);
	found.firstChar = codePointPosition(slot, first16);
	found.length = codePointPosition(slot, first16 + data->lineCounts[row]) - found.firstChar;
	// The first row names itself as the previous one, which verticalMove takes as the sign that
	// there is no row above.
	found.prevFirst = codePointPosition(slot, ZelImageTextData_getCharIndexForLine(data, row > 0 ? row - 1 : 0));
	return found;
}

/// The left edge of the row from position n and the characters from n to its end.
float ZelTextEdit_layOutRow(ZelTextEditSlot *slot, STB_TexteditState *state, int n, int *characterCount)
{
	ZelImageTextData data = state->textData;
	if (!data || !data->lineCount)
	{
		*characterCount = stringLength(slot) - n;
		return 0;
	}
	uint32_t units = 0;
	uint32_t start16 = utf16Position(slot, n);
	ZelRectangle rect = ZelImageTextData_layoutRowAtIndex(data, start16, &units);
	*characterCount = codePointPosition(slot, start16 + units) - n;
	// The rectangle is held by its centre: centre 50 and width 80 give a left edge of 10.
	return rect.center.x - rect.size.x * 0.5f;
}

/// The advance of the character at code-point position rowStart + i.
float ZelTextEdit_getWidth(ZelTextEditSlot *slot, STB_TexteditState *state, int rowStart, int index)
{
	int i = rowStart + index;
	ZelImageTextData data = state->textData;
	if (!data || i < 0 || i >= stringLength(slot))
		return 0;
	uint32_t unit = utf16Position(slot, i);
	double width = 0;
	// A surrogate pair has two entries, which are added up. The charCount bound matters because
	// the layout may be older than the slot's text and shorter.
	for (uint32_t u = unit; u < unit + (slot->points[i] >= 0x10000 ? 2u : 1u) && u < data->charCount; ++u)
		width += data->charAdvances[u];
	return (float)width;
}

// Without a laid-out text every point maps to position 0.
int ZelTextEdit_locateCoord(ZelTextEditSlot *slot, STB_TexteditState *state, float x, float y)
{
	if (!state->textData)
		return 0;
	return std::min(codePointPosition(slot, ZelImageTextData_getNearestCharToPoint(state->textData, ZelPoint2d{x, y})), stringLength(slot));
}

// Reads the row from state->cursor, so callers settle the selection and cursor first.
int rowStart(ZelTextEditSlot *slot, STB_TexteditState *state)
{
	return ZelTextEdit_findCharPos(slot, state, state->cursor).firstChar;
}

// Steps back over the row's line feed, since the position after it already belongs to the next
// row. An empty row is left alone, having no last character to look at.
int rowEnd(ZelTextEditSlot *slot, STB_TexteditState *state)
{
	Found found = ZelTextEdit_findCharPos(slot, state, state->cursor);
	int end = found.firstChar + found.length;
	if (found.length > 0 && characterAt(slot, end - 1) == 10)
		--end;
	return end;
}

// Bits of the modifier half of a key value. Bindings compare the whole half, so one extra bit
// makes a binding miss.
enum : uint32_t
{
	Shift = 2,
	Control = 4,
	Option = 8,
	Command = 16,
};

void verticalMove(ZelTextEditSlot *slot, STB_TexteditState *state, bool down, bool shift)
{
	// With Shift the selection is extended from its anchor; otherwise it first collapses to the
	// edge that lies in the direction of travel.
	if (shift)
		stb_textedit_prep_selection_at_cursor(state);
	else if (down)
		stb_textedit_move_to_last(slot, state);
	else
		stb_textedit_move_to_first(state);
	stb_textedit_clamp(slot, state);
	Found found = ZelTextEdit_findCharPos(slot, state, state->cursor);
	// Up from the first row and down from an empty row leave the cursor where it is.
	if (down ? found.length <= 0 : found.prevFirst == found.firstChar)
		return;
	// The column aimed for outlives the move: passing through a row 40 wide with goal 120 still
	// returns to 120 on the next wide row.
	float goal = state->has_preferred_x ? state->preferred_x : found.x;
	state->cursor = down ? found.firstChar + found.length : found.prevFirst;
	int count = 0;
	float x = ZelTextEdit_layOutRow(slot, state, state->cursor, &count);
	int start = state->cursor;
	// Steps over characters until the next one would pass the goal: from left edge 0, advances of
	// 10 and goal 25 stop after two. The last character is not stepped over, because beyond a line
	// feed lies the next row.
	for (int i = 0; i < count - 1; ++i)
	{
		float dx = ZelTextEdit_getWidth(slot, state, start, i);
		// Zero is also what the width hook gives when it has no layout or character to measure, so
		// the walk ends there.
		if (dx == 0)
			break;
		x += dx;
		if (x > goal)
			break;
		++state->cursor;
	}
	stb_textedit_clamp(slot, state);
	state->has_preferred_x = 1;
	// Stores the goal and not the x reached, or each short row would pull the column further left.
	state->preferred_x = goal;
	if (shift)
		state->select_end = state->cursor;
}

void insertCharacter(ZelTextEditSlot *slot, STB_TexteditState *state, uint64_t key)
{
	uint64_t c = keyToText(key);
	// Nothing for a key value whose character is no code point (so no undo record either).
	if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
		return;
	// At the limit a line feed is refused before the selection is touched, so a rejected Return
	// deletes nothing. A limit of 1 refuses every one.
	if (c == 10 && ZelTextEdit_lineCount(slot) >= state->line_limit)
		return;
	// The order matters: deleting the selection settles the cursor, and the undo record needs the
	// position of the new character, so the cursor advances last.
	stb_textedit_delete_selection(slot, state);
	insertCharacters(slot, state->cursor, &c, 1);
	stb_text_makeundo_insert(state, state->cursor, 1);
	++state->cursor;
	state->has_preferred_x = 0;
}

}

void stb_textedit_key(ZelTextEditSlot *slot, STB_TexteditState *state, uint64_t key)
{
	const uint32_t mods = (uint32_t)(key >> 32), c = (uint32_t)key;
	// Taken before any edit; branches that delete must not use it afterwards.
	const int len = stringLength(slot);
	const bool shift = mods & Shift;
	const bool hasSelection = STB_TEXT_HAS_SELECTION(state);
	auto is = [&](uint32_t modifiers, uint32_t character) { return mods == modifiers && c == character; };
	auto plainOrShift = [&](uint32_t character) { return (mods == 0 || mods == Shift) && c == character; };

	if (is(0, 28))
	{
		// A selection only collapses to its near edge; the cursor steps by one just when nothing
		// is selected.
		if (hasSelection)
			stb_textedit_move_to_first(state);
		else if (state->cursor > 0)
			--state->cursor;
		state->has_preferred_x = 0;
	}
	else if (is(0, 29))
	{
		if (hasSelection)
			stb_textedit_move_to_last(slot, state);
		else
			++state->cursor;
		stb_textedit_clamp(slot, state);
		state->has_preferred_x = 0;
	}
	else if (is(Shift, 28))
	{
		stb_textedit_clamp(slot, state);
		stb_textedit_prep_selection_at_cursor(state);
		if (state->select_end > 0)
			--state->select_end;
		state->cursor = state->select_end;
		state->has_preferred_x = 0;
	}
	else if (is(Shift, 29))
	{
		stb_textedit_prep_selection_at_cursor(state);
		// Stepping first and clamping after lets the end of the text absorb the extra step.
		++state->select_end;
		stb_textedit_clamp(slot, state);
		state->cursor = state->select_end;
		state->has_preferred_x = 0;
	}
	else if (plainOrShift(30) || plainOrShift(31))
	{
		// With a single line, Up and Down become Command+Up and Command+Down, keeping Shift:
		// Shift+Up (2) turns into 18 and selects to the start. Those values match later branches,
		// so the call nests once.
		if (state->line_limit < 2)
			stb_textedit_key(slot, state, ZelTextEdit_combineKeyAndModifier(c, mods | Command));
		else
			verticalMove(slot, state, c == 31, shift);
	}
	else if (is(0, 1) || is(Command, 28))
	{
		stb_textedit_clamp(slot, state);
		// Collapsing comes first because rowStart looks at the cursor: the row is the one where
		// the selection begins.
		stb_textedit_move_to_first(state);
		state->cursor = rowStart(slot, state);
		state->has_preferred_x = 0;
	}
	else if (is(0, 4) || is(Command, 29))
	{
		stb_textedit_clamp(slot, state);
		stb_textedit_move_to_first(state);
		state->cursor = rowEnd(slot, state);
		state->has_preferred_x = 0;
	}
	else if (is(Shift, 1) || is(Shift | Command, 28))
	{
		stb_textedit_clamp(slot, state);
		stb_textedit_prep_selection_at_cursor(state);
		// Only the moving end goes to the row's start; select_start stays as the anchor.
		state->cursor = state->select_end = rowStart(slot, state);
		state->has_preferred_x = 0;
	}
	else if (is(Shift, 4) || is(Shift | Command, 29))
	{
		stb_textedit_clamp(slot, state);
		stb_textedit_prep_selection_at_cursor(state);
		state->cursor = state->select_end = rowEnd(slot, state);
		state->has_preferred_x = 0;
	}
	else if (is(Control, 65) || is(Command, 30))
	{
		state->cursor = state->select_start = state->select_end = 0;
		state->has_preferred_x = 0;
	}
	else if (is(Control, 69) || is(Command, 31))
	{
		state->cursor = len;
		// Equal ends mean no selection, whatever their value, so 0 serves although the cursor is
		// at the end.
		state->select_start = state->select_end = 0;
		state->has_preferred_x = 0;
	}
	else if (is(Shift | Control, 65) || is(Shift | Command, 30))
	{
		stb_textedit_prep_selection_at_cursor(state);
		state->cursor = state->select_end = 0;
		state->has_preferred_x = 0;
	}
	else if (is(Shift | Control, 69) || is(Shift | Command, 31))
	{
		stb_textedit_prep_selection_at_cursor(state);
		state->cursor = state->select_end = len;
		state->has_preferred_x = 0;
	}
	else if (is(Option, 28) || is(Option, 29))
	{
		if (hasSelection)
			c == 28 ? stb_textedit_move_to_first(state) : stb_textedit_move_to_last(slot, state);
		else
		{
			state->cursor = c == 28 ? stb_textedit_move_to_word_previous(slot, state->cursor)
									: stb_textedit_move_to_word_next(slot, state->cursor);
			// Brings a result past the end, as the forward search gives at the end of the text,
			// back into range.
			stb_textedit_clamp(slot, state);
		}
	}
	else if (is(Shift | Option, 28) || is(Shift | Option, 29))
	{
		// The anchor is set only when a selection begins, so repeated presses extend the same one.
		if (!hasSelection)
			state->select_start = state->select_end = state->cursor;
		state->cursor = c == 28 ? stb_textedit_move_to_word_previous(slot, state->cursor) : stb_textedit_move_to_word_next(slot, state->cursor);
		state->select_end = state->cursor;
		stb_textedit_clamp(slot, state);
	}
	else if (plainOrShift(8))
	{
		if (hasSelection)
			stb_textedit_delete_selection(slot, state);
		else
		{
			stb_textedit_clamp(slot, state);
			if (state->cursor > 0)
			{
				// The character before the cursor goes first, then the cursor follows it back.
				stb_textedit_delete(slot, state, state->cursor - 1, 1);
				--state->cursor;
			}
		}
		state->has_preferred_x = 0;
	}
	else if (plainOrShift(127))
	{
		if (hasSelection)
			stb_textedit_delete_selection(slot, state);
		else if (state->cursor < len)
			stb_textedit_delete(slot, state, state->cursor, 1);
		state->has_preferred_x = 0;
	}
	else if (is(Option, 8) || is(Option, 127))
	{
		if (hasSelection)
			stb_textedit_delete_selection(slot, state);
		else
		{
			stb_textedit_clamp(slot, state);
			if (c == 8 && state->cursor > 0)
			{
				int w = std::max(stb_textedit_move_to_word_previous(slot, state->cursor), 0);
				stb_textedit_delete(slot, state, w, state->cursor - w);
				state->cursor = w;
			}
			else if (c == 127 && state->cursor < len)
			{
				// In "foo bar" with the cursor at 3, the next word end is 7, so " bar" is removed
				// and the cursor stays.
				int w = std::min(stb_textedit_move_to_word_next(slot, state->cursor), len);
				stb_textedit_delete(slot, state, state->cursor, w - state->cursor);
			}
		}
		state->has_preferred_x = 0;
	}
	else if (is(Command, 8))
	{
		if (hasSelection)
			stb_textedit_delete_selection(slot, state);
		else
		{
			stb_textedit_clamp(slot, state);
			if (state->cursor > 0)
			{
				// Goes back to a line break in the text, not to the edge of a wrapped row, and
				// keeps the break: in "ab\ncd" at 5, b stops at 3 and "cd" goes.
				int b = state->cursor;
				while (b > 0 && !ZelTextEdit_isNewLine((uint32_t)characterAt(slot, b - 1)))
					--b;
				stb_textedit_delete(slot, state, b, state->cursor - b);
				state->cursor = b;
			}
		}
		state->has_preferred_x = 0;
	}
	else if (is(Command, 127))
	{
		if (hasSelection)
			stb_textedit_delete_selection(slot, state);
		else
		{
			stb_textedit_clamp(slot, state);
			if (state->cursor < len)
			{
				// The forward counterpart: the break that ends the line stays, and the cursor need
				// not move.
				int i = state->cursor;
				while (i < len && !ZelTextEdit_isNewLine((uint32_t)characterAt(slot, i)))
					++i;
				stb_textedit_delete(slot, state, state->cursor, i - state->cursor);
			}
		}
		state->has_preferred_x = 0;
	}
	else if (is(Command, 1))
	{
		stb_textedit_clamp(slot, state);
		// The selection runs backwards, from the end to 0; copying sorts the two ends, so the
		// direction does not matter there.
		state->select_start = state->cursor = len;
		state->select_end = 0;
		state->has_preferred_x = 0;
	}
	else if (is(Command, 26))
	{
		// Undo replays the machine's records, so an edit that calls the slot hooks directly must
		// add its own, as insertCharacter does.
		stb_text_undo(slot, state);
		state->has_preferred_x = 0;
	}
	else if (is(Command, 25) || is(Shift | Command, 26))
	{
		stb_text_redo(slot, state);
		state->has_preferred_x = 0;
	}
	else
		insertCharacter(slot, state, key);
}

// ---------------------------------------------------------------- mouse

void stb_textedit_click(ZelTextEditSlot *slot, STB_TexteditState *state, float x, float y)
{
	// All three become equal, which drops the selection and sets the anchor for a drag that
	// follows.
	state->cursor = state->select_start = state->select_end = ZelTextEdit_locateCoord(slot, state, x, y);
	state->has_preferred_x = 0;
}

bool stb_textedit_drag(ZelTextEditSlot *slot, STB_TexteditState *state, float x, float y)
{
	int before = state->select_end;
	// select_start is left alone, so the selection spans from the click to here.
	state->select_end = state->cursor = ZelTextEdit_locateCoord(slot, state, x, y);
	return state->select_end != before;
}

void ZelTextEdit_selectFromCursorToSeparator(ZelTextEditSlot *slot, STB_TexteditState *state, bool (*stop)(uint32_t codePoint))
{
	const std::vector<uint32_t> &points = slot->points;
	int n = (int)points.size();
	if (n == 0)
		return;
	// With no selection this makes both ends the cursor, so the scans below have a start.
	stb_textedit_prep_selection_at_cursor(state);
	int s = std::min(state->select_start, n);
	int oldEnd = state->select_end;
	state->select_start = 0;
	// Scans back for the nearest stop and starts just after it. In "foo bar baz" with the cursor
	// at 5 and spaces as stops, the start is 4 and the forward scan ends at 7: "bar". Without a
	// stop the defaults 0 and n hold.
	for (int i = s; i >= 1; --i)
		if (i < n && stop(points[i]))
		{
			state->select_start = i + 1;
			break;
		}
	state->select_end = state->cursor = n;
	for (int i = std::max(oldEnd, 0); i < n; ++i)
		if (stop(points[i]))
		{
			state->select_end = state->cursor = i;
			break;
		}
}

// ---------------------------------------------------------------- clipboard

void ZelTextEdit_copy(ZelTextEditSlot *slot, STB_TexteditState *state)
{
	int n = stringLength(slot);
	// The ends may come in either order and are clamped to the text before they index the points.
	int low = std::clamp(std::min(state->select_start, state->select_end), 0, n);
	int high = std::clamp(std::max(state->select_start, state->select_end), 0, n);
	ZelText piece = ZelText_makeFromUtf32(slot->points.data() + low, (size_t)(high - low));
	ZelText_retain(piece);
	ZelClipboard_setText(piece);
	ZelText_release(piece);
}

bool ZelTextEdit_cut(ZelTextEditSlot *slot, STB_TexteditState *state)
{
	if (!STB_TEXT_HAS_SELECTION(state))
		return false;
	// Copying comes first, since the cut removes the selected characters. Without a selection the
	// clipboard is left as it was.
	ZelTextEdit_copy(slot, state);
	stb_textedit_cut(slot, state);
	return true;
}

void ZelTextEdit_paste(ZelTextEditSlot *slot, STB_TexteditState *state)
{
	ZelText contents = ZelClipboard_getContents();
	ZelText_retain(contents);
	// The first pasted line joins the line at the cursor, hence the plus 1: limit 3 with 2 lines
	// present lets 2 lines in, adding one line feed. A full text still takes one line.
	ZelText truncated = ZelTextEdit_truncateLines(contents, state->line_limit - ZelTextEdit_lineCount(slot) + 1);
	ZelText_retain(truncated);
	size_t count = 0;
	uint32_t *points = ZelText_getUtf32Values(truncated, &count);
	// Widened to the machine's 64-bit character type; the 32-bit array can be freed once copied.
	std::vector<uint64_t> characters(points, points + (points ? count : 0));
	free(points);
	stb_textedit_paste(slot, state, characters.data(), (int)characters.size());
	ZelText_release(truncated);
	ZelText_release(contents);
}
