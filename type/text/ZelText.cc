/*
 * Makes, converts, compares, measures, cuts and joins NUL-terminated UTF-8 strings. Work that
 * needs UTF-16 positions or canonical equivalence decodes the bytes into an ICU string and encodes
 * the result into a new text with makeText; plain byte scans serve where they give the same answer
 * more cheaply. The larger operations rest on the smaller ones: a summary truncates, and
 * truncation measures, cuts and joins. As truncation can hand back its argument itself,
 * intermediate results are dropped through a helper that first compares pointers.
 */
#include "ZelText.h"

#include "ZelReal.h"
#include "ZelTextUnicode.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <unicode/ucnv.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

ZEL_TYPE_MODULE_DETAILS(ZelText, "Text", "A Unicode string.", "[\"string\",\"character\",\"word\"]", "[\"ZelList_ZelText\",\"ZelReal\"]")

using zel::text::decode;
using zel::text::makeText;

namespace
{

const char ellipsis[] = "\xE2\x80\xA6"; // U+2026

/// Releases a temporary unless it is one of the caller's arguments.
void releaseTemporary(ZelText temporary, ZelText argument)
{
	// Some operations return their argument unchanged; dropping that pointer here could free a
	// text that the caller still uses.
	if (temporary && temporary != argument)
	{
		// A new text is registered at a count of 0, so it has no reference to give up. The retain
		// takes it to 1 and the release back to 0, which frees it.
		ZelRetain(temporary);
		ZelRelease(temporary);
	}
}

bool lessThan(ZelText a, ZelText b, unsigned options)
{
	// True just for a text against NULL; NULL against a text and NULL against NULL both give
	// false, which keeps the order strict.
	if (!a || !b)
		return a && !b;
	icu::UnicodeString ua, ub;
	if (!decode(a, ua) || !decode(b, ub))
		return false;
	// Both sides must be folded with the same options, or equal texts could order before one
	// another.
	return zel::text::fold(ua, options).compare(zel::text::fold(ub, options)) < 0;
}

bool isAsciiBytes(const char *text)
{
	// Read as unsigned: where plain char is signed, bytes from 0x80 up would be negative and pass
	// the test.
	for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
		if (*p >= 0x80)
			return false;
	return true;
}

}

// Construction and conversion ------------------------------------------------

extern "C" ZelText ZelText_make(const char *bytes)
{
	return makeText(std::string_view(bytes ? bytes : ""));
}

extern "C" ZelText ZelText_makeWithoutCopying(char *bytes)
{
	if (!bytes)
		return nullptr;
	// A count of 0 or more means that the runtime already knows the block, so it must not be
	// registered a second time.
	if (ZelHeap_getReferenceCount(bytes) >= 0)
	{
		ZEL_LOG_ERROR("The block %p is already registered; adopting it as it is.", static_cast<void *>(bytes));
		return bytes;
	}
	// The deallocator is `free`, so the block must come from malloc, and the caller must not free
	// it afterwards.
	ZelRegister(bytes, free);
	return bytes;
}

extern "C" ZelText ZelText_makeWithMaxLength(const char *bytes, size_t maximumByteCount)
{
	if (!bytes || maximumByteCount == 0)
		return makeText(std::string_view());
	// strnlen stops at the maximum, so `bytes` needs no NUL when it holds at least that many
	// bytes.
	return makeText(std::string_view(bytes, strnlen(bytes, maximumByteCount)));
}

extern "C" ZelText ZelText_makeFromData(const unsigned char *bytes, size_t byteCount)
{
	if (!bytes || byteCount == 0 || !ZelText_isValidUtf8(bytes, byteCount))
		return nullptr;
	return ZelText_makeWithMaxLength(reinterpret_cast<const char *>(bytes), byteCount);
}

extern "C" bool ZelText_isValidUtf8(const unsigned char *bytes, size_t byteCount)
{
	if (!bytes)
		return true;
	size_t length = strnlen(reinterpret_cast<const char *>(bytes), byteCount);
	return zel::text::scanUtf8(std::string_view(reinterpret_cast<const char *>(bytes), length)) != zel::text::Utf8Scan::Invalid;
}

extern "C" ZelText ZelText_makeFromMacRoman(const char *bytes)
{
	if (!bytes)
		return nullptr;
	UErrorCode status = U_ZERO_ERROR;
	UConverter *converter = ucnv_open("macintosh", &status);
	if (U_FAILURE(status))
	{
		ZEL_LOG_ERROR("No Mac OS Roman converter: %s.", u_errorName(status));
		return nullptr;
	}
	icu::UnicodeString decoded(bytes, static_cast<int32_t>(strlen(bytes)), converter, status);
	// Closed before the status is looked at, so that a failed conversion does not leak the
	// converter.
	ucnv_close(converter);
	if (U_FAILURE(status))
		return nullptr;
	return makeText(decoded);
}

