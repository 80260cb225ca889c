// YUV pictures converted on the GPU: known colours of each matrix and range
// read back, the picture upright, alpha kept, and planes the GL can't read refused.

#include "ZelImageYuv.h"

#include "ZelHeap.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Rgba
{
	int r, g, b, a;
};

/// A 4x4 4:2:0 picture of one colour (interleaved chroma when asked), with
/// luma `bottom` on its last two rows when not negative, and an alpha plane of `alpha` when not negative.
struct Picture
{
	std::vector<uint8_t> luma, chroma, chromaR, alphaPlane;
	ZelImageYuvPlanes planes;

	Picture(int y, int cb, int cr, bool full, ZelImageYuvMatrix matrix, bool interleaved = false, int bottom = -1, int alpha = -1)
		: luma(16, (uint8_t)y), chroma(interleaved ? 8 : 4), chromaR(4, (uint8_t)cr)
	{
		for (size_t i = 0; i < chroma.size(); ++i)
			chroma[i] = (uint8_t)(interleaved && i % 2 ? cr : cb);
		if (bottom >= 0)
			for (int i = 8; i < 16; ++i)
				luma[i] = (uint8_t)bottom;
		planes.pixelsWide = planes.pixelsHigh = 4;
		planes.planes[0] = luma.data();
		planes.bytesPerRow[0] = 4;
		planes.planes[1] = chroma.data();
		planes.bytesPerRow[1] = interleaved ? 4 : 2;
		if (!interleaved)
		{
			planes.planes[2] = chromaR.data();
			planes.bytesPerRow[2] = 2;
		}
		if (alpha >= 0)
		{
			alphaPlane.assign(16, (uint8_t)alpha);
			planes.planes[3] = alphaPlane.data();
			planes.bytesPerRow[3] = 4;
		}
		planes.chromaShiftX = planes.chromaShiftY = 1;
		planes.interleavedChroma = interleaved;
		planes.fullRange = full;
		planes.matrix = matrix;
	}
};

/// The image's pixels, RGBA, rows bottom first.
std::vector<Rgba> pixelsOf(ZelImage image)
{
	auto *bytes = static_cast<const uint8_t *>(ZelImage_getBuffer(image, GL_RGBA));
	std::vector<Rgba> pixels;
	for (size_t i = 0; bytes && i < image->pixelsWide * image->pixelsHigh; ++i)
		pixels.push_back({bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]});
	return pixels;
}

bool near(Rgba p, Rgba q)
{
	auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
	return close(p.r, q.r) && close(p.g, q.g) && close(p.b, q.b) && close(p.a, q.a);
}

class ZelImageYuvTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		ASSERT_TRUE(ZelImage_canMakeFromYuvPlanes());
	}
};
}

