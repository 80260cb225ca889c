// Resizing by each sizing mode and rotation: output sizes and pixels read back.

#include "ImagePixels.h"

#include "ZelHeap.h"
#include "ZelImageResize.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imagetest;

namespace
{
// Checks resizing and rotation first as plain arithmetic, then on real textures whose pixels are
// read back. The two tests of placement and bounds use no fixture and so do not ask for a GL
// context. The others share a fixture that makes one resizer and one rotator per test and reuses
// them for every draw in it. Their results go mostly through expectPixels, which takes rows bottom
// first and colours in blue, green, red, alpha order. Clear is zero in all four channels, as
// premultiplied storage requires.
const Bgra red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255}, clear{0, 0, 0, 0};

class ZelImageResizeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Comes before the makers, so nothing is made when there is no context.
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		resizer = ZelImageResize_make();
		ZelRetain(resizer);
		rotator = ZelImageRotate_make();
		ZelRetain(rotator);
	}
	void TearDown() override
	{
		ZelRelease(resizer);
		ZelRelease(rotator);
	}
	// Null until SetUp has made them. TearDown runs even when SetUp stops at its assertion.
	ZelImageResize resizer = nullptr;
	ZelImageRotate rotator = nullptr;
};

// Checks size, target and pixels in one go, with `what` naming the case in each message. A failed
// assertion here ends only this helper, not the test that called it.
void expectPixels(ZelImage image, uint32_t width, uint32_t height, const std::vector<Bgra> &expected, const char *what)
{
	ASSERT_NE(image, nullptr) << what;
	EXPECT_EQ(image->pixelsWide, width) << what;
	EXPECT_EQ(image->pixelsHigh, height) << what;
	EXPECT_EQ(image->glTextureTarget, (unsigned long)GL_TEXTURE_2D) << what;
	std::vector<Bgra> actual = pixelsOf(image);
	// The loop below indexes both vectors by the expected length, so the lengths have to agree
	// first.
	ASSERT_EQ(actual.size(), expected.size()) << what;
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_TRUE(near(actual[i], expected[i])) << what << ": pixel " << i << " is " << actual[i] << ", expected " << expected[i];
}
}

TEST(ZelImageResizePlacement, ScaleOffsetAndSizeOfEachMode)
{
	struct Case
	{
		int mode;
		unsigned long imageWidth, imageHeight;
		int64_t width, height;
		// The values fit a sampling coordinate of (c - offset) × scale with offset = (1 - 1 /
		// scale) / 2, which centres the image. Fitting 200x100 into a square gives y scale 2 and
		// offset 0.25: output 0.25 to 0.75 shows the image and a quarter is left at each end.
		// Filling gives x scale 0.5 and offset -0.5, so only the middle half, 0.25 to 0.75, is
		// seen.
		float scale[2], offset[2];
		// Differs from the requested size only for Proportional, which takes the smaller of the
		// two ratios: 400x200 into 100x100 uses 100 / 400 = 0.25 and gives 100x50.
		int64_t outWidth, outHeight;
	} cases[] = {
		{ZelImageResize_Stretch, 200, 100, 37, 512, {1, 1}, {0, 0}, 37, 512},
		{ZelImageResize_Fit, 200, 100, 100, 100, {1, 2}, {0, 0.25f}, 100, 100},
		{ZelImageResize_Fit, 100, 200, 100, 100, {2, 1}, {0.25f, 0}, 100, 100},
		{ZelImageResize_Fill, 200, 100, 100, 100, {0.5f, 1}, {-0.5f, 0}, 100, 100},
		{ZelImageResize_Fill, 100, 200, 100, 100, {1, 0.5f}, {0, -0.5f}, 100, 100},
		{ZelImageResize_Proportional, 400, 200, 100, 100, {1, 1}, {0, 0}, 100, 50},
		{ZelImageResize_Proportional, 50, 40, 100, 100, {1, 1}, {0, 0}, 50, 40},  // never enlarged
		{ZelImageResize_Proportional, 1000, 1, 10, 10, {1, 1}, {0, 0}, 10, 1},   // a side of 0 becomes 1
		{ZelImageResize_Proportional, 100, 400, 100, 100, {1, 1}, {0, 0}, 25, 100},
	};
	for (const Case &c : cases)
	{
		auto p = zel::image::resizePlacement(c.mode, c.imageWidth, c.imageHeight, c.width, c.height);
		// Names the case in every failure below, as the checks themselves show only numbers.
		SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.imageWidth << "x" << c.imageHeight << " into " << c.width << "x" << c.height);
		EXPECT_FLOAT_EQ(p.scale[0], c.scale[0]);
		EXPECT_FLOAT_EQ(p.scale[1], c.scale[1]);
		EXPECT_FLOAT_EQ(p.offset[0], c.offset[0]);
		EXPECT_FLOAT_EQ(p.offset[1], c.offset[1]);
		EXPECT_EQ(p.width, c.outWidth);
		EXPECT_EQ(p.height, c.outHeight);
	}
}

