#pragma once
/**
 * ZelText: every string value of the framework.
 *
 * A text is a pointer to a NUL-terminated UTF-8 byte string. NULL is a valid
 * value (no text), distinct from the empty text "". A text made here is a
 * malloc'ed block registered with the runtime's reference counting (ZelHeap.h)
 * with `free` as its deallocator, at a count of 0: registration is no
 * reference, the caller retains what it keeps ("new text" below). Texts are
 * immutable: no function changes the bytes of a text it is given, and no
 * function retains or releases its arguments.
 *
 * Units: every length, position and count of characters is in UTF-16 code
 * units, positions counted from 1 (an emoji has length 2, a precomposed "é"
 * 1, "e" plus a combining accent 2). Only ZelText_byteCount,
 * ZelText_makeWithMaxLength, ZelText_makeFromData, ZelText_isValidUtf8,
 * ZelText_isASCII7 and ZelText_trim look at bytes.
 *
 * Text that is not valid UTF-8 fails to decode: it has length 0, is equal to
 * nothing but itself, orders before nothing, and the other operations treat
 * it as stated per function (mostly as the empty text).
 *
 * Some functions return one of their arguments unchanged (the same pointer):
 * a caller that releases both an argument and a result first checks whether
 * they are the same text. Heap strings (summaries, JSON texts, format
 * results) are malloc'ed and not registered: the caller frees them.
 *
 * Every function may run on any thread at the same time as any other.
 * The locale services are in ZelLocale.h; search, matching and editing in
 * ZelTextEditing.h.
 */

#include "ZelGenericList.h"
#include "ZelTypeConvention.h"

#include <cstddef>
#include <cstdint>

typedef const char *ZelText;

ZEL_LIST_HANDLE(ZelText)
ZEL_MODULE_DETAILS_DECLARE(ZelText)

