/*
 * Lays a text out in a font, then either hands back the measurements or draws the lines into a
 * pixel image. layOutRecord is the shared core: it turns the engine's lines into per-line and
 * per-unit arrays plus the plain and the transformed text box. drawTextImage sizes its buffer and
 * places its pens from that record; ZelImage_makeText calls it on a cache miss, after
 * textImageArgumentsAreUsable has accepted the arguments. The size queries go through
 * ZelImage_makeText or the engine's line metrics and convert pixels to scene units.
 */
#include "ZelImageText.h"

#include "internal/ZelImageTextInternal.h"
#include "internal/ZelTextEngine.h"

#include "ZelApp.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

/// The largest side of a text image (the GL limit of the software renderer).
const uint32_t maximumImageSide = 16384;

/// M of a vertical scale and a rotation.
struct Turn
{
	// Cosine and sine of the rotation, and the vertical scale, which applies before the rotation.
	// With y down, a quarter turn (c 0, s 1) sends (1, 0) to (0, -1), so positive angles turn
	// anticlockwise on screen.
	double c, s, v;
	void apply(double x, double y, double *outX, double *outY) const
	{
		*outX = c * x + s * v * y;
		*outY = -s * x + c * v * y;
	}
};

// A box by its minimum corner and size, in doubles; ZelRectangle holds a centre and floats
// instead. The zero defaults matter to layOutRecord, whose text box grows from the pen origin.
struct Box
{
	double x = 0, y = 0, w = 0, h = 0;
};

// Goes from corner to centre: x 2 and w 10 give a centre of 7.
ZelRectangle rectangleOf(const Box &b)
{
	ZelRectangle r;
	r.center.x = (float)(b.x + b.w / 2);
	r.center.y = (float)(b.y + b.h / 2);
	r.size.x = (float)b.w;
	r.size.y = (float)b.h;
	return r;
}

/// The bounding box of M of a box, and M of its four corners.
Box turnBox(const Turn &m, const Box &b, double corners[4][2] = nullptr)
{
	// This corner order is the one ZelImageTextData documents for transformedCorners, so callers
	// rely on it.
	const double points[4][2] = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
	// The infinities let the first corner set all four limits. A 10 x 4 box at the origin, turned
	// a quarter with scale 1, spans x 0 to 4 and y -10 to 0.
	double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
	for (int i = 0; i < 4; ++i)
	{
		double x, y;
		m.apply(points[i][0], points[i][1], &x, &y);
		if (corners)
			corners[i][0] = x, corners[i][1] = y;
		minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
	}
	return Box{minX, minY, maxX - minX, maxY - minY};
}

// A count of 0 gives null without being a failure, so callers must test the count along with the
// pointer. Elements start as zero bytes, and the array is released with free.
template <typename T>
T *allocateArray(size_t count)
{
	return count ? (T *)calloc(count, sizeof(T)) : nullptr;
}