TEST_F(ZelImageYuvTest, KnownColoursOfEachMatrixAndRange)
{
	struct Case
	{
		const char *name;
		int y, cb, cr;
		bool full;
		ZelImageYuvMatrix matrix;
		bool interleaved;
		Rgba expected;
	};
	// Red is Y 0.299 (BT.601) or 0.2126 (BT.709) of full scale, Cb and Cr its difference scaled.
	const Case cases[] = {
		{"studio black", 16, 128, 128, false, ZelImageYuvMatrix_BT601, false, {0, 0, 0, 255}},
		{"studio white", 235, 128, 128, false, ZelImageYuvMatrix_BT601, false, {255, 255, 255, 255}},
		{"below studio black", 0, 128, 128, false, ZelImageYuvMatrix_BT709, false, {0, 0, 0, 255}},
		{"full-swing black", 0, 128, 128, true, ZelImageYuvMatrix_BT601, false, {0, 0, 0, 255}},
		{"full-swing white", 255, 128, 128, true, ZelImageYuvMatrix_BT709, false, {255, 255, 255, 255}},
		{"full-swing mid grey", 128, 128, 128, true, ZelImageYuvMatrix_BT601, true, {128, 128, 128, 255}},
		{"BT.601 studio red", 81, 90, 240, false, ZelImageYuvMatrix_BT601, false, {255, 0, 0, 255}},
		{"BT.709 studio red", 63, 102, 240, false, ZelImageYuvMatrix_BT709, false, {255, 0, 0, 255}},
		{"BT.709 studio red, interleaved", 63, 102, 240, false, ZelImageYuvMatrix_BT709, true, {255, 0, 0, 255}},
		{"BT.601 full-swing blue", 29, 255, 107, true, ZelImageYuvMatrix_BT601, false, {0, 0, 255, 255}},
		{"BT.709 full-swing blue", 18, 255, 116, true, ZelImageYuvMatrix_BT709, false, {0, 0, 255, 255}},
	};
	for (const Case &c : cases)
	{
		Picture picture(c.y, c.cb, c.cr, c.full, c.matrix, c.interleaved);
		ZelImage image = ZelImage_makeFromYuvPlanes(picture.planes);
		ASSERT_NE(image, nullptr) << c.name;
		ZelRetain(image);
		EXPECT_EQ(image->glInternalFormat, static_cast<GLuint>(GL_RGBA));
		for (Rgba p : pixelsOf(image))
			EXPECT_TRUE(near(p, c.expected)) << c.name << ": " << p.r << "," << p.g << "," << p.b << "," << p.a;
		ZelRelease(image);
	}
	// The matrices differ where it shows: BT.601's red read as BT.709 is not red.
	Picture picture(81, 90, 240, false, ZelImageYuvMatrix_BT709);
	ZelImage image = ZelImage_makeFromYuvPlanes(picture.planes);
	ASSERT_NE(image, nullptr);
	ZelRetain(image);
	EXPECT_GT(pixelsOf(image).at(0).g, 20);
	ZelRelease(image);
}

TEST_F(ZelImageYuvTest, PictureComesOutUprightWithItsAlpha)
{
	// Top rows white, bottom rows black, alpha 100: the image's first rows (its bottom) are black.
	Picture picture(235, 128, 128, false, ZelImageYuvMatrix_BT601, false, 16, 100);
	ZelImage image = ZelImage_makeFromYuvPlanes(picture.planes);
	ASSERT_NE(image, nullptr);
	ZelRetain(image);
	std::vector<Rgba> pixels = pixelsOf(image);
	ASSERT_EQ(pixels.size(), 16u);
	for (int i = 0; i < 16; ++i)
	{
		int grey = i < 8 ? 0 : 255;
		EXPECT_TRUE(near(pixels[i], {grey, grey, grey, 100})) << "pixel " << i << ": " << pixels[i].r << " alpha " << pixels[i].a;
	}
	ZelRelease(image);
}

TEST_F(ZelImageYuvTest, PlanesTheGlCannotReadAreRefused)
{
	struct Case
	{
		const char *name;
		void (*spoil)(ZelImageYuvPlanes &);
		const char *logged;  ///< NULL: refused without a line
	};
	const Case cases[] = {
		{"zero width", [](ZelImageYuvPlanes &p) { p.pixelsWide = 0; }, nullptr},
		{"too tall", [](ZelImageYuvPlanes &p) { p.pixelsHigh = 70000; }, "larger than textures can be"},
		{"negative stride", [](ZelImageYuvPlanes &p) { p.bytesPerRow[0] = -4; }, "can't be read"},
		{"no chroma", [](ZelImageYuvPlanes &p) { p.planes[2] = nullptr; }, "can't be read"},
		{"odd interleaved stride", [](ZelImageYuvPlanes &p) { p.interleavedChroma = true; p.bytesPerRow[1] = 3; }, "can't be read"},
		{"subsampled by 8", [](ZelImageYuvPlanes &p) { p.chromaShiftX = 3; }, "can't be read"},
	};
	for (const Case &c : cases)
	{
		Picture picture(235, 128, 128, false, ZelImageYuvMatrix_BT601);
		c.spoil(picture.planes);
		LogCapture log;
		EXPECT_EQ(ZelImage_makeFromYuvPlanes(picture.planes), nullptr) << c.name;
		if (c.logged)
			EXPECT_TRUE(log.contains(c.logged)) << c.name;
		else
			EXPECT_TRUE(log.lines().empty()) << c.name;
	}
	// Refusals don't stop the pass.
	EXPECT_TRUE(ZelImage_canMakeFromYuvPlanes());
}
