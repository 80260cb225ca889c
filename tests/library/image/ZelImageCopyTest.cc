// Copies, colour images and cube maps, checked by reading the drawn pixels back.

#include "ZelCubemap.h"
#include "ZelImage.h"

#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/// A width x height BGRA image whose pixel (x, y) is (x, y, x + y, 255); rows bottom first.
ZelImage makeGradient(uint32_t width, uint32_t height)
{
	// Has to come from malloc, because the image takes the buffer over and its callback releases
	// it with free.
	unsigned char *pixels = (unsigned char *)malloc(width * height * 4);
	for (uint32_t y = 0; y < height; ++y)
		for (uint32_t x = 0; x < width; ++x)
		{
			unsigned char *p = pixels + (y * width + x) * 4;
			// Column and row sit in separate channels, so a flipped, shifted or cropped copy can't
			// match by accident. The casts wrap above 255, but the largest image here, 64 x 48,
			// reaches only 63 + 47 = 110.
			p[0] = (unsigned char)x, p[1] = (unsigned char)y, p[2] = (unsigned char)(x + y), p[3] = 255;
		}
	ZelImage image = ZelImage_makeFromBuffer(pixels, GL_BGRA, width, height, ZelImageColorDepth_8, [](void *b) { free(b); });
	// The caller receives this reference and must release it.
	ZelImage_retain(image);
	return image;
}

// Expects tightly packed rows of four bytes per pixel; the width must be that of the buffer being
// read.
const unsigned char *pixelAt(const unsigned char *bgra, uint32_t width, uint32_t x, uint32_t y)
{
	return bgra + (y * width + x) * 4;
}

class ZelImageCopyTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_F(ZelImageCopyTest, RectangleIsTheExtentAtWidthTwo)
{
	ZelImage wide = ZelImage_makeColorImage(ZelColor{0, 0, 1, 1}, 200, 100);
	ASSERT_NE(wide, nullptr);
	ZelImage_retain(wide);
	// Width is fixed at 2 and height follows the aspect ratio: 2 * 100 / 200 = 1, centred on the
	// origin.
	ZelRectangle r = ZelImage_getRectangle(wide);
	EXPECT_EQ(r.center.x, 0.f);
	EXPECT_EQ(r.center.y, 0.f);
	EXPECT_EQ(r.size.x, 2.f);
	EXPECT_EQ(r.size.y, 1.f);
	ZelImage_release(wide);

	// A null image still gets the width of 2, with no height.
	ZelRectangle none = ZelImage_getRectangle(nullptr);
	EXPECT_EQ(none.size.x, 2.f);
	EXPECT_EQ(none.size.y, 0.f);
}

TEST_F(ZelImageCopyTest, ColourImages)
{
	// A zero in either dimension is refused, so there is nothing to release.
	EXPECT_EQ(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 0, 10), nullptr);
	EXPECT_EQ(ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 10, 0), nullptr);
	ZelImage red = ZelImage_makeColorImage(ZelColor{1, 0, 0, 1}, 4, 2);
	ASSERT_NE(red, nullptr);
	ZelImage_retain(red);
	EXPECT_EQ(red->pixelsWide, 4u);
	EXPECT_EQ(red->pixelsHigh, 2u);
	EXPECT_EQ(red->scaleFactor, 1.f);
	EXPECT_EQ(ZelImage_getColorDepth(red), ZelImageColorDepth_8);
	// The test doesn't free this buffer and reads it only while the image is still retained.
	const unsigned char *rgba = (const unsigned char *)ZelImage_getBuffer(red, GL_RGBA);
	ASSERT_NE(rgba, nullptr);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ((std::vector<int>{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]}), (std::vector<int>{255, 0, 0, 255}));
	ZelImage_release(red);

	// Translucent colours are stored premultiplied, with an alpha channel.
	ZelImage half = ZelImage_makeColorImage(ZelColor{0, 1, 0, 0.5f}, 2, 2);
	ZelImage_retain(half);
	EXPECT_EQ(half->glInternalFormat, (GLuint)GL_RGBA);
	rgba = (const unsigned char *)ZelImage_getBuffer(half, GL_RGBA);
	ASSERT_NE(rgba, nullptr);
	EXPECT_EQ(rgba[0], 0);
	// Green 1 times alpha 0.5 is 127.5, which may round either way, hence the tolerance.
	// Unpremultiplied storage would read 255.
	EXPECT_NEAR(rgba[1], 128, 1);
	EXPECT_NEAR(rgba[3], 128, 1);
	ZelImage_release(half);
}