extern "C" ZelText ZelText_makeFromUtf32(const uint32_t *points, size_t count)
{
	if (!points || count == 0)
		return makeText(std::string_view());
	std::string bytes;
	// One byte per code point is the least the result can need; the string grows by itself for
	// anything beyond ASCII.
	bytes.reserve(count);
	for (size_t i = 0; i < count; ++i)
	{
		uint32_t c = points[i];
		// One bad value voids the whole text, including what was already encoded, rather than
		// being skipped.
		if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
			return makeText(std::string_view());
		if (c < 0x80)
			bytes += static_cast<char>(c);
		else if (c < 0x800)
		{
			// The lead byte takes the high bits and each following byte six more: U+00E9 gives
			// 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
			bytes += static_cast<char>(0xC0 | (c >> 6));
			bytes += static_cast<char>(0x80 | (c & 0x3F));
		}
		else if (c < 0x10000)
		{
			bytes += static_cast<char>(0xE0 | (c >> 12));
			bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
			bytes += static_cast<char>(0x80 | (c & 0x3F));
		}
		else
		{
			// U+1F600, for example, becomes F0 9F 98 80.
			bytes += static_cast<char>(0xF0 | (c >> 18));
			bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
			bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
			bytes += static_cast<char>(0x80 | (c & 0x3F));
		}
	}
	// A NUL code point ends the text, as it would any C string.
	return makeText(std::string_view(bytes.c_str()));
}

extern "C" uint32_t *ZelText_getUtf32Values(ZelText text, size_t *count)
{
	size_t ignored;
	// A caller that does not want the number may pass NULL; the local variable then takes the
	// writes.
	if (!count)
		count = &ignored;
	*count = 0;
	icu::UnicodeString decoded;
	if (!decode(text, decoded) || decoded.isEmpty())
		return nullptr;
	// Counts a surrogate pair once, as the loop below does, so the array has exactly the room
	// needed: "a" and an emoji are 3 units but 2 values.
	int32_t pointCount = decoded.countChar32();
	uint32_t *points = static_cast<uint32_t *>(malloc(sizeof(uint32_t) * static_cast<size_t>(pointCount)));
	if (!points)
	{
		ZEL_LOG_ERROR("Out of memory for %d code points.", pointCount);
		abort();
	}
	size_t n = 0;
	for (int32_t i = 0; i < decoded.length();)
	{
		UChar32 c = decoded.char32At(i);
		points[n++] = static_cast<uint32_t>(c);
		i += U16_LENGTH(c);
	}
	*count = n;
	return points;
}

extern "C" char *ZelText_format(const char *format, ...)
{
	if (!format)
		return zel::type::copyText("");
	va_list args;
	va_start(args, format);
	va_list copy;
	// The first vsnprintf uses up the argument list it is given, so measuring works on a copy and
	// `args` stays fresh for the real write.
	va_copy(copy, args);
	// With no buffer, vsnprintf just returns the length without the NUL, hence the extra byte in
	// the allocation.
	int size = vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	if (size < 0)
	{
		va_end(args);
		ZEL_LOG_ERROR("Couldn't format \"%s\".", format);
		return zel::type::copyText("");
	}
	char *text = static_cast<char *>(malloc(static_cast<size_t>(size) + 1));
	if (!text)
	{
		ZEL_LOG_ERROR("Out of memory formatting \"%s\".", format);
		abort();
	}
	vsnprintf(text, static_cast<size_t>(size) + 1, format, args);
	va_end(args);
	return text;
}

// Value-type operations -------------------------------------------------------

extern "C" ZelText ZelText_makeFromJson(json_object *json)
{
	// The type is checked first because json-c would return the serialised form of a number or
	// object as if it were a string.
	if (!json || json_object_get_type(json) != json_type_string)
		return nullptr;
	return ZelText_make(json_object_get_string(json));
}

extern "C" json_object *ZelText_getJson(ZelText text)
{
	if (!text)
		return nullptr;
	return json_object_new_string(text);
}

ZEL_TYPE_DEFINE_GET_STRING(ZelText)