/// The layout of a text into `data`; the engine's lines into `engineLayout`.
bool layOutRecord(ZelText text, bool includeTrailingWhiteSpace, const ZelFont &font, double b, double v, double r, double wrapWidth,
			ZelImageTextData data, zel::text::EngineLayout *engineLayout)
{
	zel::text::EngineStyle style;
	style.fontName = font.fontName;
	style.pixelSize = font.pointSize * b;
	// Extra pixels after each character: 20 points at spacing 1.1 and backing scale 2 give 2 x 0.1
	// x 20 = 4.
	style.kernPixels = (float)(b * (font.characterSpacing - 1) * font.pointSize);
	double frameWidth = b * (ZelGraphicsWindowDefaultWidth * wrapWidth / 2);
	// An infinite wrap width stays infinite here, which means no wrapping; zero or negative widths
	// become a frame of one pixel.
	frameWidth = std::isnan(frameWidth) ? 1 : std::max(frameWidth, 1.0);
	if (!zel::text::layOut(text, style, frameWidth, engineLayout))
		return false;

	const Turn m{cos(r), sin(r), v};
	size_t byteCount = strlen(text);
	// A final newline opens one more, empty line that has no engine line: "ab\n" with one engine
	// line counts 2.
	uint32_t lineCount = (uint32_t)engineLayout->lines.size() + (byteCount > 0 && text[byteCount - 1] == '\n' ? 1 : 0);
	double lineHeight = engineLayout->ascent + engineLayout->descent + engineLayout->leading;
	uint32_t charCount = engineLayout->charCount;

	data->lineCount = lineCount;
	data->charCount = charCount;
	data->lineHeight = lineHeight;
	data->lineCounts = allocateArray<uint32_t>(lineCount);
	data->lineWidths = allocateArray<double>(lineCount);
	data->lineXOrigins = allocateArray<double>(lineCount);
	data->lineBounds = allocateArray<ZelRectangle>(lineCount);
	data->charAdvances = allocateArray<double>(charCount);
	// Arrays already allocated stay in the record when this fails; the caller drops the record and
	// its deallocator frees them.
	if ((lineCount && (!data->lineCounts || !data->lineWidths || !data->lineXOrigins || !data->lineBounds)) || (charCount && !data->charAdvances))
		return false;

	Box textBox;
	for (uint32_t i = 0; i < lineCount; ++i)
	{
		// Null for the empty last line, whose array entries keep their zeros while its box still
		// takes a full row.
		const zel::text::EngineLine *line = i < engineLayout->lines.size() ? &engineLayout->lines[i] : nullptr;
		if (line)
		{
			data->lineCounts[i] = line->length;
			// Offsets are pen positions at unit boundaries, so a line needs length + 1 of them: 0,
			// 7, 12 give advances 7 and 5. The charCount test keeps writes inside the array, and
			// units on no line stay at 0.
			for (uint32_t j = 0; j < line->length && line->start + j < charCount; ++j)
				data->charAdvances[line->start + j] = line->offsets[j + 1] - line->offsets[j];
			data->lineWidths[i] = line->inkWidth;
			data->lineXOrigins[i] = line->inkX;
		}
		double boxWidth = line ? fabs(line->inkWidth) + (includeTrailingWhiteSpace ? line->trailingWhitespaceWidth : 0) : 0;
		Box lineBox{line ? line->inkX : 0, i * lineHeight - engineLayout->ascent, boxWidth, lineHeight};
		if (textBox.x > lineBox.x)
			textBox.x = lineBox.x;
		if (textBox.y > lineBox.y)
			textBox.y = lineBox.y;
		if (lineBox.x + lineBox.w > textBox.x + textBox.w)
			textBox.w += (lineBox.x + lineBox.w) - (textBox.x + textBox.w);
		// The first line adds its plain height and later ones add the spaced height: three lines
		// of 20 at spacing 1.5 make 20 + 30 + 30 = 80.
		textBox.h += i == 0 ? lineHeight : lineHeight * font.lineSpacing;
		data->lineBounds[i] = rectangleOf(turnBox(m, lineBox));
	}

	double corners[4][2];
	Box turned = turnBox(m, textBox, corners);
	// Two pixels are added for the margin around the glyphs: a width of 10.3 becomes 11 + 2 = 13.
	// The upper limit keeps a huge box within uint32_t, as converting a larger double is
	// undefined.
	data->width = (double)(uint32_t)std::min(ceil(turned.w) + 2, 4294967295.0);
	data->height = (double)(uint32_t)std::min(ceil(turned.h) + 2, 4294967295.0);
	data->bounds = rectangleOf(textBox);
	data->transformedBounds = rectangleOf(turned);
	for (int i = 0; i < 4; ++i)
	{
		// Subtracting the minimum makes the corners start at 0 on both axes; the drawing margin is
		// not included.
		data->transformedCorners[i].x = (float)(corners[i][0] - turned.x);
		data->transformedCorners[i].y = (float)(corners[i][1] - turned.y);
	}
	// Only recorded here: the line boxes and origins above are not moved by it. drawTextImage
	// applies the alignment when it places the pens.
	data->horizontalAlignment = font.alignment;
	return true;
}

bool isFinite(double value)
{
	return std::isfinite(value);
}

}

