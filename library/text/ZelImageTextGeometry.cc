// Geometry queries of an editable text over a laid-out text: caret positions,
// highlight rectangles, rows and the nearest character to a point. They read
// the record only; the record must come from the layout (at least one line,
// line counts that add up to the character count).

#include "ZelImageText.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {

// Scales the record in place, so a second call would scale it again. Width and height both grow by
// k: a 400 x 100 text with k = 0.005 becomes 2 wide and 100 / 400 * 2 = 0.5 high.
void ZelImageTextData_convertToZelCoordinates(ZelImageTextData data, double screenWidth, double backingScaleFactor)
{
	double s = ZelImageText_getVerticalScale(screenWidth, backingScaleFactor);
	double k = s / screenWidth * 2;
	double oldWidth = data->width;
	data->width = oldWidth * k;
	data->height = data->height * s / (oldWidth * s) * data->width;
	data->lineHeight *= k;
	auto scale = [k](ZelRectangle &r) {
		r.center.x = (float)(r.center.x * k);
		r.center.y = (float)(r.center.y * k);
		r.size.x = (float)(r.size.x * k);
		r.size.y = (float)(r.size.y * k);
	};
	scale(data->bounds);
	for (uint32_t i = 0; i < data->lineCount; ++i)
		scale(data->lineBounds[i]);
	for (uint32_t i = 0; i < data->charCount; ++i)
		data->charAdvances[i] = (float)data->charAdvances[i] * s / screenWidth * 2;
}

ZelPoint2d ZelImageTextData_getPositionForLineIndex(ZelImageTextData data, uint32_t lineIndex)
{
	double w = data->lineBounds[lineIndex].size.x;
	ZelPoint2d p;
	if (data->horizontalAlignment == ZelHorizontalAlignment_Left)
		p.x = (float)(-data->width / 2);
	else if (data->horizontalAlignment == ZelHorizontalAlignment_Center)
		p.x = (float)(-w / 2);
	else
		p.x = (float)(data->width / 2 - w);
	p.y = (float)(-data->height / 2 + (uint32_t)(data->lineCount - lineIndex) * data->lineHeight - data->lineHeight);
	return p;
}

uint32_t ZelImageTextData_getLineWithCharIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *outLineStart)
{
	uint32_t start = 0;
	for (uint32_t i = 0; i < data->lineCount; ++i)
	{
		if (charIndex < start + data->lineCounts[i])
		{
			if (outLineStart)
				*outLineStart = start;
			return i;
		}
		if (i + 1 < data->lineCount)
			start += data->lineCounts[i];
	}
	if (outLineStart)
		*outLineStart = start;
	return data->lineCount ? data->lineCount - 1 : 0;
}

ZelPoint2d ZelImageTextData_getPositionForCharIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *outLineIndex)
{
	if (charIndex > data->charCount)
		charIndex = data->charCount;
	uint32_t lineStart = 0;
	uint32_t line = ZelImageTextData_getLineWithCharIndex(data, charIndex, &lineStart);
	ZelPoint2d p = ZelImageTextData_getPositionForLineIndex(data, line);
	for (uint32_t i = lineStart; i < charIndex && i < data->charCount; ++i)
		p.x = (float)(p.x + data->charAdvances[i]);
	if (outLineIndex)
		*outLineIndex = line;
	return p;
}

uint32_t ZelImageTextData_getCharIndexForLine(ZelImageTextData data, uint32_t lineIndex)
{
	uint32_t sum = 0;
	for (uint32_t i = 0; i < lineIndex && i < data->lineCount; ++i)
		sum += data->lineCounts[i];
	return sum;
}

