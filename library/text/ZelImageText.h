#pragma once
/**
 * Text images: a text laid out in a ZelFont, recorded in a ZelImageTextData,
 * drawn into an 8-bit premultiplied RGBA image (ZelImage), kept in a
 * process-wide cache while it keeps being asked for; and the geometry
 * queries of an editable text field over a laid-out text.
 *
 * Scale rule: text is laid out as if its window were
 * ZelGraphicsWindowDefaultWidth points wide (ZelApp.h). A wrap width in scene
 * units (the window is 2 wide) is wrapWidth x ZelGraphicsWindowDefaultWidth / 2
 * points; p pixels at backing scale factor b are p x 2 / (b x
 * ZelGraphicsWindowDefaultWidth) scene units. One point is one pixel at
 * backing scale factor 1.
 *
 * Layout space: pixels, x right, y down, origin at the first line's pen
 * origin on its baseline. The transform M of a vertical scale v and a rotation
 * r: M(x, y) = (cos r x + sin r v y, -sin r x + cos r v y). Image space:
 * pixels from the image's top-left corner, y down; a layout point p lands at
 * M(p) - min(M(text box)) + (|cos r|, |sin r|) (a margin of about a pixel).
 *
 * Positions and counts of characters are UTF-16 code units.
 *
 * Ownership: ZelImageTextData is reference counted (ZelHeap.h), made at
 * count 0. ZelImage_makeText returns its image RETAINED for the caller, who
 * releases it (so a cache entry that expires never frees an image a caller
 * still holds).
 *
 * Threads: every function on any thread, in parallel. Drawing and uploads run
 * outside the cache's lock; the upload takes the GL lock (ZelGlContext.h).
 *
 * Failure: an empty text, a point size or vertical scale below 1e-5, and any
 * NaN or infinite size, scale, rotation, spacing, colour or wrap width (a wrap
 * width of +infinity means no wrapping and is fine) give no image; the
 * non-finite ones also give a log line. They never reach the cache.
 */

#include "ZelAnchor.h"
#include "ZelFont.h"
#include "ZelImage.h"
#include "ZelPoint2d.h"
#include "ZelRectangle.h"
#include "ZelText.h"

#include <cstdint>
#include <functional>

/// A laid-out text (pixels of layout or image space unless noted).
struct _ZelImageTextData
{
	double width;  ///< image width: ceil(width of the transformed box) + 2
	double height; ///< image height: ceil(height of the transformed box) + 2
	double lineHeight; ///< ascent + descent + leading
	ZelRectangle bounds;            ///< the text box in layout space (centre and size)
	ZelRectangle transformedBounds; ///< the bounding box of M(text box)
	ZelPoint2d transformedCorners[4]; ///< M of the box's corners (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY), less the transformed box's minimum
	uint32_t lineCount;   ///< lines, counting an empty last line after a final newline
	uint32_t *lineCounts; ///< UTF-16 units per line
	ZelRectangle *lineBounds; ///< bounding box of M(line box) per line (unshifted)
	double *lineWidths;   ///< ink width per line
	double *lineXOrigins; ///< ink's left edge per line, from its pen origin
	double *charAdvances; ///< pen advance of each unit (0 for units on no line)
	uint32_t charCount;   ///< UTF-16 units of the text
	ZelHorizontalAlignment horizontalAlignment;
	ZelAnchor anchor;     ///< set by the caller after layout; read by getNearestCharToPoint
};
typedef struct _ZelImageTextData *ZelImageTextData;

ZEL_MODULE_DETAILS_DECLARE(ZelImageText)