TEST_F(ZelImageCopyTest, CopiesKeepPixelsSizeDepthAndScale)
{
	ZelImage source = makeGradient(64, 48);
	// Differs from the usual 1, so a copy that dropped the scale would be noticed.
	source->scaleFactor = 2;
	// The arguments after the source are: flip vertically, width, height, force alpha. A zero
	// width or height keeps the source's own.
	ZelImage copy = ZelImage_makeCopy(source, false, 0, 0, false);
	ASSERT_NE(copy, nullptr);
	ZelImage_retain(copy);
	EXPECT_EQ(copy->pixelsWide, 64u);
	EXPECT_EQ(copy->pixelsHigh, 48u);
	EXPECT_EQ(copy->scaleFactor, 2.f);
	EXPECT_EQ(copy->glTextureTarget, (unsigned long)GL_TEXTURE_2D);
	// The copy must own a separate texture, not share the source's.
	EXPECT_NE(copy->glTextureName, source->glTextureName);
	EXPECT_TRUE(ZelImage_areEqual(copy, source));

	// The two dimensions are independent: halving the width leaves the height at 48 instead of
	// scaling it to 24.
	ZelImage narrow = ZelImage_makeCopy(source, false, 32, 0, false);
	ZelImage_retain(narrow);
	EXPECT_EQ(narrow->pixelsWide, 32u);
	EXPECT_EQ(narrow->pixelsHigh, 48u);

	ZelImage flipped = ZelImage_makeCopy(source, true, 0, 0, false);
	ZelImage_retain(flipped);
	const unsigned char *a = (const unsigned char *)ZelImage_getBuffer(source, GL_BGRA);
	const unsigned char *b = (const unsigned char *)ZelImage_getBuffer(flipped, GL_BGRA);
	ASSERT_NE(b, nullptr);
	// Mismatches are counted so that a broken flip reports one number, not up to 3072 separate
	// failures. Row y must land in row 47 - y.
	int wrong = 0;
	for (uint32_t y = 0; y < 48; ++y)
		for (uint32_t x = 0; x < 64; ++x)
			wrong += memcmp(pixelAt(a, 64, x, y), pixelAt(b, 64, x, 47 - y), 4) != 0;
	EXPECT_EQ(wrong, 0);

	// Half-float sources copy at half-float depth; an opaque source gains alpha only when forced.
	std::vector<uint16_t> halfs(4 * 4, 0x3c00);  // 1.0
	// The image frees its buffer through the callback, which the vector's own storage wouldn't
	// allow, so the values move to a malloc block. Three channels at 2 x 2 use 12 of the 16
	// values.
	uint16_t *halfPixels = (uint16_t *)malloc(halfs.size() * 2);
	memcpy(halfPixels, halfs.data(), halfs.size() * 2);
	ZelImage deep = ZelImage_makeFromBuffer(halfPixels, GL_BGR, 2, 2, ZelImageColorDepth_16, [](void *p) { free(p); });
	ASSERT_NE(deep, nullptr);
	ZelImage_retain(deep);
	ZelImage deepCopy = ZelImage_makeCopy(deep, false, 0, 0, false);
	// Differs from the copy above only in the last argument, so the added alpha channel can come
	// from nothing else.
	ZelImage alphaCopy = ZelImage_makeCopy(deep, false, 0, 0, true);
	ZelImage_retain(deepCopy);
	ZelImage_retain(alphaCopy);
	EXPECT_EQ(deepCopy->glInternalFormat, (GLuint)GL_RGB16F_ARB);
	EXPECT_EQ(alphaCopy->glInternalFormat, (GLuint)GL_RGBA16F_ARB);

	for (ZelImage image : {source, copy, narrow, flipped, deep, deepCopy, alphaCopy})
		ZelImage_release(image);
}

