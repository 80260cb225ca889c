/*
 * Holds a console's text as one UTF-16 string, with the selection and scroll position kept as
 * numbers into it, and converts it from and to UTF-8. Appending and typing both add at the end,
 * and typing can first report the characters, words and lines it completes. Line counts and the
 * furthest scroll position are worked out from the newlines on demand. A change that can move that
 * furthest position therefore has to ask whether the view is at the end before it alters anything.
 */
#include "ZelConsoleText.h"

#include <algorithm>

namespace zel::console {

// Decodes into a local string and moves it to `out` only on success, so a failure leaves `out` as
// it was. NULL reads as empty text.
bool utf8ToUtf16(const char *utf8, std::u16string *out)
{
	std::u16string result;
	const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8 ? utf8 : "");
	while (*p)
	{
		uint32_t c = *p++;
		int more = 0;
		uint32_t minimum = 0;
		if (c < 0x80)
			more = 0;
		else if ((c & 0xE0) == 0xC0)
			more = 1, c &= 0x1F, minimum = 0x80;
		else if ((c & 0xF0) == 0xE0)
			more = 2, c &= 0x0F, minimum = 0x800;
		else if ((c & 0xF8) == 0xF0)
			more = 3, c &= 0x07, minimum = 0x10000;
		else
			return false;
		for (int i = 0; i < more; ++i)
		{
			// The terminating zero fails this test too, so a sequence cut short at the end is
			// refused before anything past the terminator is read.
			if ((*p & 0xC0) != 0x80)
				return false;
			c = (c << 6) | (*p++ & 0x3F);
		}
		// `minimum` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
		// reach.
		if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
			return false;
		if (c >= 0x10000)
		{
			// U+1F600 leaves 0xF600, whose upper ten bits are 0x3D and lower ten 0x200, giving
			// D83D DE00.
			c -= 0x10000;
			result.push_back(char16_t(0xD800 + (c >> 10)));
			result.push_back(char16_t(0xDC00 + (c & 0x3FF)));
		}
		else
			result.push_back(char16_t(c));
	}
	*out = std::move(result);
	return true;
}

std::string utf16ToUtf8(const std::u16string &text)
{
	std::string out;
	for (size_t i = 0; i < text.size(); ++i)
	{
		uint32_t c = text[i];
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
			c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
		else if (c >= 0xD800 && c <= 0xDFFF)
			c = 0xFFFD;  // an unpaired half
		if (c < 0x80)
			out.push_back(char(c));
		else if (c < 0x800)
		{
			out.push_back(char(0xC0 | (c >> 6)));
			out.push_back(char(0x80 | (c & 0x3F)));
		}
		else if (c < 0x10000)
		{
			out.push_back(char(0xE0 | (c >> 12)));
			out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(char(0x80 | (c & 0x3F)));
		}
		else
		{
			out.push_back(char(0xF0 | (c >> 18)));
			out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
			out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(char(0x80 | (c & 0x3F)));
		}
	}
	return out;
}

