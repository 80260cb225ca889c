/*
 * Validates, decodes, folds, searches and encodes text, doing the Unicode work on ICU UTF-16
 * strings. Bytes pass a table-driven check before ICU decodes them, and new texts leave through
 * makeText, which allocates and registers a NUL-terminated copy. Folding and canonical search both
 * rely on NFD, so composed and decomposed spellings compare alike. The shared state is constant:
 * the decoder table and two ICU normalisers fetched on first use. If a normaliser cannot be
 * fetched, or memory for a text runs out, the process aborts.
 */
#include "ZelTextUnicode.h"

#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdlib>
#include <cstring>

namespace zel::text
{
namespace
{

// Hoehrmann's UTF-8 decoder DFA: 256 byte classes, then transitions indexed by
// 256 + state × 16 + class; state 0 accepts, 1 rejects.
const uint8_t utf8d[] = {
	// byte classes
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
	7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
	8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
	10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
	// transitions
	0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1,
	1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,
	1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1,
	1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,
	1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,
	1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};

const icu::Normalizer2 &nfd()
{
	// Initialised once under the language's guard for local statics, so concurrent first callers
	// wait for a single lookup. ICU owns the instance; it must not be deleted.
	static const icu::Normalizer2 *instance = []
	{
		UErrorCode status = U_ZERO_ERROR;
		const icu::Normalizer2 *n = icu::Normalizer2::getNFDInstance(status);
		if (U_FAILURE(status))
		{
			ZEL_LOG_ERROR("ICU has no NFD normaliser: %s.", u_errorName(status));
			abort();
		}
		return n;
	}();
	return *instance;
}

const icu::Normalizer2 &nfkd()
{
	static const icu::Normalizer2 *instance = []
	{
		UErrorCode status = U_ZERO_ERROR;
		const icu::Normalizer2 *n = icu::Normalizer2::getNFKDInstance(status);
		if (U_FAILURE(status))
		{
			ZEL_LOG_ERROR("ICU has no NFKD normaliser: %s.", u_errorName(status));
			abort();
		}
		return n;
	}();
	return *instance;
}

// Only the wide and narrow decomposition types count: full-width A (U+FF21) is a variant, while
// the fi ligature (U+FB01) has another compatibility type and survives width folding.
bool isWidthVariant(UChar32 c)
{
	int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
	return type == U_DT_WIDE || type == U_DT_NARROW;
}

}

// Rejection is final, so the scan stops at the first bad byte. E2 82 AC is Complete, E2 82 alone
// Incomplete, and E2 41 Invalid at its second byte; empty input is Complete.
Utf8Scan scanUtf8(std::string_view bytes)
{
	uint32_t state = 0;
	for (unsigned char byte : bytes)
	{
		state = utf8d[256 + state * 16 + utf8d[byte]];
		if (state == 1)
			return Utf8Scan::Invalid;
	}
	return state == 0 ? Utf8Scan::Complete : Utf8Scan::Incomplete;
}

bool decode(ZelText text, icu::UnicodeString &out)
{
	out.remove();
	if (!text)
		return false;
	std::string_view bytes(text);
	// fromUTF8 replaces ill-formed bytes by U+FFFD instead of failing, so the strict check has to
	// come first. An empty text passes it and gives true with an empty `out`.
	if (!isDecodable(bytes))
		return false;
	out = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
	return true;
}

ZelText makeText(std::string_view bytes)
{
	// malloc rather than new, because free is what gets registered as the deallocator; the extra
	// byte holds the terminator.
	char *copy = static_cast<char *>(malloc(bytes.size() + 1));
	if (!copy)
	{
		ZEL_LOG_ERROR("Out of memory making a text of %zu bytes.", bytes.size());
		abort();
	}
	// An empty view may carry a null data pointer, which memcpy must not be given.
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	copy[bytes.size()] = 0;
	ZelRegister(copy, free);
	return copy;
}

ZelText makeText(const icu::UnicodeString &string)
{
	std::string bytes;
	string.toUTF8String(bytes);
	return makeText(bytes);
}

// Width is mapped first, then case, and NFD comes last so that it also covers what those mappings
// produce. Half-width U+FF76 U+FF9E becomes U+30AB U+3099, which is also the NFD of U+30AC. The
// length can change: full case folding turns ß into ss.
icu::UnicodeString fold(const icu::UnicodeString &string, unsigned options)
{
	icu::UnicodeString folded;
	int32_t length = string.length();
	for (int32_t i = 0; i < length;)
	{
		UChar32 c = string.char32At(i);
		int32_t size = U16_LENGTH(c);
		// char32At joins a proper pair into one code point, so a surrogate seen here is unpaired.
		if (U_IS_SURROGATE(c))
			folded.append(static_cast<UChar>(0xFFFD));
		else if ((options & FoldWidth) && isWidthVariant(c))
		{
			icu::UnicodeString mapping;
			if (nfkd().getDecomposition(c, mapping))
				folded.append(mapping);
			else
				folded.append(c);
		}
		else
			folded.append(c);
		i += size;
	}
	UErrorCode status = U_ZERO_ERROR;
	if (options & FoldCase)
	{
		folded.foldCase();
	}
	icu::UnicodeString normalised = nfd().normalize(folded, status);
	if (U_FAILURE(status))
		return folded;
	return normalised;
}

bool isFoldInvariant(const icu::UnicodeString &string, unsigned options)
{
	int32_t length = string.length();
	for (int32_t i = 0; i < length;)
	{
		UChar32 c = string.char32At(i);
		if (U_IS_SURROGATE(c))
			return false;
		if ((options & FoldWidth) && isWidthVariant(c))
			return false;
		i += U16_LENGTH(c);
	}
	if (options & FoldCase)
	{
		icu::UnicodeString copy(string);
		if (copy.foldCase() != string)
			return false;
	}
	// An ICU failure counts as not invariant, the cautious answer.
	UErrorCode status = U_ZERO_ERROR;
	bool normalised = nfd().isNormalized(string, status);
	return U_SUCCESS(status) && normalised;
}

// Compares in normalised form but reports source ranges, using two parallel lists of segment
// starts. For U+00E9 twice and the pattern e U+0301, the source starts are 0, 1, 2 and the
// normalised starts 0, 2, 4, which gives {0, 1} and {1, 1}.
std::vector<Occurrence> findCanonical(const icu::UnicodeString &source, const icu::UnicodeString &pattern, bool overlapping)
{
	std::vector<Occurrence> found;
	UErrorCode status = U_ZERO_ERROR;
	icu::UnicodeString target = nfd().normalize(pattern, status);
	if (U_FAILURE(status) || target.isEmpty())
		return found;
	// Split the source into combining sequences and normalise each on its own,
	// remembering where each starts in the source and in the normalised form.
	icu::UnicodeString normalised;
	std::vector<int32_t> sourceStarts, normalisedStarts;
	int32_t length = source.length();
	int32_t segmentStart = 0;
	auto closeSegment = [&](int32_t end)
	{
		if (end <= segmentStart)
			return;
		UErrorCode segmentStatus = U_ZERO_ERROR;
		sourceStarts.push_back(segmentStart);
		normalisedStarts.push_back(normalised.length());
		icu::UnicodeString segment = source.tempSubString(segmentStart, end - segmentStart);
		icu::UnicodeString segmentNormalised = nfd().normalize(segment, segmentStatus);
		normalised.append(U_SUCCESS(segmentStatus) ? segmentNormalised : segment);
		segmentStart = end;
	};
	for (int32_t i = 0; i < length;)
	{
		UChar32 c = source.char32At(i);
		if (i > 0 && nfd().hasBoundaryBefore(c))
			closeSegment(i);
		i += U16_LENGTH(c);
	}
	closeSegment(length);
	// A closing entry for the end of the text, so that a match reaching the end finds a segment
	// index there.
	sourceStarts.push_back(length);
	normalisedStarts.push_back(normalised.length());

	// Maps a normalised offset to the segment that starts there, with -1 inside a segment. This is
	// why a plain e does not match é: the match would end at offset 1, in the middle of a segment.
	std::vector<int32_t> segmentAt(static_cast<size_t>(normalised.length()) + 1, -1);
	for (size_t k = 0; k < normalisedStarts.size(); ++k)
		segmentAt[static_cast<size_t>(normalisedStarts[k])] = static_cast<int32_t>(k);

	size_t segmentCount = sourceStarts.size() - 1;
	for (size_t k = 0; k < segmentCount;)
	{
		int32_t at = normalisedStarts[k];
		int32_t end = at + target.length();
		// The length test comes first because it bounds the index into segmentAt.
		if (end <= normalised.length() && segmentAt[static_cast<size_t>(end)] >= 0
			&& normalised.compare(at, target.length(), target) == 0)
		{
			size_t endSegment = static_cast<size_t>(segmentAt[static_cast<size_t>(end)]);
			found.push_back({sourceStarts[k], sourceStarts[endSegment] - sourceStarts[k]});
			// The target is not empty, so endSegment is greater than k and the loop advances. For
			// "aa" in "aaa", overlapping search finds starts 0 and 1, the other only 0.
			k = overlapping ? k + 1 : endSegment;
		}
		else
			++k;
	}
	return found;
}

}