TEST_F(ZelImageCopyTest, RectangleCopiesReadBackRightAndCopyBack)
{
	ZelImage source = makeGradient(40, 30);
	// Rectangle textures are addressed in pixels instead of 0 to 1, so reading and copying them
	// takes different coordinates from a 2D texture.
	ZelImage rectangle = ZelImage_makeGlTextureRectangleCopy(source);
	ASSERT_NE(rectangle, nullptr);
	ZelImage_retain(rectangle);
	EXPECT_EQ(rectangle->glTextureTarget, (unsigned long)GL_TEXTURE_RECTANGLE);
	EXPECT_EQ(rectangle->glInternalFormat, (GLuint)GL_RGBA);
	EXPECT_TRUE(ZelImage_areEqual(rectangle, source));

	ZelImage back = ZelImage_makeCopy(rectangle, true, 0, 0, false);
	ZelImage_retain(back);
	const unsigned char *a = (const unsigned char *)ZelImage_getBuffer(source, GL_BGRA);
	const unsigned char *b = (const unsigned char *)ZelImage_getBuffer(back, GL_BGRA);
	ASSERT_NE(b, nullptr);
	// With the flip, row 0 lands in row 29 and row 29 in row 0. Checking near opposite corners
	// would expose wrongly scaled coordinates.
	EXPECT_EQ(memcmp(pixelAt(a, 40, 3, 0), pixelAt(b, 40, 3, 29), 4), 0);
	EXPECT_EQ(memcmp(pixelAt(a, 40, 39, 29), pixelAt(b, 40, 39, 0), 4), 0);

	// A stack object that borrows the source's texture name and is never retained or released. Its
	// target field alone marks it as a cube map, which makeCopy must refuse.
	_ZelImage cube{};
	cube.glTextureName = source->glTextureName;
	cube.glTextureTarget = GL_TEXTURE_CUBE_MAP;
	cube.pixelsWide = cube.pixelsHigh = 4;
	EXPECT_EQ(ZelImage_makeCopy(&cube, false, 0, 0, false), nullptr);

	for (ZelImage image : {source, rectangle, back})
		ZelImage_release(image);
}

TEST_F(ZelImageCopyTest, CubeMapsKeepTheirFacesAlive)
{
	ZelImage faces[6];
	for (int i = 0; i < 6; ++i)
		faces[i] = makeGradient(4 + i, 2);
	ZelCubemap cubemap = ZelCubemap_makeFromImages(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
	ZelCubemap_retain(cubemap);
	for (ZelImage face : faces)
		ZelImage_release(face);
	// The test has dropped its own references, so the one left is the cube map's.
	EXPECT_EQ(ZelHeap_getReferenceCount(faces[0]), 1);
	EXPECT_EQ(ZelCubemap_getFront(cubemap), faces[0]);
	EXPECT_EQ(ZelCubemap_getBottom(cubemap), faces[5]);
	EXPECT_EQ(ZelCubemap_getTop(cubemap)->pixelsWide, 8u);  // still readable
	char *summary = ZelCubemap_getSummary(cubemap);
	EXPECT_STREQ(summary, "<table><tr><th>Front</th><td>4×2</td></tr><tr><th>Left</th><td>5×2</td></tr><tr><th>Right</th><td>6×2</td></tr>"
		"<tr><th>Back</th><td>7×2</td></tr><tr><th>Top</th><td>8×2</td></tr><tr><th>Bottom</th><td>9×2</td></tr></table>");
	// The summary belongs to the caller, who releases it with free.
	free(summary);
	ZelCubemap_release(cubemap);
	// Releasing the cube map drops the last reference to each face; the heap reports -1 for an
	// object that is gone.
	for (ZelImage face : faces)
		EXPECT_EQ(ZelHeap_getReferenceCount(face), -1);  // freed

	// Null faces are accepted, and the summary lists a null face as 0×0.
	ZelCubemap topOnly = ZelCubemap_makeFromImages(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	ZelCubemap_retain(topOnly);
	summary = ZelCubemap_getSummary(topOnly);
	EXPECT_NE(std::string(summary).find("<tr><th>Front</th><td>0×0</td></tr>"), std::string::npos);
	free(summary);
	ZelCubemap_release(topOnly);
}
