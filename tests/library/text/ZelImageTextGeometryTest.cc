// Caret, highlight, row and nearest-character queries on a hand-made record
// (scene units): three lines "ab\n", "cd\n", "ef", every character 0.1 wide,
// newlines 0 wide, lines 0.2 apart, image 0.6 x 0.6.

#include "ZelImageText.h"

#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

class ZelImageTextGeometry : public ::testing::Test
{
protected:
	void SetUp() override
	{
		data = ZelImageTextData_make();
		ZelRetain(data);
		data->width = 0.6;
		data->height = 0.6;
		data->lineHeight = 0.2;
		data->lineCount = 3;
		data->charCount = 8;
		data->lineCounts = (uint32_t *)malloc(3 * sizeof(uint32_t));
		data->lineBounds = (ZelRectangle *)calloc(3, sizeof(ZelRectangle));
		data->charAdvances = (double *)malloc(8 * sizeof(double));
		const uint32_t counts[3] = {3, 3, 2};
		const double advances[8] = {0.1, 0.1, 0, 0.1, 0.1, 0, 0.1, 0.1};
		for (int i = 0; i < 3; ++i)
		{
			data->lineCounts[i] = counts[i];
			data->lineBounds[i].size.x = 0.2f;
			data->lineBounds[i].size.y = 0.2f;
		}
		for (int i = 0; i < 8; ++i)
			data->charAdvances[i] = advances[i];
		data->horizontalAlignment = ZelHorizontalAlignment_Left;
		data->anchor = 5;
	}
	void TearDown() override { ZelRelease(data); }

	ZelImageTextData data;
};

TEST_F(ZelImageTextGeometry, CaretPositions)
{
	struct Case
	{
		uint32_t index;
		float x, y;
		uint32_t line;
	};
	// Rows stack upwards from the bottom edge (-0.3): line 0 lowest corner at 0.1.
	const Case cases[] = {
		{0, -0.3f, 0.1f, 0}, {1, -0.2f, 0.1f, 0}, {2, -0.1f, 0.1f, 0}, {3, -0.3f, -0.1f, 1},
		{7, -0.2f, -0.3f, 2}, {8, -0.1f, -0.3f, 2}, {99, -0.1f, -0.3f, 2},
	};
	for (const Case &c : cases)
	{
		uint32_t line = 77;
		ZelPoint2d p = ZelImageTextData_getPositionForCharIndex(data, c.index, &line);
		EXPECT_NEAR(p.x, c.x, 1e-6) << c.index;
		EXPECT_NEAR(p.y, c.y, 1e-6) << c.index;
		EXPECT_EQ(line, c.line) << c.index;
	}
	EXPECT_EQ(ZelImageTextData_getCharIndexForLine(data, 1), 3u);
	EXPECT_EQ(ZelImageTextData_getCharIndexForLine(data, 9), 8u);

	// Right alignment ends each line at width / 2; centre puts it around 0.
	data->horizontalAlignment = ZelHorizontalAlignment_Right;
	EXPECT_NEAR(ZelImageTextData_getPositionForLineIndex(data, 1).x + data->lineBounds[1].size.x, 0.3, 1e-6);
	data->horizontalAlignment = ZelHorizontalAlignment_Center;
	EXPECT_NEAR(ZelImageTextData_getPositionForLineIndex(data, 1).x, -0.1, 1e-6);
}

