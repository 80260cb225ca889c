#pragma once
/**
 * The Unicode helpers behind the text module (not part of its interface).
 *
 * Texts are decoded into ICU UTF-16 strings, worked on there and encoded
 * back. Decoding accepts exactly well-formed UTF-8 (a sequence cut short at
 * the end fails). Encoding writes an unpaired surrogate (left by a cut at a
 * UTF-16 position inside a pair) as U+FFFD, so results are always valid
 * UTF-8 and keep their length in units.
 *
 * All functions are reentrant.
 */

#include "ZelText.h"

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace zel::text
{

/// The outcome of scanning bytes as UTF-8.
enum class Utf8Scan
{
	Complete,   ///< well-formed UTF-8
	Incomplete, ///< well-formed up to a final sequence cut short
	Invalid,    ///< a byte that no well-formed UTF-8 allows where it stands
};

/// Scans all of `bytes` (NULs included) with a table-driven UTF-8 validator.
Utf8Scan scanUtf8(std::string_view bytes);

/// True when all of `bytes` is well-formed UTF-8 (strictly: a final sequence cut short fails).
inline bool isDecodable(std::string_view bytes)
{
	return scanUtf8(bytes) == Utf8Scan::Complete;
}

/// Decodes `text` into `out`; false (and `out` empty) for NULL and for text that is not valid UTF-8.
bool decode(ZelText text, icu::UnicodeString &out);

/// A new text (registered, count 0) of these bytes.
ZelText makeText(std::string_view bytes);

/// A new text of `string` in UTF-8 (unpaired surrogates as U+FFFD).
ZelText makeText(const icu::UnicodeString &string);

/// Folding options of the comparisons.
enum Fold : unsigned
{
	FoldCanonical = 0, ///< always: canonically equivalent sequences become the same (NFD)
	FoldWidth = 1,     ///< half-width and full-width forms become their ordinary forms
	FoldCase = 2,      ///< case folding
};

/// `string` folded by `options`; unpaired surrogates become U+FFFD first.
icu::UnicodeString fold(const icu::UnicodeString &string, unsigned options);

/// True when folding with `options` leaves every substring of `string`
/// unchanged (so windows can be compared unit by unit).
bool isFoldInvariant(const icu::UnicodeString &string, unsigned options);

}

#include <vector>

namespace zel::text
{

/// A range of UTF-16 units, from 0.
struct Occurrence
{
	int32_t start;
	int32_t length;
};

/// The occurrences of `pattern` in `source` matched up to canonical
/// equivalence (case-sensitive, no width folding): each occurrence covers
/// whole combining sequences of `source`. Found from the start; without
/// overlap unless `overlapping`.
std::vector<Occurrence> findCanonical(const icu::UnicodeString &source, const icu::UnicodeString &pattern, bool overlapping);

}