extern "C" char *ZelText_getSummary(ZelText text)
{
	if (ZelText_isEmpty(text))
		return zel::type::copyText("<code>&#0;</code>");
	// Cutting comes before escaping, so the limit counts the text's own units and no entity such
	// as "&amp;" can be cut in half.
	ZelText truncated = ZelText_truncateWithEllipsis(text, 1024, 1);
	// Escaping goes byte by byte, so that no canonical folding can leave a "<"
	// unescaped; text that does not decode summarises as empty, as a replacement
	// on it would give.
	std::string escaped = "<code>";
	// Undecodable text measures 0 units and so comes back from the truncation whole; this test
	// keeps its bytes out of the markup.
	if (zel::text::isDecodable(truncated))
		for (const char *p = truncated; *p; ++p)
		{
			if (*p == '&')
				escaped += "&amp;";
			else if (*p == '<')
				escaped += "&lt;";
			else
				escaped += *p;
		}
	escaped += "</code>";
	releaseTemporary(truncated, text);
	return zel::type::copyText(escaped.c_str());
}

extern "C" void ZelText_retain(ZelText text)
{
	ZelRetain(text);
}

extern "C" void ZelText_release(ZelText text)
{
	ZelRelease(text);
}

extern "C" bool ZelText_areEqual(ZelText a, ZelText b)
{
	if (a == b)
		return true;
	if (!a || !b)
		return false;
	// Identical bytes are still checked: two separate copies of an undecodable text are unequal,
	// while the same pointer was accepted above.
	if (strcmp(a, b) == 0)
		return zel::text::isDecodable(a);
	// A shortcut that relies on folding leaving ASCII as it is: differing bytes then mean
	// differing texts, and no decoding is needed.
	if (isAsciiBytes(a) && isAsciiBytes(b))
		return false;
	icu::UnicodeString ua, ub;
	if (!decode(a, ua) || !decode(b, ub))
		return false;
	// This is where a precomposed "é" equals "e" plus a combining accent, although their bytes and
	// lengths differ.
	return zel::text::fold(ua, zel::text::FoldWidth) == zel::text::fold(ub, zel::text::FoldWidth);
}

extern "C" bool ZelText_isLessThan(ZelText a, ZelText b)
{
	// For ASCII, byte order and code-unit order are the same. If either text has other characters,
	// both take the folding path.
	if (a && b && isAsciiBytes(a) && isAsciiBytes(b))
		return strcmp(a, b) < 0;
	return lessThan(a, b, zel::text::FoldWidth);
}

extern "C" bool ZelText_isLessThanCaseInsensitive(ZelText a, ZelText b)
{
	return lessThan(a, b, zel::text::FoldWidth | zel::text::FoldCase);
}

extern "C" bool ZelText_isLessThanNumeric(ZelText a, ZelText b)
{
	// Numbers compare by value here: "10" is not less than "9", although ZelText_isLessThan says
	// it is.
	json_object *ja = a ? json_tokener_parse(a) : nullptr;
	json_object *jb = b ? json_tokener_parse(b) : nullptr;
	ZelReal ra = ZelReal_makeFromJson(ja);
	ZelReal rb = ZelReal_makeFromJson(jb);
	// Both JSON values can go now, since the comparison needs just the reals; json_object_put
	// accepts NULL.
	json_object_put(ja);
	json_object_put(jb);
	return ra < rb;
}

// Measures and tests ------------------------------------------------------------

extern "C" size_t ZelText_length(ZelText text)
{
	// Must come first: counting by lead bytes gives the right number for well-formed UTF-8, not
	// for arbitrary bytes.
	if (!text || !zel::text::isDecodable(text))
		return 0;
	size_t units = 0;
	for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
	{
		// Each byte that is no continuation byte starts a character and counts one unit; a lead
		// byte from 0xF0 up counts a second, for the surrogate pair. "é" and an emoji (C3 A9 F0 9F
		// 98 80) give 1 + 2 = 3.
		if ((*p & 0xC0) != 0x80)
			++units;
		if (*p >= 0xF0)
			++units;
	}
	return units;
}

extern "C" size_t ZelText_byteCount(ZelText text)
{
	return text ? strlen(text) : 0;
}

extern "C" bool ZelText_isEmpty(ZelText text)
{
	return !text || !*text;
}

extern "C" bool ZelText_isPopulated(ZelText text)
{
	return !ZelText_isEmpty(text);
}

extern "C" bool ZelText_isASCII7(ZelText text)
{
	return !text || isAsciiBytes(text);
}

// Substrings, concatenation, truncation, replacement -----------------------------

