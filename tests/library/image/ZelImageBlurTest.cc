// Blur kernels, blurs of a single white pixel, and the gradient map, read back pixel by pixel.

#include "ImagePixels.h"

#include "ZelHeap.h"
#include "ZelImageBlur.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
// Both constants are valid premultiplied pixels, so they serve as input and as expected output
// alike: no colour channel exceeds the alpha.
const Bgra white{255, 255, 255, 255}, clear{0, 0, 0, 0};

// Gives each test its own retained blur object, created only once a shared GL context is known to
// exist.
class ZelImageBlurTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		blur = ZelImageBlur_make();
		ZelRetain(blur);
	}
	void TearDown() override { ZelRelease(blur); }
	// Stays null if the context check fails: GoogleTest then skips the test body but still runs
	// TearDown.
	ZelImageBlur blur = nullptr;
};

/// A size x size transparent image with one opaque white pixel in the middle.
ZelImage makeDot(uint32_t size)
{
	std::vector<Bgra> pixels(size * size, clear);
	// An odd size gives equal margins: for 9 the dot has index 4 * 9 + 4 = 40, with four clear
	// pixels on every side.
	pixels[(size / 2) * size + size / 2] = white;
	return makeImage(size, size, pixels);
}

int alphaAt(const std::vector<Bgra> &p, uint32_t width, uint32_t x, uint32_t y)
{
	return p[y * width + x].a;
}

// The list comes back retained, so each caller has to balance it with ZelRelease. An empty
// initializer list gives a list of no colours.
ZelList_ZelColor makeColors(std::initializer_list<ZelColor> colors)
{
	ZelList_ZelColor list = ZelListCreateWithValueArray_ZelColor(colors.begin(), colors.size());
	ZelRetain(list);
	return list;
}
}

TEST(ZelImageBlurWeights, KernelShapes)
{
	using zel::image::blurWeights;
	// Weights are one-sided: entry 0 is the centre and entry i stands for the pixels i away on
	// either side. Radius 2.5 covers distances 0 to 2 fully and distance 3 by the remaining half.
	EXPECT_EQ(blurWeights(ZelImageBlur_Box, 2.5), (std::vector<float>{1, 1, 1, 0.5f}));
	EXPECT_EQ(blurWeights(ZelImageBlur_Box, 3), (std::vector<float>{1, 1, 1, 1}));
	EXPECT_EQ(blurWeights(ZelImageBlur_Disc, 3), (std::vector<float>{1, 1, 1, 1}));
	std::vector<float> linear = blurWeights(ZelImageBlur_Linear, 1);
	ASSERT_EQ(linear.size(), 3u);
	// The linear kernel falls by 1/2.4 per pixel at radius 1: 1, 0.583, 0.167. The next value
	// would be -0.25, so the list ends at three.
	EXPECT_FLOAT_EQ(linear[1], 1 - 1 / 2.4f);
	EXPECT_FLOAT_EQ(linear[2], 1 - 2 / 2.4f);
	EXPECT_EQ(blurWeights(ZelImageBlur_Gaussian, 1).size(), 4u);
	EXPECT_EQ(blurWeights(ZelImageBlur_Gaussian, 10).size(), 21u);
	EXPECT_EQ(blurWeights(ZelImageBlur_Gaussian, 100).size(), 144u);
	// The kernel length is capped, so a huge radius can't ask for a huge list.
	EXPECT_EQ(blurWeights(ZelImageBlur_Box, 1e9).size(), 16384u);
	EXPECT_EQ(blurWeights(ZelImageBlur_Box, -1).size(), 1u) << "nothing negative or NaN reaches the GPU";

	// The gaussian shares cover (almost) the whole distribution on both sides.
	std::vector<float> gaussian = blurWeights(ZelImageBlur_Gaussian, 10);
	// The centre counts once and every other weight twice, since the list describes only one side.
	double total = gaussian[0];
	for (size_t i = 1; i < gaussian.size(); ++i)
		total += 2 * gaussian[i];
	EXPECT_NEAR(total, 1, 0.01);
	// The tail is cut where a weight is at most a tenth of one 8-bit step (1/255).
	EXPECT_LE(gaussian.back(), 1 / 2550.f);
}

