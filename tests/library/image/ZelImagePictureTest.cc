// The loader's second path and FreeImage's both ways: HEIF and AVIF photos
// encoded at test time with libheif (their EXIF blocks made with libexif),
// loaded upright and read back pixel by pixel; the orientation rules; the
// bitmap debug line; images read back into FreeImage bitmaps.

#include "ImagePixels.h"

#include "ZelFreeImage.h"
#include "ZelImageGet.h"
#include "ZelPicture.h"

#include "LogCapture.h"

#include <FreeImage.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StbImageWrite.h"

using namespace imagetest;

namespace
{
/// A new EXIF block ("Exif" header first) with the entries `fill` adds to IFD 0 or the EXIF IFD; byte order Motorola.
std::vector<uint8_t> exifBlock(ExifIfd ifd, ExifTag tag, ExifShort value, ExifByteOrder order = EXIF_BYTE_ORDER_MOTOROLA)
{
	ExifData *data = exif_data_new();
	exif_data_set_byte_order(data, order);
	ExifEntry *entry = exif_entry_new();
	exif_content_add_entry(data->ifd[ifd], entry);
	exif_entry_initialize(entry, tag);
	exif_set_short(entry->data, order, value);
	exif_entry_unref(entry);
	unsigned char *bytes = nullptr;
	unsigned int size = 0;
	exif_data_save_data(data, &bytes, &size);
	std::vector<uint8_t> block(bytes, bytes + size);
	free(bytes);
	exif_data_unref(data);
	return block;
}

/// The pixels of a photo as a person sees it: `width` x `height`, rows top
/// first, RGBA; the top half red, the bottom half blue, the left column of
/// the top half green (so that a mirror shows too).
std::vector<uint8_t> uprightPhoto(int width, int height)
{
	std::vector<uint8_t> rgba((size_t)width * height * 4);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			uint8_t *p = &rgba[((size_t)y * width + x) * 4];
			bool top = y < height / 2, left = x < width / 4;
			p[0] = top && !left ? 255 : 0;
			p[1] = top && left ? 255 : 0;
			p[2] = top ? 0 : 255;
			p[3] = 255;
		}
	return rgba;
}

/// `rgba` (rows top first) stored as a file whose EXIF orientation `orientation` turns it upright.
std::vector<uint8_t> storedAs(const std::vector<uint8_t> &rgba, int width, int height, int orientation, int *storedWidth, int *storedHeight)
{
	bool sideways = orientation == 6 || orientation == 8;
	*storedWidth = sideways ? height : width;
	*storedHeight = sideways ? width : height;
	std::vector<uint8_t> stored(rgba.size());
	for (int y = 0; y < *storedHeight; ++y)
		for (int x = 0; x < *storedWidth; ++x)
		{
			// Where the stored pixel (x, y) shows once turned upright.
			int ux = x, uy = y;
			if (orientation == 3)
				ux = width - 1 - x, uy = height - 1 - y;
			else if (orientation == 6)  // shown turned a quarter clockwise
				ux = *storedHeight - 1 - y, uy = x;
			else if (orientation == 8)  // shown turned a quarter anticlockwise
				ux = y, uy = *storedWidth - 1 - x;
			memcpy(&stored[((size_t)y * *storedWidth + x) * 4], &rgba[((size_t)uy * width + ux) * 4], 4);
		}
	return stored;
}

/// An encoded picture file of `rgba` (rows top first), or empty when the encoder is missing.
std::vector<uint8_t> encode(heif_compression_format format, const std::vector<uint8_t> &rgba, int width, int height, bool alpha,
	const std::vector<uint8_t> &exif, heif_orientation containerOrientation)
{
	if (!heif_have_encoder_for_format(format))
		return {};
	heif_context *context = heif_context_alloc();
	heif_encoder *encoder = nullptr;
	heif_context_get_encoder_for_format(context, format, &encoder);
	heif_encoder_set_lossy_quality(encoder, 95);
	heif_image *image = nullptr;
	heif_image_create(width, height, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
	heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
	int stride = 0;
	uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			memcpy(plane + (size_t)y * stride + (size_t)x * (alpha ? 4 : 3), &rgba[((size_t)y * width + x) * 4], alpha ? 4 : 3);
	heif_encoding_options *options = heif_encoding_options_alloc();
	options->image_orientation = containerOrientation;
	heif_image_handle *handle = nullptr;
	heif_error error = heif_context_encode_image(context, image, encoder, options, &handle);
	EXPECT_EQ(error.code, heif_error_Ok) << error.message;
	if (!exif.empty())
		heif_context_add_exif_metadata(context, handle, exif.data(), (int)exif.size());
	std::vector<uint8_t> file;
	heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *userdata) {
						   auto *out = static_cast<std::vector<uint8_t> *>(userdata);
						   out->insert(out->end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
						   return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
					   }};
	heif_context_write(context, &writer, &file);
	heif_encoding_options_free(options);
	heif_image_handle_release(handle);
	heif_image_release(image);
	heif_encoder_release(encoder);
	heif_context_free(context);
	return file;
}