// Returns one rectangle per line the range touches, in a malloc'ed array that the caller frees, or
// null and a count of 0 for an empty range. With line counts 3 and 2, start 1 and length 3 give
// characters 1 and 2, then character 3.
ZelRectangle *ZelImageTextData_getRectsForHighlight(ZelImageTextData data, uint32_t start, uint32_t length, uint32_t *outCount)
{
	std::vector<ZelRectangle> rectangles;
	uint32_t lineStart = 0;
	uint32_t line = ZelImageTextData_getLineWithCharIndex(data, start, &lineStart);
	ZelPoint2d origin = ZelImageTextData_getPositionForLineIndex(data, line);
	for (uint32_t i = lineStart; i < start && i < data->charCount; ++i)
		origin.x = (float)(origin.x + data->charAdvances[i]);
	float runWidth = 0;
	// 64 bits keep start + length from wrapping around.
	uint64_t end = (uint64_t)start + length;
	for (uint64_t k = start; k < end; ++k)
	{
		runWidth = (float)(runWidth + (k < data->charCount ? data->charAdvances[k] : 0));
		if (k + 1 < (uint64_t)lineStart + data->lineCounts[line] && k + 1 < end)
			continue;
		ZelRectangle r;
		// A run without width, such as one past the end of the text, still gets a thin rectangle.
		r.size.x = std::max(runWidth, 0.01f);
		r.size.y = (float)data->lineHeight;
		r.center.x = origin.x + r.size.x / 2;
		r.center.y = origin.y + r.size.y / 2;
		rectangles.push_back(r);
		lineStart += data->lineCounts[line];
		line += 1;
		if (line >= data->lineCount)
			break;
		origin = ZelImageTextData_getPositionForLineIndex(data, line);
		runWidth = 0;
	}
	*outCount = (uint32_t)rectangles.size();
	if (rectangles.empty())
		return nullptr;
	ZelRectangle *result = (ZelRectangle *)malloc(rectangles.size() * sizeof(ZelRectangle));
	if (result)
		memcpy(result, rectangles.data(), rectangles.size() * sizeof(ZelRectangle));
	else
		*outCount = 0;
	return result;
}

ZelRectangle ZelImageTextData_layoutRowAtIndex(ZelImageTextData data, uint32_t charIndex, uint32_t *outNumChars)
{
	uint32_t line = 0;
	ZelPoint2d p = ZelImageTextData_getPositionForCharIndex(data, charIndex, &line);
	double w = data->lineBounds[line].size.x - p.x;
	ZelRectangle r;
	r.center.x = (float)(p.x + w / 2);
	r.center.y = (float)(data->lineHeight + data->lineHeight / 2);
	r.size.x = (float)w;
	r.size.y = (float)data->lineHeight;
	// Counts from charIndex to the end of its line: index 1 in a first line of 3 gives 2.
	if (outNumChars)
		*outNumChars = data->lineCounts[line] - (charIndex - ZelImageTextData_getCharIndexForLine(data, line));
	return r;
}

uint32_t ZelImageTextData_getNearestCharToPoint(ZelImageTextData data, ZelPoint2d point)
{
	double x = point.x, y = point.y;
	int64_t horizontal = data->anchor & 3, vertical = (data->anchor >> 2) & 3;
	// The line positions are measured from the text's centre, so the point is moved there from the
	// anchor. Horizontal 0 means an origin at the left edge: x = 0 becomes -width / 2.
	if (horizontal == 0)
		x -= data->width / 2;
	else if (horizontal == 2)
		x += data->width / 2;
	if (vertical == 2)
		y -= data->height / 2;
	else if (vertical == 0)
		y += data->height / 2;

	uint32_t sum = 0;
	for (uint32_t i = 0; i < data->lineCount; ++i)
	{
		bool last = i + 1 == data->lineCount;
		ZelPoint2d pos = ZelImageTextData_getPositionForLineIndex(data, i);
		double w = data->lineBounds[i].size.x;
		// Lines go from the top down and pos.y is a line's lower edge, so the first edge below the
		// point decides. A point under the text falls to the last line.
		if (y > pos.y || last)
		{
			uint32_t afterLine = sum + data->lineCounts[i] - (last || data->lineCounts[i] == 0 ? 0 : 1);
			if (pos.x > x)
				return sum;
			if (x > pos.x + w)
				return afterLine;
			double penX = pos.x;
			for (uint32_t j = 0; j < data->lineCounts[i] && sum + j < data->charCount; ++j)
			{
				float a = (float)data->charAdvances[sum + j];
				if (penX + a / 2 > x)
					return sum + j;
				penX += a;
			}
			return afterLine;
		}
		sum += data->lineCounts[i];
	}
	return data->charCount;
}

}