namespace {
bool isWhiteSpaceOrNewline(char16_t c)
{
	return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0
		|| c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
bool isNewline(char16_t c)
{
	return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}
}  // namespace

bool ConsoleText::appendLine(const char *utf8)
{
	std::u16string line;
	if (!utf8ToUtf16(utf8, &line))
		return false;
	// Asked before the text grows: the new newline can raise the last scroll position, and a view
	// at the end would then look scrolled up.
	bool atEnd = isScrolledToEnd();
	text += line;
	text.push_back(u'\n');
	if (atEnd)
		scrollToEnd();
	return true;
}

void ConsoleText::clear(void)
{
	text.clear();
	selectionStart = selectionLength = 0;
	firstVisibleLine = 0;
}

bool ConsoleText::shouldChangeText(size_t location, size_t markedLength, const std::u16string &replacement, const Typed *typed) const
{
	// With 5 units of text, location 5 with nothing marked passes, and so does location 3 with 2
	// marked.
	if (location + markedLength != text.size())
		return false;
	if (!typed)
		return true;
	for (char16_t c : replacement)
	{
		std::u16string one(1, c);
		if (typed->character)
			typed->character(one);
		// A space typed after "say hi" reports "hi". Text that already ends in white space has no
		// open word, so nothing is reported.
		if (isWhiteSpaceOrNewline(c))
		{
			// The word runs from just after the last white space of the text before the change.
			size_t start = 0;
			for (size_t i = text.size(); i > 0; --i)
				if (isWhiteSpaceOrNewline(text[i - 1]))
				{
					start = i;
					break;
				}
			if (start < text.size() && typed->word)
				typed->word(text.substr(start));
		}
		if (isNewline(c))
		{
			// A newline is white space as well, so the last word is reported before the line.
			size_t start = lastLineStart();
			if (start < text.size() && typed->line)
				typed->line(text.substr(start));
		}
	}
	return true;
}

bool ConsoleText::type(const std::u16string &characters, const Typed *typed)
{
	if (!shouldChangeText(text.size(), 0, characters, typed))
		return false;
	text += characters;
	scrollToEnd();
	return true;
}

void ConsoleText::selectAll(void)
{
	selectionStart = 0;
	selectionLength = text.size();
}

void ConsoleText::select(size_t start, size_t length)
{
	// The start is clamped first so that the subtraction can't wrap: select(3, 10) on 5 units
	// gives 3 and 2.
	selectionStart = std::min(start, text.size());
	selectionLength = std::min(length, text.size() - selectionStart);
}

std::u16string ConsoleText::selectedText(void) const
{
	return text.substr(std::min(selectionStart, text.size()), selectionLength);
}

std::string ConsoleText::getTextUtf8(void) const
{
	return utf16ToUtf8(text);
}

size_t ConsoleText::lastLineStart(void) const
{
	for (size_t i = text.size(); i > 0; --i)
		if (isNewline(text[i - 1]))
			return i;
	return 0;
}

size_t ConsoleText::getLineCount(void) const
{
	// Counts only '\n', as getVisibleTextUtf8 does; the two must agree or scroll positions would
	// point at the wrong lines.
	return size_t(std::count(text.begin(), text.end(), u'\n')) + 1;
}

void ConsoleText::setVisibleLineCount(size_t lines)
{
	bool atEnd = isScrolledToEnd();
	visibleLines = std::max<size_t>(lines, 1);
	if (atEnd)
		scrollToEnd();
	// A taller view lowers the limit: with 10 lines, going from 2 visible to 5 pulls a first line
	// of 7 back to 5.
	firstVisibleLine = std::min(firstVisibleLine, maxFirstVisibleLine());
}

size_t ConsoleText::maxFirstVisibleLine(void) const
{
	size_t lines = getLineCount();
	return lines > visibleLines ? lines - visibleLines : 0;
}

void ConsoleText::scrollBy(long lines)
{
	// Signed, so that scrolling above the top goes negative and clamps to 0 instead of wrapping.
	long target = long(firstVisibleLine) + lines;
	firstVisibleLine = size_t(std::clamp<long>(target, 0, long(maxFirstVisibleLine())));
}

void ConsoleText::scrollToEnd(void)
{
	firstVisibleLine = maxFirstVisibleLine();
}

bool ConsoleText::isScrolledToEnd(void) const
{
	return firstVisibleLine >= maxFirstVisibleLine();
}

std::string ConsoleText::getVisibleTextUtf8(void) const
{
	size_t line = 0, start = 0;
	for (size_t i = 0; i < text.size() && line < firstVisibleLine; ++i)
		if (text[i] == u'\n')
		{
			++line;
			start = i + 1;
		}
	size_t end = start, shown = 0;
	while (end < text.size())
	{
		if (text[end] == u'\n' && ++shown == visibleLines)
			break;
		++end;
	}
	return utf16ToUtf8(text.substr(start, end - start));
}

}  // namespace zel::console
