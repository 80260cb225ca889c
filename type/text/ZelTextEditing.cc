/*
 * Searches, compares, recases, joins, splits and edits texts, with positions from 1 in UTF-16
 * units. The three find functions share one path: prepareSearch decodes both texts and rules out
 * hopeless cases, then windowMatches compares stretches of the text with the one sought.
 * ZelText_compare sends wildcards and regular expressions to their own matchers and the other
 * rules to compareWindows, lower-casing both sides first when case is to be ignored. Inserting and
 * removing work out positions and leave the cutting and joining to ZelText_substring and
 * ZelText_append, then drop the pieces.
 */
#include "ZelTextEditing.h"

#include "ZelList_ZelInteger.h"
#include "ZelLocale.h"
#include "ZelTextUnicode.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <fnmatch.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using zel::text::decode;
using zel::text::makeText;

namespace
{

/// Releases a temporary unless it is one of the caller's arguments.
void releaseTemporary(ZelText temporary, ZelText argument1, ZelText argument2 = nullptr)
{
	// The pointer tests protect the caller's own texts: the retain and release below would free
	// one that stands at a count of 0.
	if (temporary && temporary != argument1 && temporary != argument2)
	{
		ZelRetain(temporary);
		ZelRelease(temporary);
	}
}

/// Window search: the positions (from 1) in [first, last] where the window of
/// `toFind`'s length equals `toFind` by ZelText_areEqual. Stops at the first
/// match when `firstOnly`.
std::vector<uint64_t> windowMatches(const icu::UnicodeString &text, const icu::UnicodeString &toFind, uint64_t first, uint64_t last, bool firstOnly)
{
	std::vector<uint64_t> matches;
	// The length is taken before folding, so matches have as many units as `toFind`. A one-unit
	// "é" is therefore not found where the text spells it as "e" plus an accent.
	const int32_t windowLength = toFind.length();
	const icu::UnicodeString target = zel::text::fold(toFind, zel::text::FoldWidth);
	// When folding changes nothing in the text, ICU's plain search replaces folding window by
	// window. A target with U+FFFD is left to the slower loop, which folds each window by itself.
	if (zel::text::isFoldInvariant(text, zel::text::FoldWidth) && target.indexOf(static_cast<UChar>(0xFFFD)) < 0)
	{
		// Every window folds to itself: only a window equal to the folded
		// target, unit for unit, can match.
		if (target.length() != windowLength)
			return matches;
		for (uint64_t i = first; i <= last;)
		{
			// Positions count from 1 and ICU from 0, hence −1 on the way in and +1 on the way out.
			int32_t found = text.indexOf(target, static_cast<int32_t>(i - 1));
			if (found < 0 || static_cast<uint64_t>(found) + 1 > last)
				break;
			matches.push_back(static_cast<uint64_t>(found) + 1);
			if (firstOnly)
				break;
			// Goes on one unit after the start of the match, not after its end, so overlapping
			// matches are reported: "aa" in "aaa" gives 1 and 2.
			i = static_cast<uint64_t>(found) + 2;
		}
		return matches;
	}
	for (uint64_t i = first; i <= last; ++i)
	{
		// Each window is folded alone, since folding the whole text first could change lengths and
		// shift the positions returned.
		icu::UnicodeString window = text.tempSubString(static_cast<int32_t>(i - 1), windowLength);
		if (zel::text::fold(window, zel::text::FoldWidth) == target)
		{
			matches.push_back(i);
			if (firstOnly)
				break;
		}
	}
	return matches;
}

/// The decoded text and the decoded text to find, when a window search can
/// find anything; false when it cannot (then the caller gives "not found").
bool prepareSearch(ZelText text, ZelText toFind, icu::UnicodeString &decodedText, icu::UnicodeString &decodedToFind)
{
	if (!decode(text, decodedText) || !decode(toFind, decodedToFind))
		return false;
	// The callers rely on this: with the text at least as long as what is sought, their last
	// window position comes out as 1 or more.
	return decodedToFind.length() > 0 && decodedText.length() >= decodedToFind.length();
}

bool isTrimmedSpace(unsigned char byte)
{
	// The range takes in tab, line feed, vertical tab, form feed and carriage return. All are
	// ASCII, so trimming cannot cut into a multi-byte character.
	return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

/// The simple (one code point for one) mapping of each code point by `map`,
/// kept only where it does not change the number of units.
icu::UnicodeString mapKeepingUnits(const icu::UnicodeString &string, UChar32 (*map)(UChar32))
{
	icu::UnicodeString mapped;
	for (int32_t i = 0; i < string.length();)
	{
		UChar32 c = string.char32At(i);
		UChar32 m = map(c);
		// A mapping that needs a different number of units is dropped; otherwise offsets in the
		// copy would no longer fit the original string.
		mapped.append(U16_LENGTH(m) == U16_LENGTH(c) ? m : c);
		i += U16_LENGTH(c);
	}
	return mapped;
}

icu::UnicodeString sentenceCase(const icu::UnicodeString &string, const icu::Locale &locale)
{
	icu::UnicodeString lower(string);
	lower.toLower(locale);
	// The boundaries come from an upper-cased copy of the same length: a
	// sentence break needs an upper-case letter after the full stop.
	icu::UnicodeString upper = mapKeepingUnits(lower, u_toupper);
	UErrorCode status = U_ZERO_ERROR;
	std::unique_ptr<icu::BreakIterator> sentences(icu::BreakIterator::createSentenceInstance(locale, status));
	if (U_FAILURE(status) || !sentences)
	{
		ZEL_LOG_ERROR("No sentence boundaries for %s: %s.", locale.getName(), u_errorName(status));
		// Without a break iterator the text is still lower-cased; just the capitals are missing.
		return lower;
	}
	// The iterator reads `upper`, so the changes made to `lower` in the loop do not disturb it,
	// and its offsets hold for both strings.
	sentences->setText(upper);
	for (int32_t start = sentences->first(), end = sentences->next(); end != icu::BreakIterator::DONE; start = end, end = sentences->next())
	{
		if (start < 0 || end <= start || start >= lower.length())
			continue;
		UChar32 c = lower.char32At(start);
		// A boundary inside a surrogate pair is no start of a character, so nothing is changed
		// there.
		if (U16_IS_TRAIL(lower.charAt(start)))
			continue;
		UChar32 title = u_totitle(c);
		// Replaces like with like in length, so later boundaries stay right. Just the first code
		// point of a sentence is looked at: one that opens with a quotation mark or a digit stays
		// in lower case.
		if (title != c && U16_LENGTH(title) == U16_LENGTH(c))
		{
			icu::UnicodeString replacement(title);
			lower.replace(start, U16_LENGTH(c), replacement);
		}
	}
	return lower;
}

bool matchesWildcard(ZelText text, ZelText pattern, bool caseSensitive)
{
	bool matches = false;
	// fnmatch reads characters by the thread's locale; under UTF-8 a "?" stands for a whole "é"
	// rather than one of its two bytes. The block has finished when the call returns, so capturing
	// by reference works.
	zel::locale::performWithUtf8Locale([&](const zel::locale::Locale &)
	{
		// No path flags are set, so "*" also matches "/" and a leading full stop.
		matches = fnmatch(pattern, text ? text : "", caseSensitive ? 0 : FNM_CASEFOLD) != FNM_NOMATCH;
	});
	return matches;
}

/// Regular expressions are port data, so matching must stay bounded whatever
/// the pattern and text: RE2 compiles to automata within a memory budget and
/// matches in time linear in the text, refusing what would exceed the budget
/// (stacked repetitions, nested large counts) as a compilation error. Its POSIX
/// mode reads extended regular expressions; \d \s \w and \b keep their usual
/// meanings, "^" and "$" anchor at the ends of the text only and "." matches
/// a newline, as the C library's matcher does without REG_NEWLINE.
constexpr int64_t regularExpressionMemory = 8 << 20;

bool matchesRegularExpression(ZelText text, ZelText pattern, bool caseSensitive)
{
	bool matches = false;
	zel::locale::performWithUtf8Locale([&](const zel::locale::Locale &)
	{
		RE2::Options options;
		options.set_posix_syntax(true);
		// RE2 heeds this switch and the next two just in POSIX mode; without the first two, \d and
		// \b would be refused there.
		options.set_perl_classes(true);
		options.set_word_boundary(true);
		options.set_one_line(true);
		options.set_dot_nl(true);
		// Just a yes or no is wanted, so parentheses group without recording what they matched.
		options.set_never_capture(true);
		options.set_case_sensitive(caseSensitive);
		options.set_max_mem(regularExpressionMemory);
		options.set_log_errors(false);
		RE2 expression(pattern, options);
		// A pattern that does not compile matches nothing: `matches` is still false when the block
		// returns. RE2's own logging is off, so the message below reports the error.
		if (!expression.ok())
		{
			ZEL_LOG("Error compiling regular expression: %s", expression.error().c_str());
			return;
		}
		// Finds the pattern anywhere in the text; a pattern meant for the whole text has to carry
		// "^" and "$".
		matches = RE2::PartialMatch(text ? text : "", expression);
	});
	return matches;
}

bool compareWindows(ZelText text1, ZelTextComparison kind, ZelText text2)
{
	switch (kind)
	{
	case ZelTextComparison_Equals:
		return ZelText_areEqual(text1, text2);
	case ZelTextComparison_Contains:
		return ZelText_findFirstOccurrence(text1, text2, 1) > 0;
	case ZelTextComparison_BeginsWith:
	case ZelTextComparison_EndsWith:
	{
		size_t length1 = ZelText_length(text1);
		size_t length2 = ZelText_length(text2);
		// NULL and "" both measure 0, so every text begins and ends with them.
		if (length2 == 0)
			return true;
		if (length2 > length1)
			return false;
		// With lengths 5 and 2 the closing window starts at 5 − 2 + 1 = 4 and covers units 4 and
		// 5.
		int32_t start = kind == ZelTextComparison_BeginsWith ? 1 : static_cast<int32_t>(length1 - length2 + 1);
		ZelText window = ZelText_substring(text1, start, static_cast<int32_t>(length2));
		bool equal = ZelText_areEqual(window, text2);
		releaseTemporary(window, text1, text2);
		return equal;
	}
	default:
		return false;
	}
}

int32_t clampToInt32(int64_t value)
{
	return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}

extern "C" uint64_t ZelText_findFirstOccurrence(ZelText text, ZelText toFind, uint64_t startPosition)
{
	// Nothing sought counts as found at the very start, even in a NULL text.
	if (ZelText_isEmpty(toFind))
		return 1;
	icu::UnicodeString decodedText, decodedToFind;
	if (!prepareSearch(text, toFind, decodedText, decodedToFind))
		return 0;
	// Position 0 would name a window that starts before the text; start at 1.
	uint64_t first = std::max<uint64_t>(startPosition, 1);
	// The last position at which a full window still fits: 5 units searched for 2 give 4. A start
	// beyond it finds nothing, so the result is 0.
	uint64_t last = static_cast<uint64_t>(decodedText.length() - decodedToFind.length() + 1);
	std::vector<uint64_t> matches = windowMatches(decodedText, decodedToFind, first, last, true);
	return matches.empty() ? 0 : matches.front();
}

extern "C" uint64_t ZelText_findLastOccurrence(ZelText text, ZelText toFind)
{
	if (ZelText_isEmpty(toFind))
		return text ? ZelText_length(text) + 1 : 1;
	icu::UnicodeString decodedText, decodedToFind;
	if (!prepareSearch(text, toFind, decodedText, decodedToFind))
		return 0;
	uint64_t last = static_cast<uint64_t>(decodedText.length() - decodedToFind.length() + 1);
	// Collects every match from the front and takes the last one, so the cost grows with the whole
	// text.
	std::vector<uint64_t> matches = windowMatches(decodedText, decodedToFind, 1, last, false);
	return matches.empty() ? 0 : matches.back();
}

extern "C" ZelList_ZelInteger ZelText_findOccurrences(ZelText text, ZelText toFind)
{
	if (ZelText_isEmpty(text) || ZelText_isEmpty(toFind))
		return nullptr;
	if (ZelText_length(text) < ZelText_length(toFind))
		return nullptr;
	// From here on the result is a list, empty when nothing matches; NULL is kept for an empty
	// argument or a text shorter than the one sought.
	ZelList_ZelInteger positions = ZelListCreate_ZelInteger();
	icu::UnicodeString decodedText, decodedToFind;
	if (!prepareSearch(text, toFind, decodedText, decodedToFind))
		return positions;
	uint64_t last = static_cast<uint64_t>(decodedText.length() - decodedToFind.length() + 1);
	for (uint64_t position : windowMatches(decodedText, decodedToFind, 1, last, false))
		ZelListAppendValue_ZelInteger(positions, static_cast<ZelInteger>(position));
	return positions;
}

extern "C" bool ZelText_compare(ZelText text1, ZelTextMatchRule rule, ZelText text2)
{
	switch (rule.type)
	{
	case ZelTextComparison_MatchesWildcard:
	case ZelTextComparison_MatchesRegEx:
		// Settled before either matcher runs: an empty regular expression would otherwise match
		// every text. It also keeps a NULL pattern away from both.
		if (ZelText_isEmpty(text2))
			return ZelText_isEmpty(text1);
		return rule.type == ZelTextComparison_MatchesWildcard
				   ? matchesWildcard(text1, text2, rule.isCaseSensitive)
				   : matchesRegularExpression(text1, text2, rule.isCaseSensitive);
	case ZelTextComparison_Equals:
	case ZelTextComparison_Contains:
	case ZelTextComparison_BeginsWith:
	case ZelTextComparison_EndsWith:
	{
		if (rule.isCaseSensitive)
			return compareWindows(text1, rule.type, text2);
		// Lower-casing leaves NULL as NULL, so the comparison still tells no text from empty text.
		// Both copies are temporaries and are dropped after the comparison.
		ZelText lower1 = ZelText_changeCase(text1, ZelTextCase_Lower);
		ZelText lower2 = ZelText_changeCase(text2, ZelTextCase_Lower);
		bool result = compareWindows(lower1, rule.type, lower2);
		releaseTemporary(lower1, text1, text2);
		releaseTemporary(lower2, text1, text2);
		return result;
	}
	default:
		return false;
	}
}

extern "C" ZelText ZelText_changeCase(ZelText text, ZelTextCase textCase)
{
	if (!text)
		return nullptr;
	// ASCII text skips ICU and with it the user's locale: "I" becomes "i" even under Turkish,
	// where ICU's rule gives a dotless "ı".
	if (textCase == ZelTextCase_Lower && ZelText_isASCII7(text))
	{
		std::string lower(text);
		for (char &c : lower)
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char>(c - 'A' + 'a');
		return makeText(std::string_view(lower));
	}
	icu::UnicodeString string;
	decode(text, string); // text that does not decode works as the empty text
	icu::Locale locale = zel::locale::userIcuLocale();
	switch (textCase)
	{
	case ZelTextCase_Lower:
		string.toLower(locale);
		break;
	case ZelTextCase_Upper:
		// Full case mapping can lengthen the text: "ß" becomes "SS". Positions found before need
		// not fit the result.
		string.toUpper(locale);
		break;
	case ZelTextCase_Word:
		// Given no iterator, ICU opens a word iterator for the locale. It also lower-cases the
		// rest of each word, so "heLLO wORLD" gives "Hello World".
		string.toTitle(nullptr, locale);
		break;
	case ZelTextCase_Sentence:
		string = sentenceCase(string, locale);
		break;
	default:
		// An unknown case leaves the characters alone but still returns a new text.
		break;
	}
	return makeText(string);
}

extern "C" ZelText ZelText_appendWithSeparator(ZelList_ZelText texts, ZelText separator, bool includeEmptyParts)
{
	uint64_t count = ZelListGetCount_ZelText(texts);
	if (count == 0)
		return nullptr;
	std::vector<ZelText> pieces;
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelText item = ZelListGetValue_ZelText(texts, i);
		if (includeEmptyParts)
		{
			// A NULL item adds nothing when joined, yet its separators stay: "a", NULL, "b" with
			// ", " gives "a, , b".
			pieces.push_back(item);
			if (i < count)
				pieces.push_back(separator);
		}
		else if (ZelText_isPopulated(item))
		{
			// The separator goes in just ahead of a piece that follows another, so skipped items
			// leave no leading, trailing or doubled separators.
			if (!pieces.empty())
				pieces.push_back(separator);
			pieces.push_back(item);
		}
	}
	// If every item was skipped there are no pieces, and ZelText_append returns NULL for a count
	// of 0, the same as for an empty list.
	return ZelText_append(pieces.data(), pieces.size());
}

extern "C" ZelText ZelText_insert(ZelText text, int32_t position, ZelText newText)
{
	// This return and the next hand back an argument itself, so a caller must compare pointers
	// before releasing both.
	if (!newText)
		return text;
	if (!text)
		return newText;
	int64_t length = static_cast<int64_t>(ZelText_length(text));
	// Just positions past the last unit append. In "abc", position 4 puts "X" at the end, while
	// position 3 goes on to the split below and gives "abXc".
	if (position > length)
	{
		ZelText parts[] = {text, newText};
		return ZelText_append(parts, 2);
	}
	if (position <= 1)
	{
		ZelText parts[] = {newText, text};
		return ZelText_append(parts, 2);
	}
	ZelText before = ZelText_substring(text, 1, position - 1);
	ZelText after = ZelText_substring(text, position, clampToInt32(length - position + 1));
	ZelText parts[] = {before, newText, after};
	ZelText result = ZelText_append(parts, 3);
	releaseTemporary(before, text, newText);
	releaseTemporary(after, text, newText);
	return result;
}

extern "C" ZelText ZelText_removeAt(ZelText text, int32_t startPosition, int32_t length)
{
	int64_t total = static_cast<int64_t>(ZelText_length(text));
	int64_t start = startPosition;
	int64_t count = length;
	if (start < 1)
	{
		// Units before the text use up part of the length: start −1 with length 4 removes the
		// first 2 units.
		count -= 1 - start;
		start = 1;
	}
	// With nothing to remove the result is a new copy, never the argument; for NULL it is "".
	if (start > total || count < 1)
		return ZelText_make(text);
	ZelText before = ZelText_substring(text, 1, clampToInt32(start - 1));
	// Asks for more than can be left and lets ZelText_substring clip it. Removing 2 units at 3
	// from "abcdef" joins "ab" with what starts at 5, "ef". The clamp keeps a huge length from
	// wrapping round.
	ZelText after = ZelText_substring(text, clampToInt32(start + count), clampToInt32(total - start + 1));
	ZelText parts[] = {before, after};
	ZelText result = ZelText_append(parts, 2);
	releaseTemporary(before, text);
	releaseTemporary(after, text);
	return result;
}

extern "C" ZelText ZelText_trim(ZelText text)
{
	if (!text)
		return nullptr;
	const unsigned char *begin = reinterpret_cast<const unsigned char *>(text);
	const unsigned char *end = begin + strlen(text);
	while (begin < end && isTrimmedSpace(*begin))
		++begin;
	// `end` points one past the last byte kept. In a text of nothing but spaces the first loop has
	// already reached it, so the result is "".
	while (end > begin && isTrimmedSpace(end[-1]))
		--end;
	return makeText(std::string_view(reinterpret_cast<const char *>(begin), static_cast<size_t>(end - begin)));
}

extern "C" ZelText *ZelText_split(ZelText text, ZelText separator, bool includeEmptyParts, size_t *partCount)
{
	size_t ignored;
	if (!partCount)
		partCount = &ignored;
	*partCount = 0;
	icu::UnicodeString source, cut;
	if (!decode(text, source) || !decode(separator, cut))
		return nullptr;
	const int32_t length = source.length();
	// A length of 0 selects the other mode further down: one part for each UTF-16 unit.
	const int32_t separatorLength = cut.length();
	std::vector<ZelText> parts;
	if (separatorLength > 0)
	{
		int32_t start = 1;
		int32_t lastSeparator = 0;
		while (start <= length)
		{
			// Compares unit for unit, without the folding used by the find functions, so a
			// separator has to be spelled exactly as in the text.
			int32_t found = source.indexOf(cut, start - 1);
			// With no separator left, `at` lands one past the end, so the last part takes the rest
			// and the loop stops.
			int32_t at = found >= 0 ? found + 1 : length + 1;
			if (at > start || includeEmptyParts)
				parts.push_back(makeText(source.tempSubString(start - 1, at - start)));
			lastSeparator = at;
			start = at + separatorLength;
		}
		// A separator that closes the text leaves an empty part that the loop does not reach. In
		// "a,b," the last one is at 4 and 4 + 1 − 1 equals the length, so "" follows "a" and "b";
		// in "a,b" the sum is 4 against a length of 3.
		if (includeEmptyParts && length > 0 && lastSeparator + separatorLength - 1 == length)
			parts.push_back(makeText(std::string_view()));
	}
	else
		for (int32_t i = 0; i < length; ++i)
			parts.push_back(makeText(source.tempSubString(i, 1)));
	// Room for at least one element, because malloc(0) may return NULL, which would look like a
	// lack of memory.
	ZelText *array = static_cast<ZelText *>(malloc(sizeof(ZelText) * std::max<size_t>(parts.size(), 1)));
	if (!array)
	{
		ZEL_LOG_ERROR("Out of memory for %zu parts.", parts.size());
		abort();
	}
	// Copies just the pointers: the parts are new texts at a count of 0, and freeing the array
	// does not free them.
	std::copy(parts.begin(), parts.end(), array);
	*partCount = parts.size();
	return array;
}
