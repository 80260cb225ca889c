// Text images read back from the GPU (upright, with their margin, emoji in
// colour) and the cache: the same image for the same text and font, expiry on
// an injected clock, one entry for two threads, nothing for non-finite sizes.

#include "ZelImageText.h"

#include "ZelGlContext.h"

#include "LogCapture.h"
#include "TextTestSupport.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

/// RGBA bytes of an image, rows from the top.
struct Pixels
{
	uint32_t width = 0, height = 0;
	std::vector<uint8_t> rgba;
	const uint8_t *at(uint32_t x, uint32_t y) const { return &rgba[((size_t)y * width + x) * 4]; }
};

Pixels readBack(ZelImage image)
{
	Pixels p;
	p.width = (uint32_t)image->pixelsWide;
	p.height = (uint32_t)image->pixelsHigh;
	const uint8_t *bottomFirst = (const uint8_t *)ZelImage_getBuffer(image, GL_RGBA);
	EXPECT_NE(bottomFirst, nullptr);
	if (!bottomFirst)
		return p;
	p.rgba.resize((size_t)p.width * p.height * 4);
	for (uint32_t y = 0; y < p.height; ++y)
		memcpy(&p.rgba[(size_t)y * p.width * 4], bottomFirst + (size_t)(p.height - 1 - y) * p.width * 4, (size_t)p.width * 4);
	// To look at: QOBA_TEXT_SNAPSHOT_DIR=/tmp writes each image read back as a PNG.
	if (const char *folder = getenv("QOBA_TEXT_SNAPSHOT_DIR"))
	{
		static std::atomic<int> counter{0};
		std::string path = std::string(folder) + "/text-image-" + std::to_string(counter++) + ".png";
		stbi_write_png(path.c_str(), (int)p.width, (int)p.height, 4, p.rgba.data(), (int)p.width * 4);
	}
	return p;
}

class ZelTextImage : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		zel::text::setImageTextCacheClock({});
		zel::text::emptyImageTextCache();
	}
	void TearDown() override { zel::text::setImageTextCacheClock({}); }

	/// A text that the test keeps (released at the end).
	ZelText text(const char *bytes)
	{
		ZelText t = ZelText_make(bytes);
		ZelRetain(t);
		texts.push_back(t);
		return t;
	}
	~ZelTextImage() override
	{
		for (ZelText t : texts)
			ZelRelease(t);
	}
	std::vector<ZelText> texts;
};

TEST_F(ZelTextImage, UprightWithAOnePixelMargin)
{
	ZelPoint2d corners[4];
	ZelImage image = ZelImage_makeText(text("T"), pinnedFont(40), 1, 1, 0, INFINITY, corners);
	ASSERT_NE(image, nullptr);
	Pixels p = readBack(image);
	Layout layout("T", pinnedFont(40));
	EXPECT_EQ(p.width, (uint32_t)layout->width);
	EXPECT_EQ(p.height, (uint32_t)layout->height);
	EXPECT_EQ(corners[2].x, layout->transformedCorners[2].x);

	// Rows of ink: the bar of the T is at the top, so upright text has its widest row above its narrowest.
	int widestRow = -1, widest = 0, firstInk = -1, lastInk = -1;
	for (uint32_t y = 0; y < p.height; ++y)
	{
		int count = 0;
		for (uint32_t x = 0; x < p.width; ++x)
			count += p.at(x, y)[3] > 128;
		if (count > 0 && firstInk < 0)
			firstInk = (int)y;
		if (count > 0)
			lastInk = (int)y;
		if (count > widest)
			widest = count, widestRow = (int)y;
	}
	ASSERT_GE(firstInk, 0);
	EXPECT_LT(widestRow, (firstInk + lastInk) / 2);
	// The margin column (x = 0) is empty; white text is premultiplied grey.
	for (uint32_t y = 0; y < p.height; ++y)
		EXPECT_EQ(p.at(0, y)[3], 0) << y;
	const uint8_t *ink = p.at(p.width / 2, (uint32_t)widestRow);
	EXPECT_GT(ink[3], 128);
	EXPECT_EQ(ink[0], ink[3]);
	ZelImage_release(image);
}