TEST(ZelImageRotateDimensions, BoundingBoxIsTruncated)
{
	unsigned long w = 0, h = 0;
	// The angle is in radians here, whereas ZelImageRotate_rotate takes degrees. The box side is
	// 100 × cos 45° + 100 × sin 45° = 141.42, cut to 141.
	ZelImageRotate_getTargetDimensions(100, 100, &w, &h, (float)(M_PI / 4));
	EXPECT_EQ(w, 141u);
	EXPECT_EQ(h, 141u);
	// As a float the cosine of a quarter turn is not exactly 0; cutting off the fraction must
	// still give 100 and 200, not one less.
	ZelImageRotate_getTargetDimensions(200, 100, &w, &h, (float)(M_PI / 2));
	EXPECT_EQ(w, 100u);
	EXPECT_EQ(h, 200u);
	ZelImageRotate_getTargetDimensions(200, 100, &w, &h, 0);
	EXPECT_EQ(w, 200u);
	EXPECT_EQ(h, 100u);
}

TEST_F(ZelImageResizeTest, EachModeGivesItsSizeAndPixels)
{
	Held twoByOne(makeImage(2, 1, {red, blue}));
	Held fourByOne(makeImage(4, 1, {red, green, green, blue}));
	// Set before any resize, so that line by line the results can be seen to inherit it.
	twoByOne->scaleFactor = 2;

	Held stretched(ZelImageResize_resize(twoByOne, resizer, ZelImageResize_Stretch, 2, 2));
	expectPixels(stretched, 2, 2, {red, blue, red, blue}, "stretch");
	EXPECT_EQ(stretched->scaleFactor, 2.f);
	// The fit scale is 4 and the offset (1 - 1/4) / 2 = 0.375, so the image spans 0.375 to 0.625
	// of the height. Those are exactly the centres of the two middle rows, and the edges count as
	// inside; that is why an image one pixel high fills two rows.
	Held fitted(ZelImageResize_resize(twoByOne, resizer, ZelImageResize_Fit, 2, 4));
	expectPixels(fitted, 2, 4, {clear, clear, red, blue, red, blue, clear, clear}, "fit: transparent bars top and bottom");
	// The x scale is 0.25 and the offset -1.5, so the output centres 0.25 and 0.75 sample the
	// source at 0.4375 and 0.5625. Both lie between the centres of the two green pixels, so
	// filtering cannot bring in red or blue.
	Held filled(ZelImageResize_resize(fourByOne, resizer, ZelImageResize_Fill, 2, 2));
	expectPixels(filled, 2, 2, {green, green, green, green}, "fill: the sides cut off");
	// The ratio is 2 / 4 = 0.5, which would leave half a row; the height still has to be 1.
	Held proportional(ZelImageResize_resize(fourByOne, resizer, ZelImageResize_Proportional, 2, 2));
	ASSERT_NE(proportional.image, nullptr);
	EXPECT_EQ(proportional->pixelsWide, 2u);
	EXPECT_EQ(proportional->pixelsHigh, 1u);

	// Rectangle textures are addressed in pixels instead of 0 to 1, so they need sampling of their
	// own. The expected pixels are those of the ordinary texture above.
	Held rectangle(ZelImage_makeGlTextureRectangleCopy(twoByOne));
	ASSERT_NE(rectangle.image, nullptr);
	ASSERT_EQ(rectangle->glTextureTarget, (unsigned long)GL_TEXTURE_RECTANGLE);
	Held fromRectangle(ZelImageResize_resize(rectangle, resizer, ZelImageResize_Fit, 2, 4));
	expectPixels(fromRectangle, 2, 4, {clear, clear, red, blue, red, blue, clear, clear}, "fit of a rectangle texture");
}

