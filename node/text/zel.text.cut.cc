#include "ZelNodeClass.h"
#include "ZelTextEntries.h"

#include <cstdlib>

ZEL_CLASS_DETAILS(zel_text_cut, "Cut Text", "2.0.0", ",\"node\":{\"exampleCompositions\":[]}")

namespace
{

/// The text of the units `first` to `last` (from 1) of `text`, keeping whole
/// characters only: a character beyond the Basic Multilingual Plane whose two
/// units the range does not both hold is left out, so a cut never leaves half
/// of one. NULL when no such character is cut (the plain substring holds).
ZelText cutWholeCharacters(ZelText text, int64_t first, int64_t last)
{
	size_t count = 0;
	uint32_t *points = ZelText_getUtf32Values(text, &count);
	if (!points)
		return nullptr;
	bool split = false;
	size_t kept = 0;
	int64_t unit = 1;
	for (size_t i = 0; i < count; ++i)
	{
		int64_t width = points[i] > 0xFFFF ? 2 : 1;
		int64_t end = unit + width - 1;
		bool inside = unit >= first && end <= last;
		if (!inside && end >= first && unit <= last)
			split = true;
		if (inside)
			points[kept++] = points[i];
		unit += width;
	}
	ZelText whole = split ? ZelText_makeFromUtf32(points, kept) : nullptr;
	free(points);
	return whole;
}

}

// Start and count pass their low 32 bits; a start below 1 counts against the
// count. A cut that would split a character beyond the Basic Multilingual
// Plane leaves out its half, so the text stays valid and one unit shorter.
extern "C" void zel_text_cut__nodeEvent(ZelText text, ZelInteger startPosition, ZelInteger characterCount,
										ZelText *partialText)
{
	int32_t start = static_cast<int32_t>(startPosition);
	int32_t count = static_cast<int32_t>(characterCount);
	if (text && !ZelText_isASCII7(text))
	{
		int64_t first = start, length = count;
		if (first < 1)
		{
			length -= 1 - first;
			first = 1;
		}
		if (length > 0)
			if (ZelText whole = cutWholeCharacters(text, first, first + length - 1))
			{
				*partialText = whole;
				return;
			}
	}
	*partialText = ZelText_substring(text, start, count);
}