TEST_F(ZelTextImage, QuarterTurnIsTurnedCounterClockwise)
{
	ZelImage image = ZelImage_makeText(text("T"), pinnedFont(40), 1, 1, (float)(M_PI / 2), INFINITY, nullptr);
	ASSERT_NE(image, nullptr);
	Pixels p = readBack(image);
	// Turned a quarter counter-clockwise, the bar of the T is on the left: the widest column lies left of the middle.
	int widestColumn = -1, widest = 0, first = -1, last = -1;
	for (uint32_t x = 0; x < p.width; ++x)
	{
		int count = 0;
		for (uint32_t y = 0; y < p.height; ++y)
			count += p.at(x, y)[3] > 128;
		if (count > 0 && first < 0)
			first = (int)x;
		if (count > 0)
			last = (int)x;
		if (count > widest)
			widest = count, widestColumn = (int)x;
	}
	ASSERT_GE(first, 0);
	EXPECT_LT(widestColumn, (first + last) / 2);
	// The margin of a quarter turn is (0, 1): the top row is empty.
	for (uint32_t x = 0; x < p.width; ++x)
		EXPECT_EQ(p.at(x, 0)[3], 0) << x;
	ZelImage_release(image);
}

TEST_F(ZelTextImage, EmojiAreDrawnInColour)
{
	ZelImage image = ZelImage_makeText(text("\xF0\x9F\x99\x81\xE2\x9A\xA1\xEF\xB8\x8F"), pinnedFont(40), 1, 1, 0, INFINITY, nullptr);
	ASSERT_NE(image, nullptr);
	Pixels p = readBack(image);
	int coloured = 0;
	for (uint32_t y = 0; y < p.height; ++y)
		for (uint32_t x = 0; x < p.width; ++x)
		{
			const uint8_t *c = p.at(x, y);
			coloured += c[3] > 200 && std::abs((int)c[0] - (int)c[2]) > 80;
		}
	EXPECT_GT(coloured, 100); // yellow faces and bolts: red well above blue
	ZelImage_release(image);
}

TEST_F(ZelTextImage, UnderlineAndAlignmentDraw)
{
	ZelFont font = pinnedFont(30, ZelHorizontalAlignment_Right);
	font.underline = true;
	ZelImage image = ZelImage_makeText(text("i\nwide"), font, 1, 1, 0, INFINITY, nullptr);
	ASSERT_NE(image, nullptr);
	Pixels p = readBack(image);
	// The short first line is right-aligned: no ink in its left half.
	uint32_t firstLineBottom = p.height / 2;
	int leftInk = 0, rightInk = 0;
	for (uint32_t y = 0; y < firstLineBottom - 4; ++y)
		for (uint32_t x = 0; x < p.width; ++x)
			(x < p.width / 2 ? leftInk : rightInk) += p.at(x, y)[3] > 0;
	EXPECT_EQ(leftInk, 0);
	EXPECT_GT(rightInk, 0);
	// The second line is underlined: a row of ink across most of the width near the bottom.
	bool underlined = false;
	for (uint32_t y = p.height / 2; y < p.height; ++y)
	{
		uint32_t count = 0;
		for (uint32_t x = 0; x < p.width; ++x)
			count += p.at(x, y)[3] > 128;
		underlined = underlined || count > p.width * 3 / 4;
	}
	EXPECT_TRUE(underlined);
	ZelImage_release(image);
}

TEST_F(ZelTextImage, TheSameTextAndFontGiveTheCachedImage)
{
	ZelPoint2d first[4], second[4];
	ZelImage a = ZelImage_makeText(text("Folder name"), pinnedFont(20), 2, 1, 0, INFINITY, first);
	ZelImage b = ZelImage_makeText(text("Folder name"), pinnedFont(20), 2, 1, 0, INFINITY, second); // another copy of the text
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a, b);
	EXPECT_EQ(memcmp(first, second, sizeof first), 0);
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 1u);

	// Each of these differs: colour, backing scale, vertical scale, rotation, wrap width.
	ZelFont red = pinnedFont(20);
	red.color = ZelColor_makeWithRGBA(1, 0, 0, 1);
	std::vector<ZelImage> others = {
		ZelImage_makeText(text("Folder name"), red, 2, 1, 0, INFINITY, nullptr),
		ZelImage_makeText(text("Folder name"), pinnedFont(20), 1, 1, 0, INFINITY, nullptr),
		ZelImage_makeText(text("Folder name"), pinnedFont(20), 2, 0.5f, 0, INFINITY, nullptr),
		ZelImage_makeText(text("Folder name"), pinnedFont(20), 2, 1, 0.1f, INFINITY, nullptr),
		ZelImage_makeText(text("Folder name"), pinnedFont(20), 2, 1, 0, 0.2f, nullptr),
	};
	for (ZelImage other : others)
	{
		EXPECT_NE(other, nullptr);
		EXPECT_NE(other, a);
	}
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 6u);
	for (ZelImage other : others)
		ZelImage_release(other);
	ZelImage_release(a);
	ZelImage_release(b);
}

