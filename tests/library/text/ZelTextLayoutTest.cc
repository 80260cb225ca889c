// Text layout in the pinned typeface: the record's invariants (a table of
// texts and settings), kerning, line spacing, rotation and UTF-16 counts.

#include "ZelImageText.h"

#include "LogCapture.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace
{

double sumOf(const double *values, uint32_t count)
{
	return std::accumulate(values, values + count, 0.0);
}

TEST(ZelTextLayout, RecordInvariants)
{
	struct Case
	{
		const char *text;
		uint32_t lines;
		std::vector<uint32_t> lineCounts;
	};
	const Case cases[] = {
		{"Qoba", 1, {4}},
		{"ab\n", 2, {3, 0}},          // a final newline adds an empty line
		{"ab\ncd", 2, {3, 2}},
		{"a\n\nb", 3, {2, 1, 1}},
		{"a\r\nb", 2, {3, 1}},
		{"a\xF0\x9F\x99\x81" "b", 1, {4}}, // an emoji is two UTF-16 units
		{"12 / 345", 1, {8}},
	};
	for (const Case &c : cases)
	{
		Layout layout(c.text, pinnedFont(20));
		ASSERT_NE(layout.get(), nullptr) << c.text;
		EXPECT_EQ(layout->lineCount, c.lines) << c.text;
		EXPECT_EQ(std::vector<uint32_t>(layout->lineCounts, layout->lineCounts + layout->lineCount), c.lineCounts) << c.text;
		EXPECT_EQ(layout->charCount, ZelText_length(c.text)) << c.text;
		// Image size from the box, a box as tall as its lines, advances as wide as the pen moves.
		EXPECT_EQ(layout->width, std::ceil(layout->transformedBounds.size.x) + 2) << c.text;
		EXPECT_EQ(layout->height, std::ceil(layout->transformedBounds.size.y) + 2) << c.text;
		EXPECT_NEAR(layout->bounds.size.y, layout->lineHeight * c.lines, 1e-3) << c.text;
		EXPECT_GT(sumOf(layout->charAdvances, layout->charCount), 0) << c.text;
		EXPECT_EQ(layout->transformedCorners[0].x, 0) << c.text;
		EXPECT_EQ(layout->transformedCorners[0].y, 0) << c.text;
	}
	// The pinned typeface's line height: (ascender 1901 + descender 483) / 2048 em.
	Layout one("Qoba", pinnedFont(20));
	EXPECT_NEAR(one->lineHeight, 20.0 * (1901 + 483) / 2048, 0.05);
	// The empty last line has no ink and a zero-width box one line lower.
	Layout trailing("ab\n", pinnedFont(20));
	EXPECT_EQ(trailing->lineWidths[1], 0);
	EXPECT_EQ(trailing->lineBounds[1].size.x, 0);
	EXPECT_NEAR(trailing->lineBounds[1].center.y - trailing->lineBounds[0].center.y, trailing->lineHeight, 1e-3);
	EXPECT_EQ(ZelImage_getTextImageData(HeldText(""), false, 1, 1, 0, pinnedFont(20)), nullptr);
}

TEST(ZelTextLayout, EmojiUnitsShareTheirAdvance)
{
	Layout layout("a\xF0\x9F\x99\x81" "b", pinnedFont(20));
	ASSERT_EQ(layout->charCount, 4u);
	EXPECT_GT(layout->charAdvances[1] + layout->charAdvances[2], 10);
	Layout plain("ab", pinnedFont(20));
	EXPECT_NEAR(layout->charAdvances[0], plain->charAdvances[0], 1e-6);
}

TEST(ZelTextLayout, CharacterSpacingAddsKerningAfterEachCharacter)
{
	// 1.5 at 20 points and backing scale 2: (1.5 - 1) x 20 x 2 = 20 pixels more per character.
	Layout plain("ABC", pinnedFont(20, ZelHorizontalAlignment_Left, 1), false, 2);
	Layout spaced("ABC", pinnedFont(20, ZelHorizontalAlignment_Left, 1.5), false, 2);
	for (uint32_t i = 0; i < 3; ++i)
		EXPECT_NEAR(spaced->charAdvances[i] - plain->charAdvances[i], 20, 1e-3) << i;
	// Backing scale 2 doubles every length.
	Layout single("ABC", pinnedFont(20), false, 1);
	EXPECT_NEAR(plain->charAdvances[0], 2 * single->charAdvances[0], 0.05);
	EXPECT_NEAR(plain->lineHeight, 2 * single->lineHeight, 0.05);
}

TEST(ZelTextLayout, LineSpacingMovesLinesNotLineBoxes)
{
	Layout single("a\nb\nc", pinnedFont(20, ZelHorizontalAlignment_Left, 1, 1));
	Layout doubled("a\nb\nc", pinnedFont(20, ZelHorizontalAlignment_Left, 1, 2));
	double lh = doubled->lineHeight;
	EXPECT_NEAR(doubled->bounds.size.y, lh * (1 + 2 * 2), 1e-3);
	EXPECT_NEAR(single->bounds.size.y, lh * 3, 1e-3);
	for (uint32_t i = 1; i < 3; ++i)
		EXPECT_NEAR(doubled->lineBounds[i].center.y - doubled->lineBounds[i - 1].center.y, lh, 1e-3);
}

TEST(ZelTextLayout, TrailingWhiteSpaceCountsOnlyWhenAsked)
{
	Layout without("ab   ", pinnedFont(20), false);
	Layout with("ab   ", pinnedFont(20), true);
	EXPECT_NEAR(with->lineBounds[0].size.x - without->lineBounds[0].size.x, with->charAdvances[2] * 3, 1e-3);
	EXPECT_GT(with->charAdvances[2], 0);
}

TEST(ZelTextLayout, QuarterTurnSwapsTheImage)
{
	Layout upright("Qoba text", pinnedFont(20));
	Layout turned("Qoba text", pinnedFont(20), false, 1, 1, (float)(M_PI / 2));
	EXPECT_NEAR(turned->width, upright->height, 1);
	EXPECT_NEAR(turned->height, upright->width, 1);
	EXPECT_NEAR(turned->transformedBounds.size.x, upright->bounds.size.y, 1e-3);
	// A vertical scale squeezes only the height.
	Layout squeezed("Qoba text", pinnedFont(20), false, 1, 0.5f);
	EXPECT_NEAR(squeezed->transformedBounds.size.y, upright->bounds.size.y / 2, 1e-3);
	EXPECT_NEAR(squeezed->transformedBounds.size.x, upright->bounds.size.x, 1e-3);
}

TEST(ZelTextLayout, NonFiniteSizesGiveNoLayoutAndALogLine)
{
	LogCapture log;
	EXPECT_EQ(ZelImage_getTextImageData(HeldText("a"), false, NAN, 1, 0, pinnedFont(20)), nullptr);
	EXPECT_EQ(ZelImage_getTextImageData(HeldText("a"), false, 1, 1, INFINITY, pinnedFont(20)), nullptr);
	EXPECT_EQ(ZelImage_getTextImageData(HeldText("a"), false, 1, 1, 0, pinnedFont(NAN)), nullptr);
	EXPECT_TRUE(log.contains("not a number or infinite"));
}

TEST(ZelTextLayout, LineHeightAndSizeInSceneUnits)
{
	ZelFont font = pinnedFont(20);
	// p pixels at backing scale b are p x 2 / (b x 1024) scene units, whatever the window's width.
	double expected = 20.0 * (1901 + 483) / 2048 * 2 / 1024;
	EXPECT_NEAR(ZelImageText_getLineHeight(1024, 1, font), expected, 1e-4);
	EXPECT_NEAR(ZelImageText_getLineHeight(3000, 1, font), expected, 1e-4);
	EXPECT_NEAR(ZelImageText_getLineHeight(2048, 2, pinnedFont(10)), expected / 2, 1e-4);
	EXPECT_NEAR(ZelImageText_getVerticalScale(2048, 2), 1, 1e-12);
}

}