extern "C" {

// The zeroed record has null arrays, so it can be released at any stage of filling. Returns null
// when memory runs out.
ZelImageTextData ZelImageTextData_make(void)
{
	ZelImageTextData data = (ZelImageTextData)calloc(1, sizeof(struct _ZelImageTextData));
	if (!data)
		return nullptr;
	data->anchor = ZelAnchor_makeCentered();
	ZelRegisterF(data, ZelImageTextData_free, "ZelImageText", __LINE__, __func__, "data");
	return data;
}

// Runs when the last reference goes. Arrays that were never allocated are null, which free
// ignores.
void ZelImageTextData_free(void *record)
{
	ZelImageTextData data = (ZelImageTextData)record;
	free(data->lineCounts);
	free(data->lineBounds);
	free(data->lineWidths);
	free(data->lineXOrigins);
	free(data->charAdvances);
	free(data);
}

ZelImageTextData ZelImage_getTextImageData(ZelText text, bool includeTrailingWhiteSpace, float backingScaleFactor, float verticalScale,
										   float rotation, ZelFont font)
{
	if (ZelText_length(text) == 0 ||
		!zel::text::textImageArgumentsAreUsable(text, font, backingScaleFactor, verticalScale, rotation, INFINITY))
		return nullptr;
	ZelImageTextData data = ZelImageTextData_make();
	zel::text::EngineLayout engineLayout;
	if (data && !layOutRecord(text, includeTrailingWhiteSpace, font, backingScaleFactor, verticalScale, rotation, INFINITY, data, &engineLayout))
	{
		// The record is still at count 0, so it takes a retain and a release to bring it to its
		// deallocator.
		ZelRetain(data);
		ZelRelease(data);
		return nullptr;
	}
	return data;
}

// Asks ZelImage_makeText for the image just to get its corners, so a repeated query can be
// answered from the cache. The image reference is dropped at once. The corners are not written on
// failure, hence the return before they are read.
ZelRectangle ZelImage_getTextRectangle(ZelText text, bool, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth,
									   ZelFont font)
{
	ZelRectangle rectangle{};
	ZelPoint2d corners[4];
	ZelImage image = ZelImage_makeText(text, font, backingScaleFactor, verticalScale, rotation, wrapWidth, corners);
	if (!image)
		return rectangle;
	ZelImage_release(image);
	float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
	for (const ZelPoint2d &p : corners)
		minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
	rectangle.size.x = maxX - minX;
	rectangle.size.y = maxY - minY;
	return rectangle;
}

// The screen width in points relative to the layout window: a screen twice as wide as the default
// window gives 2.
double ZelImageText_getVerticalScale(double screenWidth, double backingScaleFactor)
{
	return screenWidth / backingScaleFactor / ZelGraphicsWindowDefaultWidth;
}

ZelPoint2d ZelImageText_getTextSize(ZelText text, bool includeTrailingWhiteSpace, ZelPoint2d screenSize, double backingScaleFactor, ZelFont font)
{
	ZelRectangle r = ZelImage_getTextRectangle(text, includeTrailingWhiteSpace, (float)backingScaleFactor, 1, 0, INFINITY, font);
	double s = ZelImageText_getVerticalScale(screenSize.x, backingScaleFactor);
	ZelPoint2d size;
	// Both axes divide by the screen's width, because a scene unit is half the window's width in
	// either direction. The width also cancels against s: 100 pixels at backing scale 2 are 100 /
	// ZelGraphicsWindowDefaultWidth units, whatever the screen.
	size.x = (float)(r.size.x * s / screenSize.x * 2);
	size.y = (float)(r.size.y * s / screenSize.x * 2);
	return size;
}

// Needs no text and draws nothing. Gives 0 for a pixel size that is not finite or not positive, or
// when the engine has no metrics; the font's lineSpacing is not applied.
double ZelImageText_getLineHeight(double screenWidth, double backingScaleFactor, ZelFont font)
{
	double ascent, descent, leading;
	double pixelSize = font.pointSize * backingScaleFactor;
	if (!isFinite(pixelSize) || pixelSize <= 0 || !zel::text::getLineMetrics(font.fontName, pixelSize, &ascent, &descent, &leading))
		return 0;
	double s = ZelImageText_getVerticalScale(screenWidth, backingScaleFactor);
	return (ascent + descent + leading) * s / screenWidth * 2;
}

}