TEST_F(ZelImageBlurTest, OneWhitePixelSpreadsSymmetrically)
{
	Held dot(makeDot(9));
	for (int shape : {ZelImageBlur_Gaussian, ZelImageBlur_Linear, ZelImageBlur_Box, ZelImageBlur_Disc})
	{
		SCOPED_TRACE(::testing::Message() << "shape " << shape);
		Held blurred(ZelImageBlur_blur(blur, dot, nullptr, shape, 2, 1, false));
		ASSERT_NE(blurred.image, nullptr);
		ASSERT_EQ(blurred->pixelsWide, 9u);
		std::vector<Bgra> p = pixelsOf(blurred);
		int centre = alphaAt(p, 9, 4, 4);
		EXPECT_GT(centre, 0);
		EXPECT_LT(centre, 255) << "the pixel spread";
		for (uint32_t d = 1; d <= 2; ++d)
		{
			int right = alphaAt(p, 9, 4 + d, 4);
			EXPECT_GT(right, 0) << d;
			// Equality is allowed because a box gives all pixels within its radius the same
			// weight.
			EXPECT_LE(right, centre);
			EXPECT_NEAR(alphaAt(p, 9, 4 - d, 4), right, 1) << "left and right";
			EXPECT_NEAR(alphaAt(p, 9, 4, 4 + d), right, 1) << "up and across";
			EXPECT_NEAR(alphaAt(p, 9, 4, 4 - d), right, 1) << "down and across";
		}
		EXPECT_EQ(alphaAt(p, 9, 0, 0), 0) << "beyond the radius";
		// Premultiplied white has all four channels equal at any coverage, so a blur that mixed
		// unpremultiplied colours would show up here.
		for (Bgra q : p)
			EXPECT_TRUE(q.b == q.a && q.g == q.a && q.r == q.a) << "white stays white, premultiplied: " << q;
	}
}

TEST_F(ZelImageBlurTest, ExpandedBoundsTinyRadiiAndDirections)
{
	Held square(makeImage(10, 10, std::vector<Bgra>(100, white)));
	Held expanded(ZelImageBlur_blur(blur, square, nullptr, ZelImageBlur_Box, 3, 1, true));
	ASSERT_NE(expanded.image, nullptr);
	// Expanding adds the radius on both sides: 10 + 2 * 3 = 16.
	EXPECT_EQ(expanded->pixelsWide, 16u);
	EXPECT_EQ(expanded->pixelsHigh, 16u);
	std::vector<Bgra> p = pixelsOf(expanded);
	// A 7 x 7 box centred on this corner reaches just one white pixel, about 255 / 49 = 5, hence a
	// limit rather than zero.
	EXPECT_LT(alphaAt(p, 16, 0, 0), 20) << "the margin is (nearly) transparent";
	// Less the margin of 3 this is the square's pixel (5, 5), whose box spans 2 to 8 and so stays
	// inside the white.
	EXPECT_EQ(alphaAt(p, 16, 8, 8), 255);
	Held kept(ZelImageBlur_blur(blur, square, nullptr, ZelImageBlur_Box, 3, 1, false));
	ASSERT_NE(kept.image, nullptr);
	EXPECT_EQ(kept->pixelsWide, 10u);

	// Compares pointers: a negligible radius hands back the source image itself, not a copy.
	EXPECT_EQ(ZelImageBlur_blur(blur, square, nullptr, ZelImageBlur_Gaussian, 0.00005, 1, false), square.image);
	EXPECT_EQ(ZelImageBlur_blur(blur, nullptr, nullptr, ZelImageBlur_Gaussian, 2, 1, false), nullptr);

	// At 90 degrees, one way only: the dot moves up, not down or sideways.
	Held dot(makeDot(9));
	// The flag after the angle selects blurring both ways. Rows run bottom first, so up from the
	// centre (4, 4) means y = 5 and 6.
	Held upward(ZelImageBlur_blurDirectionally(blur, dot, nullptr, ZelImageBlur_Box, 2, 1, 90, false, false));
	ASSERT_NE(upward.image, nullptr);
	std::vector<Bgra> u = pixelsOf(upward);
	EXPECT_GT(alphaAt(u, 9, 4, 5), 0);
	EXPECT_GT(alphaAt(u, 9, 4, 6), 0);
	EXPECT_EQ(alphaAt(u, 9, 4, 3), 0);
	EXPECT_EQ(alphaAt(u, 9, 5, 4), 0);
	Held both(ZelImageBlur_blurDirectionally(blur, dot, nullptr, ZelImageBlur_Box, 2, 1, 90, true, false));
	std::vector<Bgra> b = pixelsOf(both);
	EXPECT_GT(alphaAt(b, 9, 4, 3), 0);
	EXPECT_NEAR(alphaAt(b, 9, 4, 3), alphaAt(b, 9, 4, 5), 1);

	Held zoomed(ZelImageBlur_blurRadially(blur, square, nullptr, ZelImageBlur_Gaussian, ZelPoint2d{0, 0}, 2, 1, 0, 2, false));
	ASSERT_NE(zoomed.image, nullptr);
	EXPECT_EQ(pixelsOf(zoomed)[55].a, 255) << "a zoom blur of a full white image stays white";

	Held convenience(ZelImage_blur(dot, 2));
	ASSERT_NE(convenience.image, nullptr);
	EXPECT_GT(alphaAt(pixelsOf(convenience), 9, 5, 4), 0);
}