/// Loads `file` through the loader, from a copy it takes over.
ZelImage load(const std::vector<uint8_t> &file, const char *name)
{
	void *bytes = malloc(file.size());
	memcpy(bytes, file.data(), file.size());
	return ZelImage_getFromMemory(bytes, (uint32_t)file.size(), name);
}

class ZelImagePictureTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_NE(ZelGlContext_getShared(), nullptr); }
};
}

TEST_F(ZelImagePictureTest, PhotosStoredOnTheirSideOrUpsideDownLoadUpright)
{
	struct Case
	{
		const char *what;
		heif_compression_format format;
		int exifOrientation;             // 0: no EXIF block
		heif_orientation inTheContainer;  // rotation boxes the encoder writes
		int storedAs;                    // the EXIF orientation the stored pixels need
		bool alpha;
	};
	const Case cases[] = {
		{"HEIF on its side, by its EXIF block (6)", heif_compression_HEVC, 6, heif_orientation_normal, 6, false},
		{"HEIF on its other side, by its EXIF block (8)", heif_compression_HEVC, 8, heif_orientation_normal, 8, false},
		{"HEIF upside down, by its EXIF block (3)", heif_compression_HEVC, 3, heif_orientation_normal, 3, false},
		{"HEIF on its side by its own rotation, the EXIF block saying so too", heif_compression_HEVC, 6, heif_orientation_rotate_90_cw, 6, false},
		{"AVIF on its side by its own rotation alone", heif_compression_AV1, 0, heif_orientation_rotate_270_cw, 8, false},
		{"AVIF with alpha, upright", heif_compression_AV1, 0, heif_orientation_normal, 1, true},
	};
	const int width = 16, height = 32;  // upright: portrait
	std::vector<uint8_t> upright = uprightPhoto(width, height);
	for (const Case &test : cases)
	{
		SCOPED_TRACE(test.what);
		int storedWidth = 0, storedHeight = 0;
		std::vector<uint8_t> stored = storedAs(upright, width, height, test.storedAs, &storedWidth, &storedHeight);
		std::vector<uint8_t> exif = test.exifOrientation ? exifBlock(EXIF_IFD_0, EXIF_TAG_ORIENTATION, (ExifShort)test.exifOrientation) : std::vector<uint8_t>{};
		std::vector<uint8_t> file = encode(test.format, stored, storedWidth, storedHeight, test.alpha, exif, test.inTheContainer);
		ASSERT_FALSE(file.empty()) << "this machine's libheif has no encoder for the format";

		Held image(load(file, "photo@2x.heic"));
		ASSERT_NE(image.image, nullptr);
		EXPECT_EQ(image->pixelsWide, (unsigned long)width);
		EXPECT_EQ(image->pixelsHigh, (unsigned long)height);
		EXPECT_EQ(image->scaleFactor, 2.f) << "the name's scale suffix holds on this path too";
		std::vector<Bgra> pixels = pixelsOf(image);
		ASSERT_EQ(pixels.size(), (size_t)width * height);
		// Rows bottom first: away from the colours' edges (the codecs blur them a little).
		auto at = [&](int x, int yFromTop) { return pixels[(size_t)(height - 1 - yFromTop) * width + x]; };
		const int tolerance = 40;
		EXPECT_TRUE(near(at(width / 2 + 3, 4), Bgra{0, 0, 255, 255}, tolerance)) << "top right: red, got " << at(width / 2 + 3, 4);
		EXPECT_TRUE(near(at(1, 4), Bgra{0, 255, 0, 255}, tolerance)) << "top left: green, got " << at(1, 4);
		EXPECT_TRUE(near(at(width / 2, height - 4), Bgra{255, 0, 0, 255}, tolerance)) << "bottom: blue, got " << at(width / 2, height - 4);
	}
}