TEST_F(ZelImageTextGeometry, HighlightRectangles)
{
	uint32_t count = 9;
	EXPECT_EQ(ZelImageTextData_getRectsForHighlight(data, 1, 0, &count), nullptr);
	EXPECT_EQ(count, 0u);

	// From "b" to "e": three lines, the first from the caret of "b", the others from their line's start.
	ZelRectangle *rects = ZelImageTextData_getRectsForHighlight(data, 1, 6, &count);
	ASSERT_EQ(count, 3u);
	EXPECT_NEAR(rects[0].center.x - rects[0].size.x / 2, -0.2, 1e-6);
	EXPECT_NEAR(rects[0].size.x, 0.1, 1e-6); // "b" and its newline
	EXPECT_NEAR(rects[1].center.x - rects[1].size.x / 2, -0.3, 1e-6);
	EXPECT_NEAR(rects[1].size.x, 0.2, 1e-6);
	EXPECT_NEAR(rects[2].size.x, 0.1, 1e-6);
	EXPECT_NEAR(rects[2].center.y, -0.2, 1e-6);
	free(rects);

	// Only a line's final newline: a sliver of 0.01.
	rects = ZelImageTextData_getRectsForHighlight(data, 2, 1, &count);
	ASSERT_EQ(count, 1u);
	EXPECT_NEAR(rects[0].size.x, 0.01, 1e-6);
	EXPECT_NEAR(rects[0].size.y, 0.2, 1e-6);
	free(rects);
}

TEST_F(ZelImageTextGeometry, RowLayout)
{
	uint32_t chars = 0;
	ZelRectangle row = ZelImageTextData_layoutRowAtIndex(data, 4, &chars);
	EXPECT_EQ(chars, 2u); // "d" and the newline
	EXPECT_NEAR(row.size.x, 0.2 - (-0.2), 1e-6);
	EXPECT_NEAR(row.size.y, 0.2, 1e-6);
}

TEST_F(ZelImageTextGeometry, NearestCharacter)
{
	struct Case
	{
		float x, y;
		uint32_t index;
	};
	const Case cases[] = {
		{-0.29f, 0.25f, 0},  // left half of "a"
		{-0.24f, 0.15f, 1},  // right half of "a"
		{-0.5f, 0.15f, 0},   // left of line 0
		{0.2f, 0.15f, 2},    // right of line 0: before its newline
		{-0.19f, 0.9f, 1},   // above the first row: line 0
		{-0.29f, -0.05f, 3}, // line 1
		{-0.29f, -0.9f, 6},  // below the last row: the last line
		{0.2f, -0.25f, 8},   // right of the last line: the end of the text
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelImageTextData_getNearestCharToPoint(data, ZelPoint2d{c.x, c.y}), c.index) << c.x << ", " << c.y;

	// Top-left anchor: (0, 0) is the image's top-left corner, before the first character.
	data->anchor = 0;
	EXPECT_EQ(ZelImageTextData_getNearestCharToPoint(data, ZelPoint2d{0.f, 0.f}), 0u);
	EXPECT_EQ(ZelImageTextData_getNearestCharToPoint(data, ZelPoint2d{0.07f, -0.05f}), 1u);
}

TEST(ZelImageTextConversion, PixelsBecomeSceneUnits)
{
	ZelImageTextData data = ZelImageTextData_make();
	ZelRetain(data);
	data->width = 512;
	data->height = 256;
	data->lineHeight = 64;
	data->lineCount = 1;
	data->charCount = 1;
	data->lineCounts = (uint32_t *)malloc(sizeof(uint32_t));
	data->lineCounts[0] = 1;
	data->lineBounds = (ZelRectangle *)calloc(1, sizeof(ZelRectangle));
	data->lineBounds[0].size.x = 256;
	data->charAdvances = (double *)malloc(sizeof(double));
	data->charAdvances[0] = 128;
	// At backing scale 2, 1024 pixels are one unit: k = 2 / (2 x 1024).
	ZelImageTextData_convertToZelCoordinates(data, 4000, 2);
	EXPECT_NEAR(data->width, 0.5, 1e-9);
	EXPECT_NEAR(data->height, 0.25, 1e-9);
	EXPECT_NEAR(data->lineHeight, 0.0625, 1e-9);
	EXPECT_NEAR(data->lineBounds[0].size.x, 0.25, 1e-6);
	EXPECT_NEAR(data->charAdvances[0], 0.125, 1e-6);
	ZelRelease(data);
}

}
