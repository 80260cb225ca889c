#pragma once
/**
 * The text of a console window: append-only lines from the program, typing
 * at the end by the user, a selection, and which lines are in view.
 *
 * Positions and lengths are UTF-16 code units, as the typed triggers count them.
 *
 * Ownership and threads: a plain value owned by its window and used on the
 * main thread only; not locked.
 *
 * Failure: a line that is not valid UTF-8 is not appended (appendLine answers false).
 */

#include <cstddef>
#include <functional>
#include <string>

namespace zel::console {

class ConsoleText
{
public:
	/// What typing reports, in order: each character, and the words and lines it ends.
	struct Typed
	{
		std::function<void(const std::u16string &)> character;
		std::function<void(const std::u16string &)> word;
		std::function<void(const std::u16string &)> line;
	};

	/// Appends `utf8` and a newline. False (nothing appended) when it isn't valid UTF-8.
	/// Keeps the view at the end when it was there; otherwise leaves it where it is.
	bool appendLine(const char *utf8);
	/// Deletes every character.
	void clear(void);

	/// Asked before the user's change of `length` units at `location`,
	/// replacing them by `replacement`, with `markedLength` units still being
	/// composed: accepted only when it starts at the end of the committed text.
	/// When accepted and `typed` is given, reports each unit of the
	/// replacement as the text stood before the change.
	bool shouldChangeText(size_t location, size_t markedLength, const std::u16string &replacement, const Typed *typed) const;
	/// The user types `characters` at the end (reported through `typed` when
	/// given) and the view follows. False when the change was refused.
	bool type(const std::u16string &characters, const Typed *typed);
	/// The user deletes the unit before the end: always refused (the text is append-only).
	bool deleteBackward(void) const { return shouldChangeText(text.empty() ? 0 : text.size() - 1, 0, u"", nullptr); }

	void selectAll(void);
	void select(size_t start, size_t length);
	bool hasSelection(void) const { return selectionLength > 0; }
	std::u16string selectedText(void) const;

	const std::u16string &getText(void) const { return text; }
	std::string getTextUtf8(void) const;
	/// Lines shown: a newline ends a line; the text after the last newline is a line of its own.
	size_t getLineCount(void) const;

	/// How many lines fit in the view; the first line in view.
	void setVisibleLineCount(size_t lines);
	size_t getVisibleLineCount(void) const { return visibleLines; }
	size_t getFirstVisibleLine(void) const { return firstVisibleLine; }
	/// Scrolls by `lines` (positive: towards the end), within the text.
	void scrollBy(long lines);
	void scrollToEnd(void);
	bool isScrolledToEnd(void) const;
	/// The lines in view, joined by newlines, as UTF-8.
	std::string getVisibleTextUtf8(void) const;

private:
	size_t lastLineStart(void) const;
	size_t maxFirstVisibleLine(void) const;

	std::u16string text;
	size_t selectionStart = 0, selectionLength = 0;
	size_t visibleLines = 1;
	size_t firstVisibleLine = 0;
};

/// `utf8` as UTF-16; false when it isn't valid UTF-8 (overlongs, surrogates and values past U+10FFFF included).
bool utf8ToUtf16(const char *utf8, std::u16string *out);
std::string utf16ToUtf8(const std::u16string &text);

}  // namespace zel::console