TEST_F(ZelTextImage, WrapWidthZeroPutsEachCharacterOnItsOwnLine)
{
	Layout one("abc", pinnedFont(20));
	ZelRectangle wrapped = ZelImage_getTextRectangle(text("abc"), false, 1, 1, 0, 0, pinnedFont(20));
	EXPECT_NEAR(wrapped.size.y, 3 * one->lineHeight, 1e-3);
	ZelRectangle unwrapped = ZelImage_getTextRectangle(text("abc"), false, 1, 1, 0, INFINITY, pinnedFont(20));
	EXPECT_NEAR(unwrapped.size.y, one->lineHeight, 1e-3);
	// Words wrap at the blank when the frame holds one word: 60 points of a 1024-point window.
	ZelRectangle words = ZelImage_getTextRectangle(text("left time"), false, 1, 1, 0, 60.f * 2 / 1024, pinnedFont(20));
	EXPECT_NEAR(words.size.y, 2 * one->lineHeight, 1e-3);
}

TEST_F(ZelTextImage, EntriesExpireOnTheClockButCallersKeepTheirImages)
{
	// The sweeping timer reads the clock too: the time is atomic.
	std::atomic<double> now{1000};
	zel::text::setImageTextCacheClock([&now] { return now.load(); });
	ZelImage image = ZelImage_makeText(text("12 / 345"), pinnedFont(20), 1, 1, 0, INFINITY, nullptr);
	ASSERT_NE(image, nullptr);
	now = 1001.0; // last used exactly a second ago: stays
	ZelImageTextCache_cleanup(nullptr);
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 1u);
	ZelImage again = ZelImage_makeText(text("12 / 345"), pinnedFont(20), 1, 1, 0, INFINITY, nullptr);
	EXPECT_EQ(again, image); // and moves the expiry
	ZelImage_release(again);
	now = 1002.0;
	ZelImageTextCache_cleanup(nullptr);
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 1u);
	now = 1002.01;
	ZelImageTextCache_cleanup(nullptr);
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 0u);
	// The caller's own reference keeps the image alive after its entry went.
	EXPECT_FALSE(ZelImage_isEmpty(image));
	ZelImage_release(image);
}

TEST_F(ZelTextImage, TwoThreadsAskingAtOnceGetOneEntry)
{
	for (int round = 0; round < 4; ++round)
	{
		std::string name = "Title " + std::to_string(round);
		ZelText t = text(name.c_str());
		std::atomic<int> ready{0};
		ZelImage results[2] = {};
		std::vector<std::thread> threads;
		for (int i = 0; i < 2; ++i)
			threads.emplace_back([&, i] {
				++ready;
				while (ready < 2)
				{
				}
				results[i] = ZelImage_makeText(t, pinnedFont(24), 1, 1, 0, INFINITY, nullptr);
			});
		for (std::thread &thread : threads)
			thread.join();
		ASSERT_NE(results[0], nullptr);
		EXPECT_EQ(results[0], results[1]);
		ZelImage_release(results[0]);
		ZelImage_release(results[1]);
	}
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 4u);
}