namespace zel::text
{

// Must pass before a cache key is built, since a NaN would break the ordering of the cache's map.
// Empty texts and too small sizes are refused silently, while non-finite values and a malformed
// font name are logged. Positive infinity is accepted for the wrap width alone.
bool textImageArgumentsAreUsable(ZelText text, const ZelFont &font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth)
{
	if (ZelText_isEmpty(text))
		return false;
	bool finite = isFinite(font.pointSize) && isFinite(font.characterSpacing) && isFinite(font.lineSpacing) && isFinite(font.color.r) &&
				  isFinite(font.color.g) && isFinite(font.color.b) && isFinite(font.color.a) && isFinite(backingScaleFactor) &&
				  isFinite(verticalScale) && isFinite(rotation) && !std::isnan(wrapWidth) && wrapWidth != -INFINITY;
	if (!finite)
	{
		ZEL_LOG_ERROR("No text image for a size, scale, rotation, spacing, colour or wrap width that is not a number or infinite "
					  "(point size %g, backing scale %g, vertical scale %g, rotation %g, wrap width %g).",
					  font.pointSize, backingScaleFactor, verticalScale, rotation, wrapWidth);
		return false;
	}
	if (font.fontName && !ZelText_isValidUtf8((const unsigned char *)font.fontName, strlen(font.fontName)))
	{
		ZEL_LOG_ERROR("No text image for a font name that is not UTF-8.");
		return false;
	}
	return font.pointSize >= 1e-5 && verticalScale >= 1e-5 && backingScaleFactor > 0;
}

// Returns null on any failure. The caller takes its own reference on the image, as
// ZelImage_makeText does.
ZelImage drawTextImage(ZelText text, const ZelFont &font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth,
					   ZelPoint2d corners[4])
{
	ZelImageTextData data = ZelImageTextData_make();
	if (!data)
		return nullptr;
	ZelRetain(data);
	EngineLayout engineLayout;
	ZelImage image = nullptr;
	if (layOutRecord(text, false, font, backingScaleFactor, verticalScale, rotation, wrapWidth, data, &engineLayout))
	{
		uint32_t width = (uint32_t)data->width, height = (uint32_t)data->height;
		// Tested before allocating, which limits the buffer to 16384 x 16384 x 4 bytes, or 1 GiB.
		// The zeroed buffer starts out fully transparent.
		if (width > maximumImageSide || height > maximumImageSide)
			ZEL_LOG_ERROR("A text image of %u x %u pixels is larger than images can be.", width, height);
		else if (uint8_t *pixels = (uint8_t *)calloc((size_t)width * height, 4))
		{
			if (corners)
				memcpy(corners, data->transformedCorners, sizeof data->transformedCorners);
			double r = rotation, c = cos(r), s = sin(r), v = verticalScale;
			double minX = data->transformedBounds.center.x - 0.5 * data->transformedBounds.size.x;
			double minY = data->transformedBounds.center.y - 0.5 * data->transformedBounds.size.y;
			// Layout (y down) to image (y down): M(p) - min + margin; then to raster rows, y up.
			RasterTransform transform{c, s * v, s, -c * v, -minX + fabs(c), height + minY - fabs(s)};
			// Pen origins: the box's left edge, moved by the alignment; lines lineHeight x lineSpacing apart.
			std::vector<std::pair<double, double>> origins;
			float boxLeft = (float)(data->bounds.center.x - 0.5 * data->bounds.size.x);
			float boxTop = (float)(data->bounds.center.y - 0.5 * data->bounds.size.y);
			for (size_t i = 0; i < engineLayout.lines.size(); ++i)
			{
				float x = -boxLeft;
				// In a box 100 wide, a line with 40 of ink and origin 0 moves by 30 when centred
				// and by 60 when right-aligned.
				if (font.alignment == ZelHorizontalAlignment_Center)
					x += (float)((data->bounds.size.x - data->lineWidths[i] - data->lineXOrigins[i]) / 2);
				else if (font.alignment == ZelHorizontalAlignment_Right)
					x += (float)(data->bounds.size.x - data->lineWidths[i] - data->lineXOrigins[i]);
				float y = (float)(-boxTop + data->lineHeight * i * font.lineSpacing);
				// Adding the box corner back returns the pen to layout space, which the transform
				// expects: with line height 20 and spacing 1.5, the third baseline is at y 60.
				origins.emplace_back((double)x + boxLeft, (double)y + boxTop);
			}
			const float rgba[4] = {font.color.r, font.color.g, font.color.b, font.color.a};
			drawLines(engineLayout, origins, transform, rgba, font.underline != 0, pixels, width, height);
			// The image takes over the pixels and frees them through the callback; if none is
			// made, they are still owned here and freed below.
			image = ZelImage_makeFromBuffer(pixels, GL_RGBA, width, height, ZelImageColorDepth_8, [](void *buffer) { free(buffer); });
			if (!image)
				free(pixels);
		}
		else
			ZEL_LOG_ERROR("No memory for a text image of %u x %u pixels.", width, height);
	}
	// Drops the only reference, freeing the record and its arrays on the failure paths too.
	ZelRelease(data);
	return image;
}

std::string getFontFile(ZelText fontName)
{
	return getTypefaceFile(fontName);
}

std::string getFontFileForCharacter(ZelText fontName, uint32_t codePoint, uint32_t nextCodePoint)
{
	return getTypefaceFileForCharacter(fontName, codePoint, nextCodePoint);
}

}

ZEL_MODULE_DETAILS(ZelImageText, "{\"title\":\"Text Image\",\"description\":\"Text laid out and drawn into images.\"}")
