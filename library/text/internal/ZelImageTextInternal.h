#pragma once
// Between the text-image modules of library/text (private).

#include "ZelImageText.h"

namespace zel::text
{
/// Whether the arguments of a text image can make one: false (and a log line
/// for non-finite values) for what must never be drawn nor reach the cache.
bool textImageArgumentsAreUsable(ZelText text, const ZelFont &font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth);
/// Lays out and draws a text image (a cache miss): a new image (count 0) and
/// its four transformed corners, or NULL.
ZelImage drawTextImage(ZelText text, const ZelFont &font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth,
					   ZelPoint2d corners[4]);
}