extern "C" ZelText ZelText_substring(ZelText text, int32_t start, int32_t length)
{
	if (!text)
		return makeText(std::string_view());
	// 64-bit arithmetic, so that no start and length near the 32-bit limits can overflow in the
	// sums below.
	int64_t total = static_cast<int64_t>(ZelText_length(text));
	int64_t first = start;
	int64_t count = length;
	if (first > total)
		return makeText(std::string_view());
	if (first < 1)
	{
		// Start −1 with length 4 covers positions −1 to 2; two of them lie before the text, so the
		// first 2 units remain.
		count -= 1 - first;
		first = 1;
	}
	if (count < 0)
		return makeText(std::string_view());
	// In a text of 5 units, start 4 with length 10 would end at 13, so the count becomes 5 − 4 + 1
	// = 2.
	if (first + count - 1 > total)
		count = total - first + 1;
	icu::UnicodeString decoded;
	if (!decode(text, decoded))
		return makeText(std::string_view());
	// ICU counts from 0, hence the −1. The temporary substring refers to `decoded`, which has to
	// live until makeText is done.
	return makeText(decoded.tempSubString(static_cast<int32_t>(first - 1), static_cast<int32_t>(count)));
}

extern "C" ZelText ZelText_append(const ZelText *texts, size_t count)
{
	if (!texts || count == 0)
		return nullptr;
	// The bytes are joined as they are, without decoding or normalising; each element is tested
	// alone, so a bad one drops out without spoiling the rest.
	std::string joined;
	for (size_t i = 0; i < count; ++i)
		if (texts[i] && zel::text::isDecodable(texts[i]))
			joined += texts[i];
	return makeText(joined);
}

extern "C" ZelText ZelText_truncateWithEllipsis(ZelText text, int32_t maximumLength, int32_t ellipsisPosition)
{
	if (!text)
		return makeText(std::string_view());
	size_t total = ZelText_length(text);
	if (total <= static_cast<uint32_t>(maximumLength))
		return text;
	// The tail starts at total + 1 − maximum: 10 units cut to 3 keep positions 8 to 10. The
	// ellipsis comes on top, so the result is one unit longer than the maximum.
	ZelText kept = ellipsisPosition == 1
					   ? ZelText_substring(text, 1, maximumLength)
					   : ZelText_substring(text, static_cast<int32_t>(total + 1 - static_cast<size_t>(maximumLength)), maximumLength);
	ZelText mark = makeText(std::string_view(ellipsis));
	ZelText parts[2] = {kept, mark};
	if (ellipsisPosition == 0)
	{
		parts[0] = mark;
		parts[1] = kept;
	}
	ZelText result = ZelText_append(parts, 2);
	releaseTemporary(kept, text);
	releaseTemporary(mark, text);
	return result;
}

extern "C" ZelText ZelText_replace(ZelText text, ZelText toFind, ZelText replacement)
{
	if (!text)
		return nullptr;
	if (!toFind)
		return text;
	icu::UnicodeString pattern, substitute, source;
	if (!decode(toFind, pattern))
		return text;
	if (replacement && !decode(replacement, substitute))
		return text;
	decode(text, source); // text that does not decode works as the empty text
	// Nothing to search for still gives a new text, unlike the early returns above, which hand
	// back `text` itself.
	if (pattern.isEmpty())
		return makeText(source);
	// Each occurrence carries its own length, because a canonical match may differ in size from
	// the pattern: a one-unit "é" can match two units in the source.
	std::vector<zel::text::Occurrence> found = zel::text::findCanonical(source, pattern, false);
	icu::UnicodeString result;
	int32_t copied = 0;
	for (const zel::text::Occurrence &occurrence : found)
	{
		// Copies the stretch between the previous match and this one. Replacing "-" in "a-b-c"
		// moves `copied` from 0 to 2 to 4, and the append after the loop adds "c". This needs the
		// matches in ascending order.
		result.append(source, copied, occurrence.start - copied);
		result.append(substitute);
		copied = occurrence.start + occurrence.length;
	}
	result.append(source, copied, source.length() - copied);
	return makeText(result);
}

namespace zel::text
{

ZelText sharedEmptyText()
{
	// A function-local static is initialised once even when several threads arrive together, so
	// they all get the same pointer.
	static ZelText empty = [] {
		char *text = static_cast<char *>(calloc(1, 1));
		ZelRegisterSingleton(text);
		return text;
	}();
	return empty;
}

ZelText makeShowable(const char *bytes)
{
	if (!bytes)
		return nullptr;
	std::string_view view(bytes);
	// Valid bytes are copied directly; just the others take the detour through ICU, which
	// substitutes what it cannot read.
	if (isDecodable(view))
		return makeText(view);
	// ICU's decoding writes U+FFFD for each maximal ill-formed subpart.
	return makeText(icu::UnicodeString::fromUTF8(icu::StringPiece(view.data(), static_cast<int32_t>(view.size()))));
}

}