extern "C" {

// Construction and conversion ----------------------------------------------

/// A new text copying `bytes` up to their NUL; NULL gives "" (never NULL).
ZelText ZelText_make(const char *bytes);
/// Registers the malloc'ed block `bytes` itself as a text (taking it over) and
/// returns it; NULL gives NULL. A block that is already registered is returned
/// as it is (logged).
ZelText ZelText_makeWithoutCopying(char *bytes);
/// A new text of the bytes up to the first NUL or `maximumByteCount`, whichever
/// comes first (may cut a multi-byte character). NULL or a maximum of 0 give "".
ZelText ZelText_makeWithMaxLength(const char *bytes, size_t maximumByteCount);
/// NULL when `bytes` is NULL, `byteCount` is 0 or the bytes are not valid UTF-8
/// (ZelText_isValidUtf8); otherwise ZelText_makeWithMaxLength(bytes, byteCount).
ZelText ZelText_makeFromData(const unsigned char *bytes, size_t byteCount);
/// True when the bytes, up to the first NUL or `byteCount`, are well-formed
/// UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF); a final
/// sequence cut short by the end counts as valid. NULL gives true.
bool ZelText_isValidUtf8(const unsigned char *bytes, size_t byteCount);
/// NULL gives NULL; otherwise a new text of `bytes` decoded as Mac OS Roman.
ZelText ZelText_makeFromMacRoman(const char *bytes);
/// A new text of `count` code points. A count of 0, NULL points, or any value
/// that is no Unicode scalar value (a surrogate, above U+10FFFF) give "".
/// Never NULL.
ZelText ZelText_makeFromUtf32(const uint32_t *points, size_t count);
/// The code points of `text` (a surrogate pair gives one value) as a malloc'ed
/// array that the caller frees; `count` receives their number. NULL, empty
/// and undecodable texts give NULL and a count of 0.
uint32_t *ZelText_getUtf32Values(ZelText text, size_t *count);
/// A heap string formatted with vsnprintf (process locale, which stays "C").
char *ZelText_format(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Value-type operations ------------------------------------------------------

/// A JSON string gives a new text of its characters; anything else NULL.
ZelText ZelText_makeFromJson(json_object *json);
/// NULL gives NULL (JSON null); otherwise a new JSON string of the text.
json_object *ZelText_getJson(ZelText text);
/// The JSON text (plain form); NULL gives "null". Heap string.
char *ZelText_getString(ZelText text);
/// "<code>…</code>" of the first 1024 units (then "…"), with "&" and "<"
/// escaped; NULL and "" give "<code>&#0;</code>". Heap string.
char *ZelText_getSummary(ZelText text);
void ZelText_retain(ZelText text);
void ZelText_release(ZelText text);
/// Same pointer (both NULL included) is equal. Otherwise false when one is NULL
/// or either fails to decode; else equal after canonical (NFD) and width
/// (half-/full-width) folding, case-sensitive.
bool ZelText_areEqual(ZelText a, ZelText b);
/// NULL sorts after every text (NULL is not less than NULL); false when either
/// fails to decode; else code-unit order of the folded forms, a proper prefix
/// first, no collation (so "Z" < "a").
bool ZelText_isLessThan(ZelText a, ZelText b);
/// ZelText_isLessThan with case folding.
bool ZelText_isLessThanCaseInsensitive(ZelText a, ZelText b);
/// Both texts read as JSON and then as reals (ZelReal_makeFromJson): a < b;
/// false when either is NaN.
bool ZelText_isLessThanNumeric(ZelText a, ZelText b);

// Measures and tests ---------------------------------------------------------

/// UTF-16 units; 0 for NULL and for text that is not valid UTF-8.
size_t ZelText_length(ZelText text);
/// Bytes before the NUL; 0 for NULL.
size_t ZelText_byteCount(ZelText text);
/// True for NULL and "".
bool ZelText_isEmpty(ZelText text);
bool ZelText_isPopulated(ZelText text);
/// True when every byte is below 0x80; `text` must not be NULL (NULL gives true).
bool ZelText_isASCII7(ZelText text);

// Substrings, concatenation, truncation, replacement -------------------------

/// A new text of `length` units from position `start` (from 1). A start below 1
/// counts against the length; a start past the end or a negative length give
/// ""; the length is clipped at the end. NULL and undecodable texts give "".
/// A cut through a surrogate pair writes the half it keeps as U+FFFD, so the
/// result is valid UTF-8 and keeps its length in units.
ZelText ZelText_substring(ZelText text, int32_t start, int32_t length);
/// A new text joining `texts[0 … count−1]`, skipping NULL and undecodable
/// elements ("" when all are skipped); a count of 0 gives NULL.
ZelText ZelText_append(const ZelText *texts, size_t count);
/// NULL gives a new "". A text no longer than `maximumLength` (compared as
/// unsigned, so a negative maximum keeps every text) is returned itself.
/// Otherwise a new text of `maximumLength` units and "…" (U+2026): position 1
/// keeps the first units and puts the ellipsis after them; position 0 keeps
/// the last units with the ellipsis before them; any other position keeps the
/// last units with the ellipsis after them.
ZelText ZelText_truncateWithEllipsis(ZelText text, int32_t maximumLength, int32_t ellipsisPosition);
/// NULL text gives NULL; a NULL (or undecodable) text to find, or an
/// undecodable replacement, gives `text` itself. Otherwise a new text with every
/// non-overlapping occurrence (found from the start, canonically equivalent
/// sequences match, case-sensitive) replaced; a NULL replacement deletes; an
/// empty text to find matches nothing.
ZelText ZelText_replace(ZelText text, ZelText toFind, ZelText replacement);

}

namespace zel::text
{
/// One empty text for the whole process, registered as a singleton: values
/// that stand in for a missing element (the default a list hands out) carry
/// it, so callers that drop it without a release leak nothing and callers
/// that release it free nothing.
ZelText sharedEmptyText();
/// A new text of `bytes` as one can show them: valid UTF-8 as it is, and each
/// ill-formed sequence (a lone byte, a sequence cut short) written as U+FFFD,
/// as a file manager shows a name that is not UTF-8. NULL gives NULL.
ZelText makeShowable(const char *bytes);
}