TEST_F(ZelImageBlurTest, GradientMapOfThreeColours)
{
	// Black, mid grey and white, opaque; then a half-transparent white and a transparent pixel.
	Held image(makeImage(5, 1, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}, {128, 128, 128, 128}, {0, 0, 0, 0}}));
	// The colours spread evenly over brightness: red at 0, green at the middle, blue at 1. The
	// expected values below are in BGRA order, so red reads {0, 0, 255, 255}.
	ZelList_ZelColor colors = makeColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});

	Held mapped(ZelImage_mapColors(image, colors, 1));
	std::vector<Bgra> p = pixelsOf(mapped);
	ASSERT_EQ(p.size(), 5u);
	EXPECT_TRUE(near(p[0], Bgra{0, 0, 255, 255})) << p[0];
	EXPECT_TRUE(near(p[1], Bgra{0, 255, 0, 255})) << p[1];
	EXPECT_TRUE(near(p[2], Bgra{255, 0, 0, 255})) << p[2];
	// Dividing 128 by its alpha of 128 gives full brightness, thus blue, which is premultiplied
	// again to 128. Without the division it would count as mid grey and turn green.
	EXPECT_TRUE(near(p[3], Bgra{128, 0, 0, 128})) << "brightness of the colour, not of its premultiplied form: " << p[3];
	EXPECT_TRUE(near(p[4], clear)) << "no division by a zero alpha: " << p[4];

	Held unchanged(ZelImage_mapColors(image, colors, 0));
	std::vector<Bgra> q = pixelsOf(unchanged);
	std::vector<Bgra> original = pixelsOf(image);
	for (size_t i = 0; i < q.size(); ++i)
		EXPECT_TRUE(near(q[i], original[i])) << "amount 0 keeps pixel " << i << ": " << q[i];
	ZelRelease(colors);

	ZelList_ZelColor single = makeColors({{0, 1, 0, 1}});
	Held half(ZelImage_mapColors(image, single, 0.5));
	// Amount 0.5 mixes black halfway towards the only colour: green becomes 0.5 * 255, about 128,
	// and alpha stays full.
	EXPECT_TRUE(near(pixelsOf(half)[0], Bgra{0, 128, 0, 255})) << pixelsOf(half)[0];
	ZelRelease(single);

	ZelList_ZelColor none = makeColors({});
	// With no colours to map to, the source pointer itself comes back.
	EXPECT_EQ(ZelImage_mapColors(image, none, 1), image.image);
	EXPECT_EQ(ZelImage_mapColors(image, nullptr, 1), image.image);
	EXPECT_EQ(ZelImage_mapColors(nullptr, none, 1), nullptr);
	ZelRelease(none);
}