extern "C" {

/// A record with no arrays, registered at count 0.
ZelImageTextData ZelImageTextData_make(void);
/// The deallocator: frees the arrays and the record.
void ZelImageTextData_free(void *data);

/// The image of `text` (from the cache, or drawn and cached), RETAINED for the
/// caller; NULL as the file comment says. `outCorners`, when given, receives
/// the four transformed corners (not written when NULL is returned).
/// `wrapWidth` is in scene units, +infinity for no wrapping.
ZelImage ZelImage_makeText(ZelText text, ZelFont font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth,
						   ZelPoint2d *outCorners);
/// A new layout (count 0) with unlimited width; nothing is drawn or cached.
/// NULL for an empty text, and as ZelImage_makeText for bad sizes.
ZelImageTextData ZelImage_getTextImageData(ZelText text, bool includeTrailingWhiteSpace, float backingScaleFactor, float verticalScale,
										   float rotation, ZelFont font);
/// Centre (0, 0) and the extent of the corners ZelImage_makeText gives, in
/// pixels; size (0, 0) when it makes no image.
ZelRectangle ZelImage_getTextRectangle(ZelText text, bool includeTrailingWhiteSpace, float backingScaleFactor, float verticalScale,
									   float rotation, float wrapWidth, ZelFont font);
/// screenWidth / backingScaleFactor / ZelGraphicsWindowDefaultWidth.
double ZelImageText_getVerticalScale(double screenWidth, double backingScaleFactor);
/// The unwrapped, unrotated text's size in scene units.
ZelPoint2d ZelImageText_getTextSize(ZelText text, bool includeTrailingWhiteSpace, ZelPoint2d screenSize, double backingScaleFactor, ZelFont font);
/// The font's line height in scene units.
double ZelImageText_getLineHeight(double screenWidth, double backingScaleFactor, ZelFont font);

// The cache.
/// Makes the cache and starts its sweeping timer, once per process (every
/// ZelImage_makeText that can make an image calls it). Torn down at exit: the
/// timer stops and the cached images are released (bookkeeping only).
void ZelImageTextCache_init(void);
/// The timer's sweep: drops entries last asked for more than a second ago. `context` is ignored.
void ZelImageTextCache_cleanup(void *context);
/// The teardown at exit: stops the timer (waiting at most 5 seconds for a
/// sweep that runs) and releases every cached image. Nothing once done, or
/// when the cache was never made; the cache makes no entries afterwards.
void ZelImageTextCache_fini(void);

// Geometry queries over a record converted to scene units (x right, y up,
// from the text image's centre; rows stacked upwards from the bottom edge).
void ZelImageTextData_convertToZelCoordinates(ZelImageTextData data, double screenWidth, double backingScaleFactor);
/// The bottom-left corner of the line's row.
ZelPoint2d ZelImageTextData_getPositionForLineIndex(ZelImageTextData data, uint32_t lineIndex);
/// The line holding the character (the last line when none does); its first index to `outLineStart`.
uint32_t ZelImageTextData_getLineWithCharIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *outLineStart);
/// The caret position before the character (indices past the end clamp to the end).
ZelPoint2d ZelImageTextData_getPositionForCharIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *outLineIndex);
/// The index of the line's first character; charCount past the last line.
uint32_t ZelImageTextData_getCharIndexForLine(ZelImageTextData data, uint32_t lineIndex);
/// One rectangle per line the range touches, malloc'ed (the caller frees it); NULL and 0 for none.
ZelRectangle *ZelImageTextData_getRectsForHighlight(ZelImageTextData data, uint32_t start, uint32_t length, uint32_t *outCount);
/// The rest of the character's row, and the characters from it to its line's end.
ZelRectangle ZelImageTextData_layoutRowAtIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *outNumChars);
/// The caret index nearest a point given relative to the text's anchor point.
uint32_t ZelImageTextData_getNearestCharToPoint(ZelImageTextData data, ZelPoint2d point);

}

namespace zel::text
{
/// For tests: the cache's clock (seconds; ZelLogGetTime when empty).
void setImageTextCacheClock(std::function<double()> clock);
/// For tests and benchmarks: the number of cached images.
size_t getImageTextCacheCount(void);
/// For tests and benchmarks: drops every cached image now.
void emptyImageTextCache(void);
/// The file of the typeface a font name resolves to (diagnostics and tests).
std::string getFontFile(ZelText fontName);
/// The file of the typeface that draws `codePoint` (with the next code point, 0 for none) in that font.
std::string getFontFileForCharacter(ZelText fontName, uint32_t codePoint, uint32_t nextCodePoint);
}
