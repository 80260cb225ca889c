// Loading image files: fixtures are written at test time (PNG with stb; grey
// JPEG, 16-bit and CMYK TIFF with FreeImage) and read back pixel by pixel.

#include "ImagePixels.h"

#include "ZelGlFormat.h"
#include "ZelImageGet.h"

#include "LargestAllocation.h"
#include "LogCapture.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "StbImageWrite.h"

using namespace imagetest;

namespace
{
class ZelImageGetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_NE(ZelGlContext_getShared(), nullptr);
		folder = std::filesystem::temp_directory_path() / ("qoba-image-get-" + std::to_string(getpid()));
		std::filesystem::create_directories(folder);
	}
	void TearDown() override { std::filesystem::remove_all(folder); }
	std::string path(const char *name) const { return (folder / name).string(); }
	std::string writeBytes(const char *name, const std::string &bytes) const
	{
		std::ofstream(path(name), std::ios::binary) << bytes;
		return path(name);
	}
	std::string readBytes(const std::string &file) const
	{
		std::ifstream in(file, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
	/// A 1 x 2 PNG, top row first as files are: opaque red over half-transparent blue.
	std::string writePng(const char *name) const
	{
		const unsigned char rgba[] = {255, 0, 0, 255, 0, 0, 255, 128};
		stbi_write_png(path(name).c_str(), 1, 2, 4, rgba, 4);
		return path(name);
	}
	std::filesystem::path folder;
};
}

TEST_F(ZelImageGetTest, PngLoadsAsPremultipliedBgraUpright)
{
	Held image(ZelImage_get(writePng("sprite@2x.png").c_str()));
	ASSERT_NE(image.image, nullptr);
	EXPECT_EQ(image->pixelsWide, 1u);
	EXPECT_EQ(image->pixelsHigh, 2u);
	EXPECT_EQ(image->glInternalFormat, ZelImageColorDepth_getGlInternalFormat(GL_BGRA, ZelImageColorDepth_8));
	EXPECT_EQ(image->scaleFactor, 2.f);
	std::vector<Bgra> p = pixelsOf(image);
	ASSERT_EQ(p.size(), 2u);
	EXPECT_TRUE(near(p[0], Bgra{128, 0, 0, 128}, 1)) << "bottom row: blue, premultiplied: " << p[0];
	EXPECT_TRUE(near(p[1], Bgra{0, 0, 255, 255}, 0)) << "top row: red: " << p[1];
}

TEST_F(ZelImageGetTest, GreyJpegLoadsAsLuminance)
{
	// A one-channel JPEG: an 8-bit bitmap with a grey ramp palette.
	FIBITMAP *bitmap = FreeImage_Allocate(3, 2, 8);
	RGBQUAD *palette = FreeImage_GetPalette(bitmap);
	for (int i = 0; i < 256; ++i)
		palette[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
	for (int y = 0; y < 2; ++y)
		memset(FreeImage_GetScanLine(bitmap, y), 200, 3);
	ASSERT_TRUE(FreeImage_Save(FIF_JPEG, bitmap, path("grey.jpg").c_str(), JPEG_QUALITYSUPERB));
	FreeImage_Unload(bitmap);
	Held image(ZelImage_get(path("grey.jpg").c_str()));
	ASSERT_NE(image.image, nullptr);
	EXPECT_EQ(image->glInternalFormat, ZelImageColorDepth_getGlInternalFormat(GL_LUMINANCE, ZelImageColorDepth_8));
	EXPECT_EQ(image->scaleFactor, 1.f);
	const unsigned char *luminance = (const unsigned char *)ZelImage_getBuffer(image, GL_LUMINANCE);
	ASSERT_NE(luminance, nullptr);
	for (int i = 0; i < 6; ++i)
		EXPECT_NEAR(luminance[i], 200, 3);
}

TEST_F(ZelImageGetTest, SixteenBitTiffLoadsAsPremultipliedFloat)
{
	FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGBA16, 2, 1);
	FIRGBA16 *row = (FIRGBA16 *)FreeImage_GetScanLine(bitmap, 0);
	row[0] = FIRGBA16{65535, 0, 0, 32768};
	row[1] = FIRGBA16{0, 65535, 0, 65535};
	ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap, path("deep@3x.tiff").c_str(), TIFF_NONE));
	FreeImage_Unload(bitmap);

	Held image(ZelImage_get(path("deep@3x.tiff").c_str()));
	ASSERT_NE(image.image, nullptr);
	EXPECT_EQ(image->glInternalFormat, ZelImageColorDepth_getGlInternalFormat(GL_RGBA, ZelImageColorDepth_32));
	EXPECT_EQ(ZelImage_getColorDepth(image), ZelImageColorDepth_32);
	EXPECT_EQ(image->scaleFactor, 3.f);
	const float *bgra = (const float *)ZelImage_getBuffer(image, GL_RGBA32F_ARB);
	ASSERT_NE(bgra, nullptr);
	const float expected[8] = {0, 0, 0.5f, 0.5f, 0, 1, 0, 1};
	for (int i = 0; i < 8; ++i)
		EXPECT_NEAR(bgra[i], expected[i], 0.001) << "channel " << i;
}