TEST_F(ZelTextImage, UnusableArgumentsNeverReachTheCache)
{
	LogCapture log;
	ZelPoint2d corners[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
	EXPECT_EQ(ZelImage_makeText(text(""), pinnedFont(20), 1, 1, 0, INFINITY, corners), nullptr);
	EXPECT_EQ(ZelImage_makeText(nullptr, pinnedFont(20), 1, 1, 0, INFINITY, corners), nullptr);
	EXPECT_EQ(ZelImage_makeText(text("a"), pinnedFont(1e-6), 1, 1, 0, INFINITY, corners), nullptr);
	EXPECT_EQ(ZelImage_makeText(text("a"), pinnedFont(20), 1, 1e-6f, 0, INFINITY, corners), nullptr);
	EXPECT_FALSE(log.contains("not a number"));
	EXPECT_EQ(ZelImage_makeText(text("a"), pinnedFont(20), 1, 1, NAN, INFINITY, corners), nullptr);
	EXPECT_EQ(ZelImage_makeText(text("a"), pinnedFont(20), 1, 1, 0, NAN, corners), nullptr);
	EXPECT_EQ(ZelImage_makeText(text("a"), pinnedFont(INFINITY), 1, 1, 0, INFINITY, corners), nullptr);
	EXPECT_EQ(ZelImage_makeText(text("a"), pinnedFont(20), NAN, 1, 0, INFINITY, corners), nullptr);
	EXPECT_TRUE(log.contains("not a number or infinite"));
	EXPECT_EQ(corners[0].x, 7);
	EXPECT_EQ(zel::text::getImageTextCacheCount(), 0u);
	ZelRectangle none = ZelImage_getTextRectangle(text(""), false, 1, 1, 0, INFINITY, pinnedFont(20));
	EXPECT_EQ(none.size.x, 0);
	// Too large to be an image: refused with a log line, not drawn.
	EXPECT_EQ(ZelImage_makeText(text("huge"), pinnedFont(20000), 1, 1, 0, INFINITY, nullptr), nullptr);
	EXPECT_TRUE(log.contains("larger than images can be"));
}

}

namespace
{

TEST_F(ZelTextImage, TheCompositionsFontNamesDrawInTheirSubstitute)
{
	HeldText avenir("AvenirNext-DemiBold");
	ZelFont substitute = ZelFont_make(avenir, 30, false, ZelColor_makeWithRGBA(0.2, 0.6, 1, 1), ZelHorizontalAlignment_Center, 1.1, 1);
	ZelImage drawn = ZelImage_makeText(text("Films of 2014\n12 / 345 \xE2\x9E\x9E \xE2\x86\x90 \xE2\x9D\x8F \xE2\xAC\x87\xEF\xB8\x8E"), substitute, 1, 1, 0,
									   INFINITY, nullptr);
	ZelImage pinned = ZelImage_makeText(text("Films of 2014\n12 / 345 \xE2\x9E\x9E \xE2\x86\x90 \xE2\x9D\x8F \xE2\xAC\x87\xEF\xB8\x8E"),
										pinnedFont(30, ZelHorizontalAlignment_Center, 1.1), 1, 1, 0, INFINITY, nullptr);
	ASSERT_NE(drawn, nullptr);
	ASSERT_NE(pinned, nullptr);
	EXPECT_NE(drawn->pixelsWide, pinned->pixelsWide); // another typeface, other widths
	Pixels p = readBack(drawn);
	// Blue-ish ink (premultiplied): blue above red wherever there is ink.
	int inked = 0, blue = 0;
	for (uint32_t y = 0; y < p.height; ++y)
		for (uint32_t x = 0; x < p.width; ++x)
			if (p.at(x, y)[3] > 200)
				++inked, blue += p.at(x, y)[2] > p.at(x, y)[0];
	EXPECT_GT(inked, 200);
	EXPECT_EQ(blue, inked);
	ZelImage_release(drawn);
	ZelImage_release(pinned);
}

}

namespace
{

TEST_F(ZelTextImage, TextSizeInSceneUnitsFollowsTheDefaultWindow)
{
	Layout layout("12 / 345", pinnedFont(20), false, 2);
	ZelRectangle rectangle = ZelImage_getTextRectangle(text("12 / 345"), false, 2, 1, 0, INFINITY, pinnedFont(20));
	EXPECT_NEAR(rectangle.size.x, layout->transformedBounds.size.x, 1e-3);
	EXPECT_NEAR(rectangle.size.y, layout->transformedBounds.size.y, 1e-3);
	// p pixels at backing scale 2 are p x 2 / (2 x 1024) scene units, whatever the window's width.
	for (float screenWidth : {1024.f, 2880.f})
	{
		ZelPoint2d size = ZelImageText_getTextSize(text("12 / 345"), false, ZelPoint2d{screenWidth, 900}, 2, pinnedFont(20));
		EXPECT_NEAR(size.x, rectangle.size.x / 1024, 1e-5) << screenWidth;
		EXPECT_NEAR(size.y, rectangle.size.y / 1024, 1e-5) << screenWidth;
	}
}

}