TEST_F(ZelImageResizeTest, RefusesNothingToDrawAndOversizedOutputs)
{
	Held image(makeImage(2, 1, {red, blue}));
	LogCapture log;
	EXPECT_EQ(ZelImageResize_resize(nullptr, resizer, 0, 2, 2), nullptr);
	EXPECT_EQ(ZelImageResize_resize(image, resizer, 0, 0, 2), nullptr);
	// Sizes are signed, so a negative one is recognised as such and not taken for a huge positive
	// one.
	EXPECT_EQ(ZelImageResize_resize(image, resizer, 0, -4, 2), nullptr);
	EXPECT_EQ(ZelImageResize_resize(image, resizer, 0, 65536, 2), nullptr);
	EXPECT_EQ(ZelImageResize_resize(image, resizer, 0, (int64_t)1 << 33, 2), nullptr);  // not cut to 32 bits
	// The log is searched as a whole, so the message of the earlier 65536 call is found although
	// others follow.
	EXPECT_TRUE(log.contains("Can't make an image of 65536x2 pixels"));
	EXPECT_EQ(ZelImageResize_resize(image, resizer, 0, 20000, 2), nullptr);  // beyond the GL's limit
	// The size is fine here; the mode is what gets the call refused.
	EXPECT_EQ(ZelImageResize_resize(image, resizer, 7, 2, 2), nullptr);
	EXPECT_EQ(ZelImageRotate_rotate(nullptr, rotator, 90, true), nullptr);
}

TEST_F(ZelImageResizeTest, QuarterAndHalfTurnsMovePixelsExactly)
{
	Held image(makeImage(2, 1, {red, blue}));
	image->scaleFactor = 3;
	// Angles are in degrees, counter-clockwise when positive. The last argument lets the frame
	// grow to the turned bounds, so 2x1 becomes 1x2; rows run bottom first, so red at index 0 is
	// the lower pixel.
	Held left(ZelImageRotate_rotate(image, rotator, 90, true));
	expectPixels(left, 1, 2, {red, blue}, "90 degrees counter-clockwise: left goes down");
	EXPECT_EQ(left->scaleFactor, 3.f);
	Held right(ZelImageRotate_rotate(image, rotator, -90, true));
	expectPixels(right, 1, 2, {blue, red}, "-90 degrees");
	// A half turn fits the original frame, so no growth is needed to keep both pixels.
	Held half(ZelImageRotate_rotate(image, rotator, 180, false));
	expectPixels(half, 2, 1, {blue, red}, "180 degrees");
	Held same(ZelImageRotate_rotate(image, rotator, 0, false));
	expectPixels(same, 2, 1, {red, blue}, "0 degrees");
	// 450 is 360 + 90, so the result must equal that of a single quarter turn.
	Held full(ZelImageRotate_rotate(image, rotator, 450, true));
	expectPixels(full, 1, 2, {red, blue}, "450 degrees");
}

TEST_F(ZelImageResizeTest, OtherAnglesGrowTheBoundsWithTransparentCorners)
{
	// One colour throughout, so a pixel inside the turned square is green wherever it samples.
	Held image(makeImage(10, 10, std::vector<Bgra>(100, green)));
	Held turned(ZelImageRotate_rotate(image, rotator, 45, true));
	ASSERT_NE(turned.image, nullptr);
	// 10 × (cos 45° + sin 45°) = 14.14, cut to 14.
	EXPECT_EQ(turned->pixelsWide, 14u);
	EXPECT_EQ(turned->pixelsHigh, 14u);
	std::vector<Bgra> p = pixelsOf(turned);
	// The corner pixel's centre is 6.5 from the middle on both axes, 9.2 along the diagonal, while
	// the side of the turned square is only 5 away in that direction.
	EXPECT_TRUE(near(p[0], clear)) << p[0];
	EXPECT_TRUE(near(p[14 * 14 - 1], clear)) << p.back();
	// Row 7, column 7 touches the middle of the 14x14 output.
	EXPECT_TRUE(near(p[7 * 14 + 7], green)) << p[7 * 14 + 7];
	Held kept(ZelImageRotate_rotate(image, rotator, 45, false));
	ASSERT_NE(kept.image, nullptr);
	EXPECT_EQ(kept->pixelsWide, 10u);
	// Within the old 10x10 frame the corner centre is 4.5 away on both axes, 6.4 along the
	// diagonal, still beyond the side at 5.
	EXPECT_TRUE(near(pixelsOf(kept)[0], clear)) << "the corner turned out of the frame";
}