TEST_F(ZelImageGetTest, UndecodableFilesGiveTheirErrorAndNoImage)
{
	FIBITMAP *cmyk = FreeImage_Allocate(2, 2, 32);
	ASSERT_TRUE(FreeImage_Save(FIF_TIFF, cmyk, path("ink.tiff").c_str(), TIFF_CMYK));
	FreeImage_Unload(cmyk);
	std::string png = readBytes(writePng("whole.png"));
	// An icon, an OpenEXR, a Radiance file and a Sun raster: their decoders write past their
	// bitmap, hang, free what they never allocated, or follow wild pointers, on some damaged
	// files, so none is read. (The raster is one whose height is -8, which its decoder took.)
	FIBITMAP *icon = FreeImage_Allocate(16, 16, 32);
	ASSERT_TRUE(FreeImage_Save(FIF_ICO, icon, path("icon.ico").c_str(), 0));
	FreeImage_Unload(icon);
	FIBITMAP *rgb = FreeImage_Allocate(4, 4, 24);
	FIBITMAP *floats = FreeImage_ConvertToRGBF(rgb);
	ASSERT_TRUE(FreeImage_Save(FIF_EXR, floats, path("float.exr").c_str(), 0));
	ASSERT_TRUE(FreeImage_Save(FIF_HDR, floats, path("float.hdr").c_str(), 0));
	FreeImage_Unload(floats);
	FreeImage_Unload(rgb);
	// Headers of a few bytes that declare more pixels than an image may have: refused
	// before any is decoded (a BMP too wide for a texture; a GIF whose first image is
	// 8000 x 8000 on a screen of 7 x 5).
	std::string wideBmp("BM\x00\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"
						"\x28\x00\x00\x00\x40\x9C\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00"
						"\x00\x00\x00\x00\x00\x00\x00\x00\x13\x0B\x00\x00\x13\x0B\x00\x00"
						"\x00\x00\x00\x00\x00\x00\x00\x00", 54);
	std::string tallGif("GIF89a\x07\x00\x05\x00\x00\x00\x00"
						"\x2C\x00\x00\x00\x00\x40\x1F\x40\x1F\x00\x02\x00\x3B", 26);

	struct Case
	{
		std::string file;
		const char *message;
	} cases[] = {
		{path("icon.ico"), "this type of image isn't read"},
		{path("float.exr"), "this type of image isn't read"},
		{path("float.hdr"), "this type of image isn't read"},
		{writeBytes("negative.ras", std::string("\x59\xa6\x6a\x95" "\x00\x00\x00\x07" "\xff\xff\xff\xf8" "\x00\x00\x00\x18"
												 "\x00\x00\x00\x00" "\x00\x00\x00\x01" "\x00\x00\x00\x00" "\x00\x00\x00\x00", 32) +
										 std::string(168, 'r')),
		 "this type of image isn't read"},
		{writeBytes("wide.bmp", wideBmp), "The image is 40000x2 pixels, larger than images can be"},
		{writeBytes("tall.gif", tallGif), "The image is 8000x8000 pixels, larger than images can be"},
		// An X bitmap whose second number lacks its "0x": its decoder loops on it for ever.
		{writeBytes("hangs.xbm", "#define xbm_width 7\n#de xbm_width 7\n#define xbm_height 5\nstatic char xbm_bits[] = {\n  0x00, 0 0x7F, };\n"),
		 "this type of image isn't read"},
		// A format whose size no header tells up front.
		{writeBytes("anim.mng", std::string("\x8AMNG\r\n\x1A\n", 8) + "MHDR and more"), "this type of image isn't read"},
		{path("ink.tiff"), "Unknown colorType"},
		{writeBytes("empty.png", ""), "FreeImage couldn't determine the image type"},
		{writeBytes("text.png", "this is not a picture at all"), "FreeImage couldn't determine the image type"},
		{writeBytes("cut.png", png.substr(0, png.size() / 2)), "FreeImage couldn't read this image"},
	};
	for (const Case &c : cases)
	{
		LogCapture log;
		EXPECT_EQ(ZelImage_get(c.file.c_str()), nullptr) << c.file;
		EXPECT_TRUE(log.contains(c.message)) << c.file;
		EXPECT_TRUE(log.contains(c.file)) << "the message names the file";
	}

	// An OpenEXR header whose attribute of an unknown type declares a gigabyte in a file of a
	// few bytes: refused before the decoder allocates it (its decoder is never handed a file).
	if (LargestAllocation::available())
	{
		std::string exr("\x76\x2F\x31\x01\x02\x00\x00\x00" "a\0opaque\0" "\x00\x00\x00\x40" "abcd\0", 27);
		LogCapture log;
		LargestAllocation largest;
		EXPECT_EQ(ZelImage_get(writeBytes("bomb.exr", exr).c_str()), nullptr);
		EXPECT_LT(largest.bytes(), size_t(64) << 20) << "the attribute's declared size was allocated";
		EXPECT_TRUE(log.contains("this type of image isn't read"));
	}

	// A PNG with a chunk whose length claims 1.8 GB, after its picture or before it (where the
	// decoder's read of the header alone meets it): refused before the decoder allocates a
	// buffer of that length.
	if (LargestAllocation::available())
	{
		std::string chunk("\x6E\x74\x45\x58" "tEXt" "date", 12);
		size_t afterHeader = 8 + 25;  // the signature, then the header chunk of 13 bytes
		size_t end = png.rfind("IEND") - 4;
		for (size_t at : {end, afterHeader})
		{
			SCOPED_TRACE(at);
			std::string claiming = png.substr(0, at) + chunk + png.substr(at);
			LogCapture log;
			LargestAllocation largest;
			EXPECT_EQ(ZelImage_get(writeBytes("claiming.png", claiming).c_str()), nullptr);
			EXPECT_LT(largest.bytes(), size_t(64) << 20) << "the chunk's claimed length was allocated";
			EXPECT_TRUE(log.contains("FreeImage couldn't read this image"));
		}
	}

	// Headers whose decoders misread them, refused before any pixel is decoded, beside a
	// sound file of each format that is read (its width and height, or 0 x 0 for refused):
	// a Targa file whose identification runs past its end (the decoder took the negative
	// length left for the pixels for one to allocate), the same cut at the end of its header;
	// portable bitmaps and grey maps whose width or largest value is 2^32 - 1, which the
	// decoder wraps to -1 (it then writes past the rows it allocated), beside one with that
	// number in a comment.
	{
		std::string header("\x2a\x00\x0a\x00\x31\x00\x00\x00" "\x00\x00\x00\x00\x07\x00\x05\x00\x18\x20", 18);
		std::string rle = std::string("\x80\x10\x20\x30", 4);  // one packet of 1 pixel, repeated below
		std::string pixels;
		for (int i = 0; i < 35; ++i)
			pixels += rle;
		std::string rows(71, '\x55');
		const char *readFailed = "FreeImage couldn't read this image";
		struct Case
		{
			const char *name;
			std::string bytes;
			unsigned width, height;
			const char *message;
		} cases[] = {
			{"short-id.tga", header + std::string(14, 'i'), 0, 0, readFailed},
			{"header-only.tga", header.substr(0, 17), 0, 0, "FreeImage couldn't determine the image type"},
			{"whole.tga", header + std::string(42, 'i') + pixels, 7, 5, ""},
			{"wraps.pbm", "P4 4294967295 71\n" + rows, 0, 0, readFailed},
			{"wraps-grey.pgm", "P5 3 5 4294967295\n" + std::string(15, 'g'), 0, 0, readFailed},
			{"fits.pbm", "P4\n# 4294967295\n7 71\n" + rows, 7, 71, ""},
		};
		for (const Case &c : cases)
		{
			SCOPED_TRACE(c.name);
			LogCapture log;
			Held image(ZelImage_get(writeBytes(c.name, c.bytes).c_str()));
			ASSERT_EQ(image.image != nullptr, c.width != 0);
			if (image.image)
			{
				EXPECT_EQ(image.image->pixelsWide, c.width);
				EXPECT_EQ(image.image->pixelsHigh, c.height);
			}
			else
			{
				EXPECT_TRUE(log.contains(c.name)) << "a line names the file";
				EXPECT_TRUE(log.contains(c.message));
			}
		}
	}

	// The bytes decide, not the extension.
	writeBytes("really-a-png.jpg", png);
	Held misnamed(ZelImage_get(path("really-a-png.jpg").c_str()));
	EXPECT_NE(misnamed.image, nullptr);

	LogCapture log;
	EXPECT_EQ(ZelImage_get(nullptr), nullptr);
	EXPECT_EQ(ZelImage_get(""), nullptr);
	EXPECT_EQ(ZelImage_get(path("missing.png").c_str()), nullptr);
	EXPECT_FALSE(log.contains("FreeImage")) << "nothing to decode, no decoding message";
}

TEST(ZelImageScaleFactor, SuffixBeforeTheLastDot)
{
	struct Case
	{
		const char *url;
		float scale;
	} cases[] = {
		{"file:/tmp/photo@2x.png", 2},
		{"/tmp/icon@9x.tiff", 9},
		{"file:/tmp/photo%402x.png", 2},
		{"file:/tmp/photo@0x.png", 1},
		{"file:/tmp/photo@2X.png", 1},
		{"file:/tmp/photo2x.png", 1},
		{"file:/tmp/photo@2x.v1.png", 1},
		{"file:/tmp/photo@2x", 1},
		{nullptr, 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelImage_getScaleFactor(c.url), c.scale) << (c.url ? c.url : "NULL");
}
