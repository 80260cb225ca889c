#pragma once
/**
 * Searching, matching and editing texts.
 *
 * Units, positions (from 1), NULL and undecodable texts are as in ZelText.h.
 * No function retains or releases its arguments; a result that is one of the
 * arguments is said so. Every function may run on any thread; wildcard and
 * regular-expression matching run under the UTF-8 locale service
 * (ZelLocale.h) and may be called from inside one of its blocks.
 */

#include "ZelList_ZelText.h"
#include "ZelText.h"
#include "ZelTextCase.h"

#include "ZelInteger.h"

#include <cstddef>
#include <cstdint>

ZEL_LIST_HANDLE(ZelInteger)

/// The kind of match of ZelText_compare.
enum ZelTextComparison : uint32_t
{
	ZelTextComparison_Equals = 0,
	ZelTextComparison_Contains = 1,
	ZelTextComparison_BeginsWith = 2,
	ZelTextComparison_EndsWith = 3,
	ZelTextComparison_MatchesWildcard = 4,
	ZelTextComparison_MatchesRegEx = 5,
};

/// How ZelText_compare matches: the kind, then whether case matters.
struct ZelTextMatchRule
{
	ZelTextComparison type;
	bool isCaseSensitive;
};

extern "C" {

/// The first position from `startPosition` where a window of the length of
/// `toFind` equals it (ZelText_areEqual: width-insensitive, canonically
/// equivalent, case-sensitive); 0 when none. An empty `toFind` gives 1; a
/// NULL text 0.
uint64_t ZelText_findFirstOccurrence(ZelText text, ZelText toFind, uint64_t startPosition);
/// The last such position; 0 when none. An empty `toFind` gives length + 1
/// (1 for a NULL text).
uint64_t ZelText_findLastOccurrence(ZelText text, ZelText toFind);
/// A new list of every such position, overlapping ones included ("aaa" and
/// "aa" give 1 and 2); NULL for an empty text or an empty `toFind`, and when
/// the text is shorter than `toFind`.
ZelList_ZelInteger ZelText_findOccurrences(ZelText text, ZelText toFind);

/// Whether `text1` equals, contains, begins with, ends with, matches the
/// wildcard pattern (whole text, fnmatch syntax, characters under UTF-8) or
/// matches the POSIX extended regular expression (anywhere in the text)
/// `text2`. Without case sensitivity the first four kinds compare lower-cased
/// copies (ZelText_changeCase); wildcards and regular expressions use the
/// matcher's own case-insensitive mode, so the pattern keeps its meaning
/// ("\S" stays non-space). An empty pattern matches an empty text only. A
/// regular expression that does not compile logs one line and gives false;
/// so does one whose automaton would exceed a fixed memory budget (stacked
/// repetitions such as "a++", counts above 1000, nested large counts), so
/// that no pattern or text can take unbounded memory or time: matching is
/// linear in the text. Pattern syntax: POSIX extended, plus \d \s \w \b and
/// their negations; no back-references or collating elements.
bool ZelText_compare(ZelText text1, ZelTextMatchRule rule, ZelText text2);

/// A new text in the user's locale's case rules: lower, upper, word (first
/// letter of each word in title case, the rest lower) or sentence (lower,
/// with the first character of each sentence capitalised); another value
/// gives an unchanged copy. NULL gives NULL; an undecodable text gives "".
ZelText ZelText_changeCase(ZelText text, ZelTextCase textCase);

/// A new text joining the list's items with `separator` between them. With
/// `includeEmptyParts` every item counts; without, only populated items.
/// NULL when nothing is joined (an empty list, or no populated item without
/// empty parts). A NULL separator joins without one.
ZelText ZelText_appendWithSeparator(ZelList_ZelText texts, ZelText separator, bool includeEmptyParts);

/// `newText` inserted so that it starts at `position` (clamped to the text).
/// A NULL `newText` gives `text` itself; a NULL `text` gives `newText` itself.
ZelText ZelText_insert(ZelText text, int32_t position, ZelText newText);

/// A new text without the `length` units from `startPosition` (a start below 1
/// counts against the length). Nothing to remove gives a copy (NULL gives "").
ZelText ZelText_removeAt(ZelText text, int32_t startPosition, int32_t length);

/// A new text without leading and trailing ASCII white space (space, \t, \n,
/// \v, \f, \r); NULL gives NULL.
ZelText ZelText_trim(ZelText text);

/// The parts of `text` between occurrences of `separator` (exact units), as a
/// malloc'ed array of new texts; the caller frees the array and owns the
/// texts (count 0 each). An empty separator splits into single units. Empty
/// parts are kept only with `includeEmptyParts`. NULL with a count of 0 for a
/// NULL or undecodable text or separator; an empty text gives a count of 0.
ZelText *ZelText_split(ZelText text, ZelText separator, bool includeEmptyParts, size_t *partCount);

}