TEST_F(ZelImagePictureTest, BytesThatAreNoPictureGiveTheMessageAndNoImage)
{
	LogCapture log;
	std::vector<uint8_t> junk(64, 0x5a);
	EXPECT_EQ(load(junk, "junk.bin"), nullptr);
	EXPECT_TRUE(log.contains("'junk.bin': FreeImage couldn't determine the image type."));

	// A HEIF file cut short: known by its file-type box, but it doesn't decode.
	std::vector<uint8_t> file = encode(heif_compression_HEVC, uprightPhoto(8, 8), 8, 8, false, {}, heif_orientation_normal);
	ASSERT_GT(file.size(), 64u);
	file.resize(file.size() / 2);
	EXPECT_EQ(load(file, "cut.heic"), nullptr);
	EXPECT_TRUE(log.contains("'cut.heic': The picture doesn't decode"));
}

TEST(ZelPictureOrientation, ExifBlocksAndContainerTransformsGiveTheOrientation)
{
	for (ExifByteOrder order : {EXIF_BYTE_ORDER_MOTOROLA, EXIF_BYTE_ORDER_INTEL})
		for (ExifShort value : {1, 3, 6, 8, 5})
		{
			std::vector<uint8_t> block = exifBlock(EXIF_IFD_0, EXIF_TAG_ORIENTATION, value, order);
			EXPECT_EQ(zel::picture::exifOrientation(block.data(), block.size()), value) << "with its Exif header";
			EXPECT_EQ(zel::picture::exifOrientation(block.data() + 6, block.size() - 6), value) << "from its byte-order mark";
		}
	std::vector<uint8_t> other = exifBlock(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, 1);
	EXPECT_EQ(zel::picture::exifOrientation(other.data(), other.size()), 1) << "no orientation tag";
	std::vector<uint8_t> outOfRange = exifBlock(EXIF_IFD_0, EXIF_TAG_ORIENTATION, 9);
	EXPECT_EQ(zel::picture::exifOrientation(outOfRange.data(), outOfRange.size()), 1);
	const uint8_t junk[16] = {'M', 'M', 0, 42, 0xff, 0xff, 0xff, 0xff};
	EXPECT_EQ(zel::picture::exifOrientation(junk, sizeof junk), 1);
	EXPECT_EQ(zel::picture::exifOrientation(nullptr, 0), 1);

	using T = zel::picture::Transform;
	struct Case
	{
		std::vector<T> transforms;
		int32_t orientation;
	};
	const Case cases[] = {
		{{}, 1},
		{{{T::Rotation, 1}}, 8},  // a quarter turn anticlockwise
		{{{T::Rotation, 2}}, 3},
		{{{T::Rotation, 3}}, 6},
		{{{T::Mirror, 0}}, 2},  // left and right exchanged
		{{{T::Mirror, 1}}, 4},
		{{{T::Rotation, 3}, {T::Mirror, 0}}, 5},
		{{{T::Rotation, 3}, {T::Mirror, 1}}, 7},
		{{{T::Rotation, 1}, {T::Mirror, 0}}, 7},
		{{{T::Mirror, 0}, {T::Rotation, 3}}, 7},  // the order counts
		{{{T::Rotation, 2}, {T::Mirror, 0}}, 4},
		{{{T::Rotation, 1}, {T::Rotation, 3}}, 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(zel::picture::orientationOfTransforms(c.transforms.data(), c.transforms.size()), c.orientation) << c.transforms.size();
}

TEST_F(ZelImagePictureTest, TheBitmapDebugLineNamesTheProfileAndTheExifColourSpace)
{
	// A JPEG with an EXIF block that gives the colour space (sRGB).
	std::vector<uint8_t> jpeg;
	const unsigned char rgb[] = {10, 20, 30, 40, 50, 60};
	stbi_write_jpg_to_func([](void *out, void *data, int size) {
		auto *bytes = static_cast<std::vector<uint8_t> *>(out);
		bytes->insert(bytes->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
	}, &jpeg, 2, 1, 3, rgb, 90);
	ASSERT_GT(jpeg.size(), 2u);
	std::vector<uint8_t> exif = exifBlock(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, 1);
	std::vector<uint8_t> segment = {0xff, 0xe1, (uint8_t)((exif.size() + 2) >> 8), (uint8_t)(exif.size() + 2)};
	segment.insert(segment.end(), exif.begin(), exif.end());
	jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());

	LogCapture log;
	ZelSetDebugEnabled(true);
	Held image(load(jpeg, "tagged.jpg"));
	ZelSetDebugEnabled(false);
	ASSERT_NE(image.image, nullptr);
	std::string lines;
	for (const ZelLogRecord &line : log.lines())
		lines += line.message + "\n";
	EXPECT_NE(lines.find("colorType=RGB  Profile=RGB(0)  EXIF_ColorSpace=sRGB"), std::string::npos) << lines;
}

TEST_F(ZelImagePictureTest, ImagesReadBackIntoBitmapsOfTheirDepth)
{
	// Premultiplied BGRA, bottom row first: opaque red, half-transparent blue, nothing.
	Held image(makeImage(3, 1, {{0, 0, 255, 255}, {128, 0, 0, 128}, {0, 0, 0, 0}}));
	for (bool unpremultiply : {false, true})
	{
		SCOPED_TRACE(unpremultiply);
		FIBITMAP *bitmap = ZelFreeImage_convertZelImageToFreeImage(image, false, unpremultiply);
		ASSERT_NE(bitmap, nullptr);
		EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_BITMAP);
		EXPECT_EQ(FreeImage_GetBPP(bitmap), 32u);
		const BYTE *p = FreeImage_GetScanLine(bitmap, 0);
		EXPECT_EQ(p[2], 255);
		EXPECT_EQ(p[4], unpremultiply ? 255 : 128) << "blue divided by its alpha";
		EXPECT_EQ(p[7], 128);
		EXPECT_EQ(p[8] + p[9] + p[10] + p[11], 0) << "no alpha, no colour, and no division by zero";
		FreeImage_Unload(bitmap);
	}

	// 32-bit float RGBA: float bitmaps when allowed, else 16-bit ones.
	std::vector<float> floats = {0.25f, 0.5f, 0.75f, 1.0f};  // BGRA
	void *buffer = malloc(floats.size() * sizeof(float));
	memcpy(buffer, floats.data(), floats.size() * sizeof(float));
	Held deep(ZelImage_makeFromBuffer(buffer, GL_BGRA, 1, 1, ZelImageColorDepth_32, [](void *b) { free(b); }));
	ASSERT_NE(deep.image, nullptr);
	FIBITMAP *asFloat = ZelFreeImage_convertZelImageToFreeImage(deep, true, false);
	ASSERT_NE(asFloat, nullptr);
	EXPECT_EQ(FreeImage_GetImageType(asFloat), FIT_RGBAF);
	const auto *f = reinterpret_cast<const FIRGBAF *>(FreeImage_GetScanLine(asFloat, 0));
	EXPECT_FLOAT_EQ(f->red, 0.75f);
	EXPECT_FLOAT_EQ(f->green, 0.5f);
	EXPECT_FLOAT_EQ(f->blue, 0.25f);
	EXPECT_FLOAT_EQ(f->alpha, 1.0f);
	FreeImage_Unload(asFloat);
	FIBITMAP *asShorts = ZelFreeImage_convertZelImageToFreeImage(deep, false, false);
	ASSERT_NE(asShorts, nullptr);
	EXPECT_EQ(FreeImage_GetImageType(asShorts), FIT_RGBA16);
	const auto *s = reinterpret_cast<const FIRGBA16 *>(FreeImage_GetScanLine(asShorts, 0));
	EXPECT_NEAR(s->red, 0.75 * 65535, 1);
	EXPECT_NEAR(s->blue, 0.25 * 65535, 1);
	EXPECT_EQ(s->alpha, 65535);
	FreeImage_Unload(asShorts);
	EXPECT_EQ(ZelFreeImage_convertZelImageToFreeImage(nullptr, true, true), nullptr);
}
